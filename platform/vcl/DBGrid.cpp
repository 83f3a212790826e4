/*
 * Keeps a table view and a dataset on the same record. A model reset shows, orders and measures
 * the columns, then selects the dataset's current row; later DataChanged signals repeat only the
 * row step. In the other direction, a change of the grid's current row sets the dataset's record
 * number. Two guards stop these directions from chasing each other: the m_following flag and the
 * comparison of row numbers before a move.
 */
#include "vcl/DBGrid.h"

#include "db/DataSet.h"
#include "db/DataSetModel.h"
#include "db/DataSource.h"
#include "vcl/Guard.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyle>
#include <algorithm>

namespace vcl {

TDBGrid::TDBGrid(QWidget* parent, const QString& name)
    : TControl<QTableView>(parent, name), m_model(new db::DataSetModel(this)) {
    SetDefaultColor(clWindow);
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab leaves the grid as it leaves any control; the arrow keys move between the cells.
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The model resets on every open and close; columns and current row follow it again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The order matters: FitColumns skips hidden sections, and FollowDataSet may need the
        // first visible column, so ApplyColumns has to settle both beforehand.
        Guarded([this] {
            ApplyColumns();
            FitColumns();
            FollowDataSet();
        });
    });
    // setModel gives the view a new selection model, so this connection has to come after it;
    // another setModel call would leave it attached to the old one.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { Guarded([&] { MoveDataSet(current); }); });
}

void TDBGrid::SetDataSource(db::DataSource* source) {
    // Without this, the previous source would go on moving the grid after being replaced.
    disconnect(m_dataConnection);
    m_source = source;
    m_model->SetDataSource(source);
    if (source)
        m_dataConnection = connect(source, &db::DataSource::DataChanged, this,
                                   [this] { Guarded([this] { FollowDataSet(); }); });
}

// Null in three cases: no source, a source without a dataset, or a dataset that is not active.
db::DataSet* TDBGrid::OpenDataSet() const {
    db::DataSet* ds = m_source ? m_source->GetDataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}

// Widths are not measured here, so a column shown again keeps its earlier width until the next
// model reset.
void TDBGrid::SetColumns(const QStringList& fieldNames) {
    m_columns = fieldNames;
    ApplyColumns();
}

void TDBGrid::ApplyColumns() {
    QHeaderView* header = horizontalHeader();
    db::DataSet* ds = m_source ? m_source->GetDataSet() : nullptr;
    const int count = m_model->columnCount();
    // Back to the model's order with every column shown, then the chosen ones in their order.
    for (int logical = 0; logical < count; ++logical) {
        // After each pass, positions 0 to logical hold their own columns, so later moves cannot
        // disturb them.
        header->moveSection(header->visualIndex(logical), logical);
        header->setSectionHidden(logical, false);
    }
    if (m_columns.isEmpty() || !ds)
        return;
    // Model column numbers index Fields() directly, so both must run in the same order. A name
    // that matches no field adds nothing, and if none match, every column ends up hidden.
    QList<int> chosen;
    for (const QString& name : m_columns) {
        for (int logical = 0; logical < count; ++logical)
            if (ds->Fields()[size_t(logical)]->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                chosen << logical;
    }
    for (int logical = 0; logical < count; ++logical)
        header->setSectionHidden(logical, !chosen.contains(logical));
    // With three columns and chosen = {2, 0}, column 2 moves to the front, giving 2, 0, 1; column
    // 0 is then already in place.
    for (int visual = 0; visual < chosen.size(); ++visual)
        header->moveSection(header->visualIndex(chosen[visual]), visual);
}

void TDBGrid::FitColumns() {
    // Measured with the fonts alone, without asking the delegate for each of the cells.
    QHeaderView* header = horizontalHeader();
    const QFontMetrics titles(header->font());
    const QFontMetrics cells(font());
    const int titleMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    const int cellMargin =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
    // Caps the work on large datasets: of 5000 rows only the first 1000 are measured, so a longer
    // value further down may be cut.
    const int rows = std::min(m_model->rowCount(), kFitRows);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        int width = titles.horizontalAdvance(
                        m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                    titleMargin;
        for (int r = 0; r < rows; ++r)
            width = std::max(width, cells.horizontalAdvance(
                                        m_model->index(r, c).data(Qt::DisplayRole).toString()) +
                                        cellMargin);
        header->resizeSection(c, width);
    }
}

void TDBGrid::FollowDataSet() {
    db::DataSet* ds = OpenDataSet();
    const int row = ds ? ds->CurrentRow() : -1;
    // Leaving early keeps the selection and scroll position when the row already matches,
    // including when there is neither a row nor a current cell.
    if (currentIndex().row() == row && (row >= 0 || !currentIndex().isValid()))
        return;
    // Changing the current index below emits currentRowChanged; the flag makes MoveDataSet ignore
    // it.
    m_following = true;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
    } else {
        // Keeps the person's column while the row changes; without a usable one, takes the
        // leftmost, which ApplyColumns has made a shown column.
        int column = currentIndex().isValid() ? currentIndex().column() : -1;
        if (column < 0 || isColumnHidden(column))
            column = horizontalHeader()->logicalIndex(0);
        const QModelIndex target = m_model->index(row, std::max(0, column));
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                      (selectionBehavior() == SelectRows
                                                           ? QItemSelectionModel::Rows
                                                           : QItemSelectionModel::NoUpdate));
        scrollTo(target);
    }
    m_following = false;
}

void TDBGrid::MoveDataSet(const QModelIndex& current) {
    if (m_following || !current.isValid())
        return;
    // Grid rows count from 0 and record numbers from 1, so row 4 becomes record 5.
    if (db::DataSet* ds = OpenDataSet(); ds && ds->CurrentRow() != current.row())
        ds->SetRecNo(current.row() + 1);
}

void TDBGrid::SetTitleFontName(const QString& name) {
    detail::SetFontName(horizontalHeader(), name);
}

void TDBGrid::SetTitleFontHeight(int pixels) {
    detail::SetFontHeight(horizontalHeader(), pixels);
}

void TDBGrid::SetTitleFontColor(TColor c) {
    ApplyFontColor(horizontalHeader(), c);
}

void TDBGrid::SetIndicator(bool on) {
    verticalHeader()->setVisible(on);
}

void TDBGrid::SetRowSelect(bool on) {
    setSelectionBehavior(on ? SelectRows : SelectItems);
}

QModelIndex TDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Must precede the base call, which picks its target among the rows the model has by then;
    // 2500 records ask for row 2499.
    if (action == MoveEnd && (modifiers & Qt::ControlModifier))
        if (db::DataSet* ds = OpenDataSet())
            m_model->ShowThrough(ds->RecordCount() - 1);
    return QTableView::moveCursor(action, modifiers);
}

// Runs OnDblClick wherever the double click lands, even below the last row, so a handler cannot
// assume a cell was hit.
void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        Guarded([this] { OnDblClick(this); });
}

} // namespace vcl
