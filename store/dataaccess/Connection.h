#pragma once
// The one connection to the database file, standing where the ADO connection stood; it alone
// opens the file through SQLite's C API and owns the handle.
// See DataSet.h for an overview of the whole data-access layer.
#include "platform/Exception.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QList>
#include <functional>
#include <optional>
struct sqlite3;
struct sqlite3_stmt;

// An engine failure with SQLite's result code (extended), for callers that tell failures apart.
class EEngineError : public EDatabaseError {
public:
    EEngineError(QString message, int code, QString className = QStringLiteral("EDatabaseError"))
        : EDatabaseError(std::move(message), std::move(className)), m_code(code) {}
    int Code() const { return m_code; }
    int PrimaryCode() const { return m_code & 0xff; }

private:
    int m_code;
};

// The database file is damaged (the engine met a malformed page, or a file that is no database
// behind a database header). The message names the file and tells the operator what to do; it
// begins with Notice(), the same text for every failure of that file.
class EDatabaseDamaged : public EEngineError {
public:
    EDatabaseDamaged(const QString &file, const QString &reason, int code);
    const QString &FileName() const { return m_file; }
    QString Notice() const { return NoticeFor(m_file); }
    static QString NoticeFor(const QString &file);

private:
    QString m_file;
};

namespace DataAccess {

class DataSet;

// A prepared statement on the connection's handle; raises EDatabaseError on engine errors.
class SqlStatement {
public:
    SqlStatement() = default;
    SqlStatement(sqlite3 *db, const QString &sql);  // prepares the first statement of sql
    SqlStatement(sqlite3 *db, const QByteArray &utf8, int &consumed);  // prepares at the start of utf8
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&other) noexcept;

    bool IsNull() const { return m_stmt == nullptr; }
    sqlite3_stmt *Handle() const { return m_stmt; }
    void Bind(int index, const QVariant &value);  // 1-based
    bool Step();                                  // true: a row is ready
    void Reset();
    int ColumnCount() const;
    QVariant Column(int index) const;             // by storage class
    qint64 ColumnInt64(int index) const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// Raises EEngineError for an engine result code, worded by the code's class (in use, read-only,
// not a database, ...) followed by the engine's message. A damaged file raises EDatabaseDamaged,
// and the handle is known as damaged from then on (see Connection::Damaged).
[[noreturn]] void RaiseEngineError(sqlite3 *db, int rc, const QString &context = QString());

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    QString ConnectionString() const { return m_connectionString; }
    void SetConnectionString(const QString &text);
    // The Data Source entry: the text after "Data Source=" up to the next ";".
    static QString DataSourceOf(const QString &connectionString);
    QString FileName() const { return DataSourceOf(m_connectionString); }

    // Opens the file named by the connection string. A missing, empty, non-database or locked file
    // raises EDatabaseError and is left as it was. A database that cannot be written (the file, or
    // its folder where the journal files are made) is opened read-only: ReadOnly() is true and
    // ReadOnlyReason() says what is wrong. Opening an open connection does nothing.
    void Open();
    // Closes every data set on the connection, then the file.
    void Close();
    bool Connected() const { return m_db != nullptr; }
    void SetConnected(bool value) { value ? Open() : Close(); }
    bool ReadOnly() const { return m_readOnly; }
    QString ReadOnlyReason() const { return m_readOnlyReason; }
    // True once a statement met damage in the open file. From then until the file is opened
    // again, every write (and every transaction) raises EDatabaseDamaged without touching the
    // file; reads are still tried, so what is intact can be viewed.
    bool Damaged() const;
    // A statement that rewrites the file's existing structure (a new index, a dropped or altered
    // table, as when an older database is rebuilt) runs only after the whole file has been read
    // for damage once in the opening (CheckWhole), which costs a read of the file.

    // One transaction for a unit of work (an imported file): everything written between Begin and
    // Commit is stored together or not at all. Commit returns once the data is on disk (a full sync
    // for that commit), so the caller may then move or delete the source. Rollback forgets every
    // change since Begin; the tables on the connection re-read their rows. A transaction cannot be
    // nested; each raises EDatabaseError on failure (a failed Commit leaves the transaction open
    // for a Rollback).
    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    bool InTransaction() const;

