#pragma once
// A data set of the data module seen by the report engine under a user name (the report data set
// component of a template). Rows are read through the data set's own cursor, never copied into
// memory. A query drawn out of order (the preview jumping to a page) would run its statement
// again, sort included, at every jump; so once its rows are read a second time (a page drawn
// after the layout, a jump) they are put in order once into a temporary table of the connection,
// which is then read by position.
#include "reports/engine/ReportData.h"

#include <QPointer>
#include <memory>

class Connection;
class DataSet;
class Query;

class DataSetReportSource : public ReportRowSource {
public:
    DataSetReportSource(QString userName, DataSet *dataSet);
    ~DataSetReportSource() override;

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

    // True once the rows are read from the ordered copy.
    bool ReadsSnapshot() const { return m_snapshot != nullptr; }

private:
    DataSet *Reader() const;
    void UseSnapshot();
    void MakeSnapshot(Query &query);

    QString m_userName;
    DataSet *m_dataSet;
    QPointer<Connection> m_connection;   // where the copy lives
    QString m_snapshotTable;
    std::unique_ptr<Query> m_snapshot;
    bool m_readFromStart = false;
};
