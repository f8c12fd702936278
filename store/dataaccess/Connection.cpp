#include "store/dataaccess/Connection.h"

#include "platform/Exception.h"
#include "store/dataaccess/DataSet.h"
#include "store/dataaccess/JetSql.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <sqlite3.h>

namespace {

QString EngineMessage(sqlite3 *db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// FORMAT(date, pattern) as Jet has it, for the stored date texts.
void FormatFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    const QString pattern = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])));
    const QDateTime value = JetSql::DateTimeFromStorage(text);
    const QByteArray out = (value.isValid() ? JetSql::FormatDateTime(value, pattern) : text).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

int g_connectionSerial = 0;

// Texts of a row are short and mostly ASCII: those skip the temporary UTF-8 copy.
int BindText(sqlite3_stmt *st, int index, const QString &text)
{
    constexpr qsizetype kShort = 256;
    const qsizetype n = text.size();
    if (n <= kShort) {
        char bytes[kShort];
        const QChar *p = text.constData();
        qsizetype i = 0;
        for (; i < n && p[i].unicode() < 0x80; ++i)
            bytes[i] = char(p[i].unicode());
        if (i == n)
            return sqlite3_bind_text(st, index, bytes, int(n), SQLITE_TRANSIENT);
    }
    const QByteArray t = text.toUtf8();
    return sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

int BindDateTime(sqlite3_stmt *st, int index, const QDateTime &value)
{
    char text[19];
    if (JetSql::DateTimeToStorage(value, text))
        return sqlite3_bind_text(st, index, text, int(sizeof text), SQLITE_TRANSIENT);
    const QByteArray t = JetSql::DateTimeToStorage(value).toUtf8();
    return sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

}  // namespace

// ---- SqlStatement ----

SqlStatement::SqlStatement(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throw EDatabaseError(EngineMessage(db) + QStringLiteral(" in statement: ") + sql.trimmed());
}

SqlStatement::SqlStatement(sqlite3 *db, const QByteArray &utf8, int &consumed) : m_db(db)
{
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        throw EDatabaseError(EngineMessage(db) + QStringLiteral(" in statement: ") +
                             QString::fromUtf8(utf8).trimmed());
    consumed = tail ? int(tail - utf8.constData()) : int(utf8.size());
}

SqlStatement::~SqlStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    other.m_stmt = nullptr;
}

SqlStatement &SqlStatement::operator=(SqlStatement &&other) noexcept
{
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

void SqlStatement::Raise(int rc) const
{
    QString message = EngineMessage(m_db);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        message = QStringLiteral("The database is in use by another program and could not be "
                                 "written (%1).").arg(message);
    throw EDatabaseError(message);
}

void SqlStatement::Bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
        case QMetaType::SChar: case QMetaType::Long: case QMetaType::ULong:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QDateTime:
            rc = BindDateTime(m_stmt, index, value.toDateTime());
            break;
        case QMetaType::QDate:
            rc = BindDateTime(m_stmt, index, QDateTime(value.toDate(), QTime(0, 0)));
            break;
        case QMetaType::QString:
            rc = BindText(m_stmt, index, value.toString());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        Raise(rc);
}

bool SqlStatement::Step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    Raise(rc);
    return false;
}

void SqlStatement::Reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqlStatement::ColumnCount() const { return sqlite3_column_count(m_stmt); }

QVariant SqlStatement::Column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index)),
                                          sqlite3_column_bytes(m_stmt, index)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, index)),
                                   sqlite3_column_bytes(m_stmt, index)));
    default:
        return QVariant();
    }
}

qint64 SqlStatement::ColumnInt64(int index) const { return sqlite3_column_int64(m_stmt, index); }

// ---- Connection ----

Connection::Connection(QObject *parent) : QObject(parent) {}

Connection::~Connection()
{
    Close();
    for (DataSet *ds : std::as_const(m_dataSets))
        ds->m_connection = nullptr;
}

void Connection::SetConnectionString(const QString &text)
{
    if (text == m_connectionString)
        return;
    Close();
    m_connectionString = text;
}

QString Connection::DataSourceOf(const QString &connectionString)
{
    // The path enters the string unquoted, so the entry ends at the next ";".
    const QStringList entries = connectionString.split(u';');
    for (const QString &entry : entries) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0)
            continue;
        if (entry.left(eq).trimmed().compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    return QString();
}