    // Names of the database's tables (system tables left out), replacing the list's content.
    void GetTableNames(QStringList &list) const;
    // The data-access library's version as text; works without an open file.
    static QString Version();
    // Table and query objects that use this connection.
    int DataSetCount() const { return int(m_dataSets.size()); }
    DataSet *DataSets(int index) const { return m_dataSets.value(index); }

    // How long a statement waits for another writer's lock before it fails (milliseconds).
    int BusyTimeout() const { return m_busyTimeout; }
    void SetBusyTimeout(int ms);

    sqlite3 *Handle() const;           // raises when not connected
    // A statement on the open file, for the program's own reads; raises when not connected.
    SqlStatement Prepare(const QString &sql) const { return SqlStatement(Handle(), sql); }
    // The collating sequence a table's column is declared with ("BINARY" when none is named);
    // nullopt when the table or the column does not exist.
    std::optional<QString> ColumnCollation(const QString &table, const QString &column) const;
    // Makes a new database file at path and runs statements on it, without the pragmas of an
    // open connection. A failure removes the file and raises EDatabaseError
    // "Could not create database '<name>' (<step>): <reason>", step "open", "close" or the
    // failing statement's first words.
    static void CreateFile(const QString &path, const QStringList &statements, const QString &name);
    // Between operator actions no statement may stay part-way through its rows: its read would pin
    // an old snapshot that a later write cannot leave (and that blocks a checkpoint). Each data
    // set that stopped part-way ends its read here and keeps the rows it holds; this runs when
    // control returns to the event loop and before every write.
    void ReleaseReads();
    // A reader that goes on across the event loop (a report counting its pages between window
    // events) holds the reads open until it is done; reading on from a reset statement would run
    // it again (and its sort) for every slice. Holds nest; the last release ends the reads.
    void HoldReads();
    void EndHoldReads();
    // True while a statement on the handle is part-way through its rows.
    bool ReadOpen() const;
    // Steps a statement that writes: reads of our own are ended first, and a write that meets a
    // snapshot made stale by another program's commit is run again on a fresh one.
    bool StepWrite(SqlStatement &st);
    // Runs every statement of sql as written (no Jet translation); bind fills each statement's
    // parameters. Tables on the connection whose rows were deleted re-read their rows; returns
    // the rows affected.
    qint64 Execute(const QString &sql, const std::function<void(SqlStatement &)> &bind = {},
                   DataSet *by = nullptr);

signals:
    void Opened();
    void Closed();

private:
    friend class DataSet;
    friend class Table;
    friend class Query;
    void Register(DataSet *ds);
    void Unregister(DataSet *ds);
    // A data set stopped part-way through its statement: its read ends at the event loop.
    void ReadLeftOpen();
    void ReleaseHandle();
    void OpenHandle(const QString &file, bool readOnly, bool immutable);
    void Configure(const QString &file);
    // Tells the tables on the named tables (lower case) that rows were deleted or changed by a
    // statement other than their own.
    void TablesChanged(const QSet<QString> &deleted, const QSet<QString> &updated, DataSet *by);
    [[noreturn]] void RaiseDamaged() const;
    // Reads the whole file for damage (the engine's quick check); raises EDatabaseDamaged when
    // it finds any.
    void CheckWhole();
    static int Authorize(void *self, int action, const char *a, const char *b, const char *, const char *);

    QString m_connectionString;
    sqlite3 *m_db = nullptr;
    bool m_readOnly = false;
    QString m_readOnlyReason;
    int m_busyTimeout = 5000;
    QList<DataSet *> m_dataSets;
    bool m_releaseQueued = false;
    int m_readHolds = 0;
    // Tables a statement being prepared deletes from / updates (lower case), while recording.
    bool m_recording = false;
    QSet<QString> m_deletes;
    QSet<QString> m_updates;
    bool m_restructures = false;   // the statement being prepared changes existing structure
    bool m_checkedWhole = false;   // CheckWhole passed in this opening
};

}  // namespace DataAccess
