#pragma once
// Links a dataset to data-aware controls and grids: it reports every change of the dataset.
#include "rtl/LibraryApi.h"

#include <QObject>

namespace db {

class DataSet;

class VELTRA_API DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    void SetDataSet(DataSet* dataSet);
    DataSet* GetDataSet() const { return m_dataSet; }

signals:
    // Opened, closed, scrolled, or its values changed.
    void DataChanged();
    // Opened or closed, or another dataset was set.
    void StateChanged();

private:
    friend class DataSet;
    void DataSetGone();

    DataSet* m_dataSet = nullptr;
};

} // namespace db
