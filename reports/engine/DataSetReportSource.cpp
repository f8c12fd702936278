#include "reports/engine/DataSetReportSource.h"

#include "store/dataaccess/DataSet.h"

// A closed data set reads as one without rows, as the report data set does.
void DataSetReportSource::First()
{
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->First();
}

void DataSetReportSource::Next()
{
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->Next();
}

bool DataSetReportSource::Eof() const
{
    return !m_dataSet || !m_dataSet->Active() || m_dataSet->Eof();
}

bool DataSetReportSource::HasField(const QString &field) const
{
    return m_dataSet && m_dataSet->Active() && m_dataSet->FindField(field) != nullptr;
}

QVariant DataSetReportSource::Value(const QString &field) const
{
    if (!m_dataSet || !m_dataSet->Active())
        return QVariant();
    const Field *f = m_dataSet->FindField(field);
    return f ? f->Value() : QVariant();
}

qint64 DataSetReportSource::Position() const
{
    return m_dataSet && m_dataSet->Active() ? m_dataSet->RecNo() : -1;
}

void DataSetReportSource::Seek(qint64 position)
{
    if (!m_dataSet || !m_dataSet->Active() || (position == m_dataSet->RecNo() && !m_dataSet->Eof()))
        return;
    if (!m_dataSet->MoveTo(position)) {
        m_dataSet->Last();
        m_dataSet->Next();   // past the end, as after the last row
    }
}

qint64 DataSetReportSource::RowCountHint() const
{
    return m_dataSet && m_dataSet->Active() ? m_dataSet->RecordCount() : -1;
}
