#pragma once
// A data set of the data module seen by the report engine under a user name (the report data set
// component of a template). Rows are read through the data set's own cursor, never copied.
#include "reports/engine/ReportData.h"

class DataSet;

class DataSetReportSource : public ReportRowSource {
public:
    DataSetReportSource(QString userName, DataSet *dataSet) : m_userName(std::move(userName)), m_dataSet(dataSet) {}

    QString UserName() const override { return m_userName; }
    DataSet *Source() const { return m_dataSet; }
    void First() override;
    void Next() override;
    bool Eof() const override;
    bool HasField(const QString &field) const override;
    QVariant Value(const QString &field) const override;
    qint64 Position() const override;
    void Seek(qint64 position) override;
    qint64 RowCountHint() const override;

private:
    QString m_userName;
    DataSet *m_dataSet;
};
