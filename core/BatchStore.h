#pragma once
// The import's store step: one complete batch becomes one row of the event table under its
// download, and one log file is stored as one unit of work. No widgets; the import page, the
// benchmarks and the crash test call it.
#include "core/LogRecords.h"
#include <QString>
#include <QtGlobal>

#include <optional>

namespace DataAccess { class Field; class Table; }
class TdmDataBase;

// The event-table columns a batch row fills, looked up once for the rows of a file. A table's
// declared fields live as long as the table; the lookup raises for a missing column.
struct BatchRowFields {
    explicit BatchRowFields(DataAccess::Table &table);
    DataAccess::Field *DateTime, *EndDateTime, *DownLoad, *StartWeight, *TotalWeight, *NoOfBuckets, *Product, *TruckID;
};

// Appends row to table (which must be open) under the download key and posts it. A row that
// fails part way is cancelled, so no later move or close posts it half filled; the error goes on.
void AppendBatchRow(DataAccess::Table &table, qint64 download, const BatchRow &row);
// The same with the columns already looked up in that table.
void AppendBatchRow(DataAccess::Table &table, const BatchRowFields &fields, qint64 download, const BatchRow &row);

// The reader's store steps into the data module: each complete batch becomes an event-table row
// under the current download row, only inside the file's transaction (a row outside it raises
// EDatabaseError). A step without a connection returns false.
class DataModuleSink : public LogBatchSink {
public:
    explicit DataModuleSink(TdmDataBase &db) : m_db(db) {}
    bool BeginStoreStep(std::uint16_t DwnldRecrd) override;
    void StoreBatch(const BatchRow &row) override;

protected:
    TdmDataBase &m_db;

private:
    DataAccess::Table *m_fieldsOf = nullptr;   // the table m_fields were looked up in
    std::optional<BatchRowFields> m_fields;
};

// One log file as one unit of work on the data module's connection: the download row for serial
// and every batch the reader hands to sink are committed together, durably, before this returns,
// so the caller may then move or delete the file. When file is given, its identity is part of the
// same commit. When a store step found no connection (Result
// false) or anything raises, the whole file is rolled back: nothing of it stays stored. Exceptions
// go on to the caller after the rollback. The reader's batch state is reset for the file here.
struct LogFileIdentity;
LogReadResult ImportLogFile(TdmDataBase &db, LogReader &reader, const QByteArray &bytes, const QString &serial,
                            LogBatchSink &sink, const LogFileIdentity *file = nullptr);

// What makes a log file the same file when it is read again: its name (without the folder), its
// size and a hash of its bytes. Two files of one name with different contents are two files.
struct LogFileIdentity {
    QString Name;
    qint64 Size = 0;
    QString Hash;   // SHA-256 of the bytes, lower-case hex
};
LogFileIdentity IdentifyLogFile(const QString &name, const QByteArray &bytes);

// The download under which a file of this identity is stored, or 0: never stored, or its download
// has since been cleared away (the file may then be stored again), or the database keeps no
// record of stored files yet.
qint64 StoredDownloadOf(TdmDataBase &db, const LogFileIdentity &file);

// Records inside the current transaction that the file is stored under download.
void RecordStoredFile(TdmDataBase &db, const LogFileIdentity &file, qint64 download);

struct LogFileStoreResult {
    LogReadResult Read;
    qint64 AlreadyStored = 0;   // the file's download when it was stored before; nothing was read
};

// A log file stored at most once. The file's identity is committed with its rows, and the file
// is moved or deleted only afterwards; a program killed in between leaves the stored file where
// it was, so the next read finds it here and only the move or deletion is left to do.
LogFileStoreResult ImportLogFileOnce(TdmDataBase &db, LogReader &reader, const QString &name, const QByteArray &bytes,
                                     const QString &serial, LogBatchSink &sink);
