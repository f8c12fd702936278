#pragma once
// A data set of the data module seen by the report engine under a user name (the report data set
// component of a template). Rows are read through the data set's own cursor, never held in
// memory. A query read a second time (the layout's second pass, a page drawn after the layout,
// a jump) would run its statement again, sort included; so while the first reading goes forward,
// each row it reaches is put into a temporary table of the connection, and every later reading
// takes the rows from there by position. The statement runs once per report.
#include "reports/engine/ReportData.h"

#include <QPointer>
#include <memory>

namespace DataAccess { class Connection; class DataSet; class Query; class SqlStatement; }

class DataSetReportSource : public Report::RowSource {
public:
    DataSetReportSource(QString userName, DataAccess::DataSet *dataSet);
    ~DataSetReportSource() override;

    QString UserName() const override { return m_userName; }
    DataAccess::DataSet *Source() const { return m_dataSet; }
    void First() override;
    void Next() override;
    bool Eof() const override;
    bool HasField(const QString &field) const override;
    QVariant Value(const QString &field) const override;
    qint64 Position() const override;
    void Seek(qint64 position) override;
    qint64 RowCountHint() const override;
    void Release() override;

    // True once the rows read are kept in the ordered copy.
    bool ReadsSnapshot() const { return m_insert != nullptr; }
    // The temporary table holding the copy, empty when there is none.
    QString CopyTable() const { return m_copyTable; }

private:
    bool Live() const;
    void Start();
    void MakeCopy(DataAccess::Query &query);
    void Capture();
    bool AdvanceLiveTo(qint64 position);
    DataAccess::DataSet *CopyAt(qint64 position) const;
    void DropCopy();
    void HoldReads();
    void EndHoldReads();

    QString m_userName;
    DataAccess::DataSet *m_dataSet;
    bool m_started = false;      // the first reading has begun at the data set's first row
    bool m_liveDone = false;     // the data set has been read to its end
    qint64 m_pos = -1;           // this source's row; -1 before the first or past the last
    qint64 m_copied = 0;         // rows in the copy, from position 0
    QPointer<DataAccess::Connection> m_connection;   // where the copy lives
    QString m_copyTable;
    std::unique_ptr<DataAccess::SqlStatement> m_insert;
    mutable std::unique_ptr<DataAccess::Query> m_copy;
    mutable qint64 m_copyRowsSeen = 0;   // rows there were when the copy's reader started
    QPointer<DataAccess::Connection> m_heldReads;    // the data set's connection while its first reading goes on
};
