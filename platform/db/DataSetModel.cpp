/*
 * Presents a data source's dataset to Qt views as a read-only table, letting the rows in by
 * batches. Two signal connections drive it: a state change resets the whole model, while a data
 * change only follows the current row and repaints calculated cells. The count in m_shown is what
 * rowCount reports, and it grows through ShowThrough, whether the view asks for more or the
 * dataset moves beyond it. Cell reads go straight to the fields by row number, so painting leaves
 * the current row alone.
 */
#include "db/DataSetModel.h"

#include "db/DataSet.h"
#include "db/DataSource.h"

#include <algorithm>
#include <exception>

namespace db {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::SetDataSource(DataSource* source) {
    beginResetModel();
    // The old connections go first, so the previous source can no longer reset or repaint this
    // model.
    disconnect(m_stateConnection);
    disconnect(m_dataConnection);
    m_source = source;
    if (source) {
        m_stateConnection = connect(source, &DataSource::StateChanged, this, [this] {
            beginResetModel();
            Reset();
            endResetModel();
        });
        // Only the current row's calculated values change when the dataset scrolls.
        m_dataConnection = connect(source, &DataSource::DataChanged, this, [this] {
            DataSet* ds = OpenDataSet();
            if (!ds || columnCount() == 0)
                return;
            // Kept before it is overwritten, because the row being left needs repainting too.
            const int previous = m_currentRow;
            m_currentRow = ds->CurrentRow();
            ShowThrough(m_currentRow);
            bool calculated = false;
            for (Field* f : ds->Fields())
                calculated = calculated || f->Kind() == FieldKind::Calculated;
            if (!calculated)
                return;
            // A calculated field has a value only on the current row, so moving from row 3 to row
            // 7 repaints both: 3 loses its values and 7 gains them. The range check drops the -1
            // of an empty result.
            for (int row : {previous, m_currentRow})
                if (row >= 0 && row < rowCount())
                    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
    }
    Reset();
    endResetModel();
}

void DataSetModel::Reset() {
    DataSet* ds = OpenDataSet();
    m_currentRow = ds ? ds->CurrentRow() : -1;
    const int count = ds ? ds->RecordCount() : 0;
    // With 25000 rows and the current row at 0 this gives 10000; with the current row at 12344 it
    // gives 12345, so that the current row is within the view.
    m_shown = std::min(count, std::max(kRowsAtATime, m_currentRow + 1));
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
    DataSet* ds = parent.isValid() ? nullptr : OpenDataSet();
    return ds && m_shown < ds->RecordCount();
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
    // With 25000 rows and 20000 shown, this asks for row 29999 and ShowThrough cuts it to 24999.
    if (!parent.isValid())
        ShowThrough(m_shown + kRowsAtATime - 1);
}

void DataSetModel::ShowThrough(int row) {
    DataSet* ds = OpenDataSet();
    const int last = std::min(row, ds ? ds->RecordCount() - 1 : -1);
    // Also covers a closed or empty dataset, where last is -1; the count never shrinks here, only
    // in Reset.
    if (last < m_shown)
        return;
    beginInsertRows(QModelIndex(), m_shown, last);
    // Changed between the begin and end calls, as Qt requires of the row count during an
    // insertion.
    m_shown = last + 1;
    endInsertRows();
}

DataSet* DataSetModel::AnyDataSet() const {
    return m_source ? m_source->GetDataSet() : nullptr;
}

DataSet* DataSetModel::OpenDataSet() const {
    DataSet* ds = AnyDataSet();
    return ds && ds->Active() ? ds : nullptr;
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return OpenDataSet() ? m_shown : 0;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    DataSet* ds = AnyDataSet();
    return ds ? ds->FieldCount() : 0;
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    DataSet* ds = OpenDataSet();
    if (!ds || !index.isValid() || index.row() >= ds->RecordCount() ||
        index.column() >= ds->FieldCount())
        return QVariant();
    const Field* field = ds->Fields()[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A row not fetched yet is fetched here; no error may cross Qt's painting, and a row the
        // server could not deliver stays blank (the next operation on the dataset says why).
        try {
            return role == Qt::DisplayRole ? QVariant(field->DisplayTextAt(index.row()))
                                           : field->AsVariantAt(index.row());
        } catch (const std::exception&) {
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (field->DataType() != FieldType::String && field->DataType() != FieldType::DateTime)
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    DataSet* ds = AnyDataSet();
    if (!ds || section < 0 || section >= ds->FieldCount())
        return QVariant();
    return ds->Fields()[size_t(section)]->DisplayLabel();
}

} // namespace db
