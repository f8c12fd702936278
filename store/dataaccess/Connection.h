#pragma once
// The one connection to the database file, standing where the ADO connection stood.
// See DataSet.h for an overview of the whole data-access layer.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QList>

struct sqlite3;
struct sqlite3_stmt;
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
    void Raise(int rc) const;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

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
    // raises EDatabaseError and is left as it was. Opening an open connection does nothing.
    void Open();
    // Closes every data set on the connection, then the file.
    void Close();
    bool Connected() const { return m_db != nullptr; }
    void SetConnected(bool value) { value ? Open() : Close(); }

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
    // Runs every statement of sql as written (no Jet translation, no parameters); rows affected.
    qint64 Execute(const QString &sql);

signals:
    void Opened();
    void Closed();

private:
    friend class DataSet;
    void Register(DataSet *ds);
    void Unregister(DataSet *ds);
    void ReleaseHandle();

    QString m_connectionString;
    QString m_qtName;          // QSqlDatabase connection name while open
    sqlite3 *m_db = nullptr;
    int m_busyTimeout = 5000;
    QList<DataSet *> m_dataSets;
};