void Connection::SetBusyTimeout(int ms)
{
    m_busyTimeout = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

void Connection::Open()
{
    if (m_db)
        return;
    const QString file = FileName();
    if (file.isEmpty())
        throw EDatabaseError(QStringLiteral("No database file is named in the connection string."));
    const QFileInfo info(file);
    if (!info.exists() || info.isDir())
        throw EDatabaseError(QStringLiteral("Could not find file '%1'.").arg(file));

    // The engine would happily take an empty or foreign file as a new database and write to it;
    // the system never creates databases, so only a file with the engine's header is opened.
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw EDatabaseError(QStringLiteral("Could not open file '%1': %2").arg(file, f.errorString()));
        const QByteArray header = f.read(16);
        if (header != QByteArray("SQLite format 3", 16))
            throw EDatabaseError(QStringLiteral("Unrecognized database format '%1'.").arg(file));
    }

    m_qtName = QStringLiteral("hv-connection-%1").arg(++g_connectionSerial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_qtName);
        // mode=rw: never create a file that vanished since the check above.
        QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
        url.setQuery(QStringLiteral("mode=rw"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeout));
        if (!db.open()) {
            const QString why = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_qtName);
            m_qtName.clear();
            throw EDatabaseError(QStringLiteral("Could not open database '%1': %2").arg(file, why));
        }
        const QVariant handle = db.driver()->handle();
        m_db = handle.isValid() ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
    }
    if (!m_db) {
        ReleaseHandle();
        throw EDatabaseError(QStringLiteral("Could not open database '%1'.").arg(file));
    }
    sqlite3_busy_timeout(m_db, m_busyTimeout);

    try {
        // Reading the schema proves the file is a database before anything is written to it.
        {
            SqlStatement check(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
            check.Step();
        }
        SqlStatement wal(m_db, QStringLiteral("PRAGMA journal_mode=WAL"));
        wal.Step();
        wal = SqlStatement();
        Execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
        if (sqlite3_create_function(m_db, "FORMAT", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    &FormatFunction, nullptr, nullptr) != SQLITE_OK)
            throw EDatabaseError(EngineMessage(m_db));
    } catch (const EDatabaseError &e) {
        const QString message = e.Message();
        ReleaseHandle();
        if (message.contains(QLatin1String("in use")) || message.contains(QLatin1String("locked")))
            throw EDatabaseError(QStringLiteral("Could not use '%1'; file already in use. %2").arg(file, message));
        throw EDatabaseError(QStringLiteral("Unrecognized database format '%1'. %2").arg(file, message));
    }
    emit Opened();
}

void Connection::ReleaseHandle()
{
    m_db = nullptr;
    if (m_qtName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_qtName);
    m_qtName.clear();
}

void Connection::Close()
{
    if (!m_db)
        return;
    const QList<DataSet *> sets = m_dataSets;
    for (DataSet *ds : sets)
        ds->Close();
    ReleaseHandle();
    emit Closed();
}

sqlite3 *Connection::Handle() const
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("The database connection is not open."));
    return m_db;
}

void Connection::GetTableNames(QStringList &list) const
{
    SqlStatement st(Handle(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    QStringList names;
    while (st.Step())
        names << st.Column(0).toString();
    list = names;
}

QString Connection::Version()
{
    return QStringLiteral("SQLite ") + QString::fromLatin1(sqlite3_libversion());
}

qint64 Connection::Execute(const QString &sql)
{
    sqlite3 *db = Handle();
    QByteArray utf8 = sql.toUtf8();
    const qint64 before = sqlite3_total_changes64(db);
    while (!utf8.trimmed().isEmpty()) {
        int consumed = 0;
        SqlStatement st(db, utf8, consumed);
        if (!st.IsNull()) {
            while (st.Step()) {
            }
        }
        utf8 = utf8.mid(consumed);
    }
    return sqlite3_total_changes64(db) - before;
}

void Connection::Register(DataSet *ds)
{
    if (!m_dataSets.contains(ds))
        m_dataSets.append(ds);
}

void Connection::Unregister(DataSet *ds) { m_dataSets.removeAll(ds); }
