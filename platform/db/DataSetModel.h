#pragma once
// A table model over a data source's dataset, for grids: one row per row of the result, one column
// per field (the persistent ones also while closed), headers from the display labels. Cells are
// read on demand without moving the dataset's current row, and a dataset that fetches in packets
// fetches the rows a grid paints, so a million rows cost nothing until they are shown.
#include <QAbstractTableModel>
#include <QPointer>

namespace db {

class DataSource;
class DataSet;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);

    void SetDataSource(DataSource* source);
    DataSource* GetDataSource() const { return m_source; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    DataSet* AnyDataSet() const;
    DataSet* OpenDataSet() const;

    QPointer<DataSource> m_source;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_dataConnection;
    int m_currentRow = -1;
};

} // namespace db
