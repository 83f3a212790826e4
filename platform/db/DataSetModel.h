#pragma once
// A table model over a data source's dataset, for grids: one row per row of the result, one column
// per field (the persistent ones also while closed), headers from the display labels. Cells are
// read on demand without moving the dataset's current row, and a dataset that fetches in packets
// fetches the rows a grid paints, so a million rows cost nothing until they are shown.
//
// A view keeps a few bytes for every row its model has (Qt's row header: 8 per row, 87 MiB for a
// year of movements, whether the header is shown or not), so the model gives the view the rows
// of a large result kRowsAtATime at a time: more as the view scrolls to the last of them
// (fetchMore), and all the rows up to the dataset's current record whenever it moves there.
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
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Gives the view the rows up to and including row (0-based), within the result.
    void ShowThrough(int row);
    static constexpr int kRowsAtATime = 10000;

private:
    DataSet* AnyDataSet() const;
    DataSet* OpenDataSet() const;
    void Reset();

    QPointer<DataSource> m_source;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_dataConnection;
    int m_currentRow = -1;
    int m_shown = 0; // rows the view has been given, at most the dataset's count
};

} // namespace db
