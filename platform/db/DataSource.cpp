/*
 * Keeps the link two-sided: while m_dataSet points to a dataset, that dataset's m_sources holds
 * this object. Each change of link emits StateChanged before DataChanged, so listeners rebuild
 * before they refresh values.
 */
#include "db/DataSource.h"

#include "db/DataSet.h"

#include <algorithm>

namespace db {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource() {
    // Unlinks, so the dataset keeps no pointer to a destroyed source.
    SetDataSet(nullptr);
}

void DataSource::SetDataSet(DataSet* dataSet) {
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet) {
        auto& list = m_dataSet->m_sources;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->m_sources.push_back(this);
    emit StateChanged();
    emit DataChanged();
}

void DataSource::DataSetGone() {
    m_dataSet = nullptr;
    emit StateChanged();
    emit DataChanged();
}

} // namespace db
