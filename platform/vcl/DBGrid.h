#pragma once
// The data grid: a read-only table over a data source's dataset. Its current row is the
// dataset's current record both ways: scrolling the dataset moves the grid, and moving in the
// grid moves the dataset. Column titles are the fields' display labels.
#include "db/DataSetModel.h"
#include "db/DataSource.h"
#include "vcl/Control.h"

#include <QPointer>
#include <QStringList>
#include <QTableView>

namespace db {
class DataSet;
}

namespace vcl {

class TDBGrid : public TControl<QTableView> {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent, const QString& name = {});

    db::DataSource* DataSource() const { return m_source; }
    void SetDataSource(db::DataSource* source);
    db::DataSetModel* Model() const { return m_model; }

    // The fields shown, in order; empty shows every field of the dataset.
    QStringList Columns() const { return m_columns; }
    void SetColumns(const QStringList& fieldNames);

    void SetTitleFontName(const QString& name);
    void SetTitleFontHeight(int pixels);
    void SetTitleFontColor(TColor c);
    // The row indicator column at the left.
    void SetIndicator(bool on);
    // A whole row selected rather than one cell.
    void SetRowSelect(bool on);

    TNotifyEvent OnDblClick;

protected:
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Ctrl+End goes to the last record, as in a grid that has every row.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    db::DataSet* OpenDataSet() const;
    void ApplyColumns();
    // Each shown column as wide as its title and its values in the first kFitRows rows, so
    // that neither is cut; the grid scrolls sideways for the rest.
    void FitColumns();
    static constexpr int kFitRows = 1000;
    void FollowDataSet();
    void MoveDataSet(const QModelIndex& current);

    db::DataSetModel* m_model;
    QPointer<db::DataSource> m_source;
    QMetaObject::Connection m_dataConnection;
    QStringList m_columns;
    bool m_following = false;
};

} // namespace vcl
