/*
 * Keeps the enabled flag and bound data set for views, relaying its BeforePost as OnUpdateData.
 */
#include "store/dataaccess/DataSource.h"

#include "store/dataaccess/DataSet.h"

namespace DataAccess {

DataSource::DataSource(QObject *parent) : QObject(parent) {}

void DataSource::SetEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    emit EnabledChanged();
}

void DataSource::SetDataSet(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Only one link exists at a time, so a formerly bound data set no longer triggers
    // OnUpdateData.
    disconnect(m_postLink);
    m_dataSet = dataSet;
    if (dataSet)
        m_postLink = connect(dataSet, &DataSet::BeforePost, this, &DataSource::BeforePost);
    emit DataSetChanged();
}

void DataSource::BeforePost()
{
    if (m_enabled && m_dataSet && m_dataSet->Active())
        emit OnUpdateData(this);
}

}  // namespace DataAccess
