#include "core/BatchStore.h"

#include "core/ErrorLog.h"
#include "store/DB_Func.h"
#include "store/L3Data.h"
#include "store/dataaccess/Connection.h"
#include "store/dataaccess/Table.h"

#include <QCryptographicHash>
#include <QScopeGuard>

using DataAccess::Connection;
using DataAccess::SqlStatement;
using DataAccess::Table;

BatchRowFields::BatchRowFields(Table &table)
    : DateTime(table.FieldByName(QStringLiteral("DateTime"))),
      EndDateTime(table.FieldByName(QStringLiteral("EndDateTime"))),
      DownLoad(table.FieldByName(QStringLiteral("DownLoad"))),
      StartWeight(table.FieldByName(QStringLiteral("StartWeight"))),
      TotalWeight(table.FieldByName(QStringLiteral("TotalWeight"))),
      NoOfBuckets(table.FieldByName(QStringLiteral("NoOfBuckets"))),
      Product(table.FieldByName(QStringLiteral("Product"))),
      TruckID(table.FieldByName(QStringLiteral("TruckID")))
{
}

void AppendBatchRow(Table &table, qint64 download, const BatchRow &row)
{
    AppendBatchRow(table, BatchRowFields(table), download, row);
}

void AppendBatchRow(Table &table, const BatchRowFields &fields, qint64 download, const BatchRow &row)
{
    table.Append();
    try {
        fields.DateTime->SetValue(row.DateTime);
        fields.EndDateTime->SetValue(row.EndDateTime);
        fields.DownLoad->SetValue(download);
        fields.StartWeight->SetValue(row.StartWeight);
        fields.TotalWeight->SetValue(row.TotalWeight);
        fields.NoOfBuckets->SetValue(row.NoOfBuckets);
        fields.Product->SetValue(row.Product);
        fields.TruckID->SetValue(row.TruckID);
        table.Post();
    } catch (...) {
        table.Cancel();
        throw;
    }
}

bool DataModuleSink::BeginStoreStep(std::uint16_t)
{
    if (!m_db.L3ADOConnection->Connected())
        return false;
    Table *table = m_db.L3HalvernEventTbl;
    if (!table->Active())
        table->Open();
    return true;
}

void DataModuleSink::StoreBatch(const BatchRow &row)
{
    // A connection closed and opened again part way has lost the file's transaction; a row
    // written now would stay without the rest of its file.
    if (!m_db.L3ADOConnection->InTransaction())
        throw EDatabaseError(QStringLiteral("The database connection was lost while the file was read."));
    Table &table = *m_db.L3HalvernEventTbl;
    // Looked up once per sink: eight look-ups by name are a measurable share of a row's post.
    if (m_fieldsOf != &table) {
        m_fields.emplace(table);
        m_fieldsOf = &table;
    }
    AppendBatchRow(table, *m_fields, m_db.L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger(), row);
}

LogReadResult ImportLogFile(TdmDataBase &db, LogReader &reader, const QByteArray &bytes, const QString &serial,
                            LogBatchSink &sink, const LogFileIdentity *file)
{
    Connection &connection = *db.L3ADOConnection;
    connection.BeginTransaction();
    bool committed = false;
    // Also when the connection went away part way: closing it has already dropped the file's rows.
    const auto rollBack = qScopeGuard([&] {
        if (committed)
            return;
        try {
            connection.RollbackTransaction();
        } catch (const std::exception &e) {
            // The error that brought us here is the one to report; an open transaction is
            // rolled back by the engine when the connection closes.
            ErrorLog::WarnHandled(QStringLiteral("Import not rolled back"), e);
        }
    });
    db.DownloadTableUpdateFileSerialNum(serial);
    reader.ResetForFile();
    const LogReadResult read = reader.ReadLogData(bytes, sink);
    if (read.Result) {
        if (file)
            RecordStoredFile(db, *file, db.L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger());
        connection.CommitTransaction();
        committed = true;
    }
    return read;
}

LogFileIdentity IdentifyLogFile(const QString &name, const QByteArray &bytes)
{
    return {name, bytes.size(),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())};
}

qint64 StoredDownloadOf(TdmDataBase &db, const LogFileIdentity &file)
{
    Connection &connection = *db.L3ADOConnection;
    QStringList tables;
    connection.GetTableNames(tables);
    if (!tables.contains(ImportedFileTableName, Qt::CaseInsensitive))
        return 0;
    // Joined with the downloads: a file whose download was cleared away counts as not stored.
    SqlStatement st = connection.Prepare(QStringLiteral("SELECT f.DownLoad FROM ImportedFileTable f JOIN "
                                                        "DownloadReqTable d ON d.DownLoad = f.DownLoad WHERE "
                                                        "f.FileName = ?1 AND f.FileSize = ?2 AND f.FileHash = ?3"));
    st.Bind(1, file.Name);
    st.Bind(2, file.Size);
    st.Bind(3, file.Hash);
    return st.Step() ? st.ColumnInt64(0) : 0;
}

void RecordStoredFile(TdmDataBase &db, const LogFileIdentity &file, qint64 download)
{
    Connection &connection = *db.L3ADOConnection;
    connection.Execute(ImportedFileTableSQL);
    // Replaces the record of an earlier copy whose download was cleared away.
    connection.Execute(QStringLiteral("INSERT OR REPLACE INTO ImportedFileTable (FileName, FileSize, FileHash, "
                                      "DownLoad) VALUES (?1, ?2, ?3, ?4)"),
                       [&](SqlStatement &st) {
                           st.Bind(1, file.Name);
                           st.Bind(2, file.Size);
                           st.Bind(3, file.Hash);
                           st.Bind(4, download);
                       });
}

LogFileStoreResult ImportLogFileOnce(TdmDataBase &db, LogReader &reader, const QString &name, const QByteArray &bytes,
                                     const QString &serial, LogBatchSink &sink)
{
    const LogFileIdentity file = IdentifyLogFile(name, bytes);
    LogFileStoreResult result;
    result.AlreadyStored = StoredDownloadOf(db, file);
    if (!result.AlreadyStored)
        result.Read = ImportLogFile(db, reader, bytes, serial, sink, &file);
    return result;
}
