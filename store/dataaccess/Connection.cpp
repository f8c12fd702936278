/*
 * Wraps a SQLite handle for the data-access layer. SqlStatement owns one prepared statement and
 * turns engine failures into EEngineError or EDatabaseDamaged through RaiseEngineError. Connection
 * opens the named file after checking its header: it tries read-write first, then read-only, then
 * immutable, and Configure proves each handle readable before setting WAL and the SQL functions.
 * Execute runs a script statement by statement while the authorizer records the tables each one
 * deletes from or updates, so TablesChanged can refresh or forget the matching registered Tables.
 * Damage is kept in a process-wide list keyed by handle, and each later write on that handle is
 * refused.
 */
#include "store/dataaccess/Connection.h"

#include "platform/Exception.h"
#include "store/dataaccess/JetSql.h"
#include "store/dataaccess/Table.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QUrl>
#include <sqlite3.h>

#include <atomic>

EDatabaseDamaged::EDatabaseDamaged(const QString &file, const QString &reason, int code)
    : EEngineError(NoticeFor(file) + QStringLiteral(" (%1).\nThe program writes nothing more to it. Restore the "
                                                    "file from a backup copy, or choose another database file "
                                                    "with \"Load Database File\" in the \"DataBase\" menu.")
                                         .arg(reason),
                   code, QStringLiteral("EDatabaseDamaged")),
      m_file(file)
{
}

QString EDatabaseDamaged::NoticeFor(const QString &file)
{
    return QStringLiteral("The database file '%1' is damaged").arg(file);
}

namespace DataAccess {

namespace {

QString EngineMessage(sqlite3 *db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

bool IsDamage(int rc)
{
    // Only the low byte is compared, so extended codes such as SQLITE_CORRUPT_VTAB also count as
    // damage.
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// Handles on which a statement met damage, with the engine's words for it. Kept by handle, as a
// failing step knows only its handle; a handle leaves the list when it is closed or opened anew.
struct DamagedHandles {
    QMutex mutex;
    QHash<sqlite3 *, QString> reasons;
    std::atomic<bool> any{false};   // every write asks; without damage it takes no lock
};

DamagedHandles &Damage()
{
    // A function-local static, created on first use and shared by every Connection in the process.
    static DamagedHandles damage;
    return damage;
}

void MarkDamaged(sqlite3 *db, const QString &reason)
{
    DamagedHandles &d = Damage();
    const QMutexLocker lock(&d.mutex);
    // Keeps the first reason; a later mark on the same handle only sets the flag again.
    if (!d.reasons.contains(db))
        d.reasons.insert(db, reason);
    d.any = true;
}

void ForgetDamage(sqlite3 *db)
{
    DamagedHandles &d = Damage();
    // The flag is read without the lock: when no handle is damaged there is nothing to remove.
    if (!d.any)
        return;
    const QMutexLocker lock(&d.mutex);
    d.reasons.remove(db);
    // The flag drops back to false once the last damaged handle is forgotten, so writes return to
    // the path that takes no lock.
    d.any = !d.reasons.isEmpty();
}

std::optional<QString> DamageOf(sqlite3 *db)
{
    DamagedHandles &d = Damage();
    if (!d.any)
        return std::nullopt;
    const QMutexLocker lock(&d.mutex);
    const auto it = d.reasons.constFind(db);
    return it == d.reasons.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QString FileOf(sqlite3 *db)
{
    // A null name is turned into an empty one.
    const char *file = sqlite3_db_filename(db, "main");
    return QString::fromUtf8(file ? file : "");
}

// The first damage met on the handle names the reason of every later refusal.
[[noreturn]] void RaiseDamage(sqlite3 *db, int rc, const QString &file)
{
    MarkDamaged(db, EngineMessage(db));
    // The reason thrown is the first one recorded for the handle, which may differ from the engine
    // message just stored.
    throw EDatabaseDamaged(file, DamageOf(db).value_or(QString()), rc);
}

// FORMAT(date, pattern) as Jet has it, on the stored date texts; the pattern is compiled once per
// statement. A text that is no date is given back unchanged.
void FormatFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A call with a null date or a different argument count gives NULL.
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The compiled pattern is cached as auxdata on argument 1. The engine keeps it while that
    // argument stays constant across rows and may discard it, in which case it is rebuilt.
    auto *format = static_cast<JetSql::DateFormat *>(sqlite3_get_auxdata(ctx, 1));
    if (!format) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
        format = new JetSql::DateFormat(QString::fromUtf8(p ? p : "", sqlite3_value_bytes(argv[1])));
        sqlite3_set_auxdata(ctx, 1, format, [](void *f) { delete static_cast<JetSql::DateFormat *>(f); });
        // sqlite3_set_auxdata may run the destructor at once, for example when memory is short, so
        // the pointer is fetched again; null then means out of memory.
        format = static_cast<JetSql::DateFormat *>(sqlite3_get_auxdata(ctx, 1));
        if (!format) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    JetSql::DateFields fields;
    // A value that is not in the storage date form passes through as its own text.
    if (!JetSql::ParseStorage(text, n, fields)) {
        sqlite3_result_text(ctx, text, n, SQLITE_TRANSIENT);
        return;
    }
    const QByteArray out = format->Apply(fields);
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// The bounds of a day range (see JetSql::Translate).
template <QByteArray (*Bound)(const QByteArray &)>
void DayRangeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArray out = Bound(QByteArray(p, sqlite3_value_bytes(argv[0])));
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Texts of a row are short and mostly ASCII: those skip the temporary UTF-8 copy.
int BindText(sqlite3_stmt *st, int index, const QString &text)
{
    constexpr qsizetype kShort = 256;
    const qsizetype n = text.size();
    // Only texts of at most 256 characters that are all below U+0080 use the stack buffer, since
    // for them each UTF-16 unit equals its UTF-8 byte. A text such as "café" stops the loop early
    // and goes through toUtf8.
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
    // When the fixed-length overload declines the value, the QString overload supplies the text
    // instead.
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
    // The byte length is passed, so no terminated copy is needed. Any text after the first
    // statement is ignored here.
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        RaiseEngineError(db, rc, sql);
}

// Prepares only the first statement of utf8 and reports in consumed how many bytes it used, so
// Execute can walk a script. Text holding only whitespace or a comment yields a null statement
// with SQLITE_OK.
SqlStatement::SqlStatement(sqlite3 *db, const QByteArray &utf8, int &consumed) : m_db(db)
{
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        RaiseEngineError(db, rc, QString::fromUtf8(utf8));
    // For "DELETE FROM a; DELETE FROM b" the tail points just past the first ";", so consumed is
    // 14.
    consumed = tail ? int(tail - utf8.constData()) : int(utf8.size());
}

SqlStatement::~SqlStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    // The moved-from object keeps m_db but holds no statement, so its destructor finalizes
    // nothing.
    other.m_stmt = nullptr;
}

SqlStatement &SqlStatement::operator=(SqlStatement &&other) noexcept
{
    if (this != &other) {
        // The statement held before is finalized first, so assigning into a live SqlStatement does
        // not leak it.
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

void RaiseEngineError(sqlite3 *db, int rc, const QString &context)
{
    // Damage codes always mark the handle and become EDatabaseDamaged before any message is built.
    if (db && IsDamage(rc))
        RaiseDamage(db, rc, FileOf(db));
    const QString engine = db ? EngineMessage(db) : QString::fromUtf8(sqlite3_errstr(rc));
    QString message;
    // Tested before the switch because its primary code is SQLITE_BUSY, which would otherwise
    // produce the message about another program.
    if (rc == SQLITE_BUSY_SNAPSHOT) {
        // Our own read held an old state of the file; no other program holds a lock.
        message = QStringLiteral("The database changed while this program was still reading it, and the "
                                 "change could not be written (%1).").arg(engine);
        if (!context.isEmpty())
            message += QStringLiteral(" in statement: ") + context.trimmed();
        throw EEngineError(message, rc);
    }
    // The switch uses the primary code, so extended codes such as SQLITE_BUSY_RECOVERY fall into
    // their family's message.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        message = QStringLiteral("The database is in use by another program and could not be "
                                 "written (%1).").arg(engine);
        break;
    case SQLITE_READONLY:
        message = QStringLiteral("The database is open read-only and cannot be changed (%1).").arg(engine);
        break;
    case SQLITE_FULL:
        message = QStringLiteral("The disk holding the database is full (%1).").arg(engine);
        break;
    default:
        message = engine;
        break;
    }
    if (!context.isEmpty())
        message += QStringLiteral(" in statement: ") + context.trimmed();
    throw EEngineError(message, rc);
}

void SqlStatement::Bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    // An invalid or null variant binds SQL NULL, whatever its type.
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
        // Dates are bound as text in the storage form that ReadColumn and FormatFunction parse; a
        // QDate becomes midnight of that day.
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
        // Any other type is bound as its toString text.
        default: {
            const QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        RaiseEngineError(m_db, rc);
}

bool SqlStatement::Step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement is reset before raising, so it can be stepped again from the start.
    sqlite3_reset(m_stmt);
    RaiseEngineError(m_db, rc);
}

void SqlStatement::Reset()
{
    sqlite3_reset(m_stmt);
    // Bindings are cleared too, so every parameter reads NULL until it is bound again.
    sqlite3_clear_bindings(m_stmt);
}

int SqlStatement::ColumnCount() const { return sqlite3_column_count(m_stmt); }

// Gives the stored class as it is, without a field's conversion; ReadColumn is the typed
// counterpart.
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
    // Close runs first and closes the datasets; the loop then clears their back pointers, so none
    // of them reaches a destroyed connection.
    Close();
    for (DataSet *ds : std::as_const(m_dataSets))
        ds->m_connection = nullptr;
}

void Connection::SetConnectionString(const QString &text)
{
    // The same text keeps the open handle. Any other text closes it first, so the next Open uses
    // the new file.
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
        // "Provider=x;Data Source=/data/log.db;Mode=rw" gives "/data/log.db". The key matches
        // regardless of case and surrounding spaces, but the value is returned untrimmed.
        if (entry.left(eq).trimmed().compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    return QString();
}

void Connection::SetBusyTimeout(int ms)
{
    m_busyTimeout = ms;
    // Stored for handles opened later, and applied at once to the current one.
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

namespace {

// How a failure to open or first read the file is put to the operator, by its result code.
[[noreturn]] void RaiseOpenError(sqlite3 *db, int rc, const QString &file)
{
    const QString engine = db ? EngineMessage(db) : QString::fromUtf8(sqlite3_errstr(rc));
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw EEngineError(QStringLiteral("Could not use '%1'; file already in use. %2").arg(file, engine), rc);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        // With a handle the damage is also recorded for it; OpenHandle passes null, so at open
        // time there is nothing to mark.
        if (db)
            RaiseDamage(db, rc, FileOf(db));
        // Refused at open: the header names a database that the engine cannot read.
        throw EDatabaseDamaged(file, engine, rc);
    default:
        throw EEngineError(QStringLiteral("Could not open database '%1': %2").arg(file, engine), rc);
    }
}

// Result codes that say the file or its folder cannot be written.
bool CannotWrite(int rc)
{
    // Compared on the primary code, so extended codes such as SQLITE_READONLY_DIRECTORY also
    // count.
    const int primary = rc & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
           primary == SQLITE_AUTH;
}

// A read-only session leaves the journal's shared-memory file (and any log) with the read-only
// mode of the database file. When the database and its folder can be written, such a file is
// given the database's mode again; returns the first one that still cannot be written.
QString UnwritableJournal(const QString &file)
{
    const QFileInfo database(file);
    // If the file or its folder cannot be written, resetting a journal cannot help, so no journal
    // is named and Open's other checks give the reason.
    if (!database.isWritable() || !QFileInfo(database.absolutePath()).isWritable())
        return QString();
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString journal = file + QLatin1String(suffix);
        if (!QFileInfo::exists(journal) || QFileInfo(journal).isWritable())
            continue;
        // Copies the database's permission bits onto the journal. If the journal still cannot be
        // written afterwards, its path is returned.
        QFile::setPermissions(journal, QFile::permissions(file));
        if (!QFileInfo(journal).isWritable())
            return journal;
    }
    return QString();
}

}  // namespace

void Connection::OpenHandle(const QString &file, bool readOnly, bool immutable)
{
    // Any earlier handle is released first, so a retry in Open leaves none behind.
    ReleaseHandle();
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    // mode=rw/ro: never create a file that vanished since it was checked.
    url.setQuery(immutable ? QStringLiteral("mode=ro&immutable=1")
                           : readOnly ? QStringLiteral("mode=ro") : QStringLiteral("mode=rw"));
    // The mode travels in the URI, which is why SQLITE_OPEN_URI is set. immutable=1 tells the
    // engine the file cannot change, so it takes no locks; only Open's last fallback uses it.
    const QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
    sqlite3 *db = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI;
    const int rc = sqlite3_open_v2(uri.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = db ? EngineMessage(db) : QString::fromUtf8(sqlite3_errstr(rc));
        // sqlite3_open_v2 may return a handle even when it fails. Its message is taken first, and
        // then the handle is closed.
        sqlite3_close(db);
        // Write-permission failures leave as a plain EEngineError carrying the code, so Open can
        // retry read-only; other failures get the operator messages.
        if (CannotWrite(rc))
            throw EEngineError(why, rc);
        RaiseOpenError(nullptr, rc, file);
    }
    // Extended codes let RaiseEngineError tell SQLITE_BUSY_SNAPSHOT apart from other busy results.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, m_busyTimeout);
    // A new handle may reuse the address of a closed damaged one, so any entry under that address
    // is dropped.
    ForgetDamage(db);
    m_db = db;
    // A fresh handle has not been checked yet; Execute runs the check before the first
    // restructuring statement.
    m_checkedWhole = false;
}

void Connection::Open()
{
    // Opening twice does nothing, until Close or a changed connection string releases the handle.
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
        // The 16-byte literal includes the string's terminating zero. A file shorter than 16 bytes
        // reads fewer bytes and fails the comparison.
        if (header != QByteArray("SQLite format 3", 16))
            throw EDatabaseError(QStringLiteral("Unrecognized database format '%1'.").arg(file));
    }

    m_readOnly = false;
    m_readOnlyReason.clear();
    const QString folder = info.absolutePath();
    // The engine takes a journal file it cannot write as a reason to read only, without a word.
    const QString lockedJournal = UnwritableJournal(file);
    // A journal that stays unwritable skips the read-write try and goes straight to read-only with
    // SQLITE_READONLY.
    int failed = lockedJournal.isEmpty() ? SQLITE_OK : SQLITE_READONLY;
    if (failed == SQLITE_OK) {
        try {
            OpenHandle(file, false, false);
            Configure(file);
        } catch (const EEngineError &e) {
            ReleaseHandle();
            // Only write-permission failures lead to read-only. Damage, a busy file and other
            // errors leave Open with the original exception.
            if (!CannotWrite(e.Code()))
                throw;
            failed = e.Code();
        }
    }
    // The reason tests the file, then its folder, then the journal, and names the first one that
    // cannot be written.
    if (failed != SQLITE_OK) {
        // Say what cannot be written, and open the file for browsing.
        m_readOnlyReason = !info.isWritable()
            ? QStringLiteral("The database file '%1' cannot be written (the file is read-only).").arg(file)
            : !QFileInfo(folder).isWritable()
                ? QStringLiteral("The database file '%1' cannot be written: its folder '%2' cannot be written.")
                      .arg(file, folder)
            : !lockedJournal.isEmpty()
                ? QStringLiteral("The database file '%1' cannot be written: its journal file '%2' cannot be written.")
                      .arg(file, lockedJournal)
                : QStringLiteral("The database file '%1' cannot be written.").arg(file);
        m_readOnlyReason += QStringLiteral(" It is opened read-only, so its records can be viewed but not changed.");
        try {
            try {
                OpenHandle(file, true, false);
                Configure(file);
            } catch (const EEngineError &e) {
                // Without a writable folder the journal's shared memory cannot be set up; the
                // file is read as it stands.
                if (!CannotWrite(e.Code()))
                    throw;
                OpenHandle(file, true, true);
                Configure(file);
            }
        } catch (const EEngineError &e) {
            ReleaseHandle();
            m_readOnlyReason.clear();
            // A write-permission failure even in read-only mode becomes one "Could not open"
            // message. The reason is cleared so it does not outlive the failed open.
            if (CannotWrite(e.Code()))
                throw EEngineError(QStringLiteral("Could not open database '%1': %2").arg(file, e.Message()), e.Code());
            throw;
        }
        // Set only after success. During the read-only tries m_readOnly is still false, and it is
        // the already-set m_readOnlyReason that stops Configure from refusing a read-only handle.
        m_readOnly = true;
    }
    // Emitted for read-write and read-only opens alike.
    emit Opened();
}

// Proves the file is a database before anything is written to it, then sets the journal and the
// functions. Raises with the result code for the caller to classify.
void Connection::Configure(const QString &file)
{
    // Runs one statement to its first row and copies column 0 into answer when asked.
    // Write-permission codes raise a plain EEngineError for Open to classify; any other failure
    // goes through RaiseOpenError, which turns damage into EDatabaseDamaged.
    const auto run = [this, &file](const char *sql, QByteArray *answer) {
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW && answer)
                *answer = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            if (rc == SQLITE_ROW || rc == SQLITE_DONE)
                rc = SQLITE_OK;
            else
                rc = sqlite3_extended_errcode(m_db);
        }
        sqlite3_finalize(st);
        if (CannotWrite(rc))
            throw EEngineError(EngineMessage(m_db), rc);
        if (rc != SQLITE_OK)
            RaiseOpenError(m_db, rc, file);
    };
    // This is the first real page read, so a file with a valid header but a damaged schema fails
    // here, before the journal mode writes anything.
    run("SELECT count(*) FROM sqlite_master", nullptr);
    // Pages are read through a memory map: a seek far into a large result walks pages without a
    // system call each, which makes a step back anywhere in a 1,000,000-row query a few
    // milliseconds instead of tens.
    run("PRAGMA mmap_size=268435456", nullptr);
    if (!sqlite3_db_readonly(m_db, "main")) {
        QByteArray mode;
        run("PRAGMA journal_mode=WAL", &mode);
        if (mode.toLower() != "wal")
            throw EEngineError(QStringLiteral("the journal files cannot be made"), SQLITE_CANTOPEN);
        // NORMAL applies between transactions; BeginTransaction raises it to FULL while an
        // explicit transaction is open.
        run("PRAGMA synchronous=NORMAL", nullptr);
    } else if (!m_readOnly && m_readOnlyReason.isEmpty()) {
        // The engine fell back to reading: the file itself cannot be written.
        throw EEngineError(QStringLiteral("the file is read-only"), SQLITE_READONLY);
    }
    // DETERMINISTIC lets the engine use these functions in index expressions and fold repeated
    // calls with the same arguments.
    const int fn = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    if (sqlite3_create_function(m_db, "FORMAT", 2, fn, nullptr, &FormatFunction, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function(m_db, "DAYRANGESTART", 1, fn, nullptr, &DayRangeFunction<&JetSql::DayRangeStart>,
                                nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function(m_db, "DAYRANGEEND", 1, fn, nullptr, &DayRangeFunction<&JetSql::DayRangeEnd>,
                                nullptr, nullptr) != SQLITE_OK)
        RaiseOpenError(m_db, sqlite3_errcode(m_db), file);
    // The authorizer is consulted while statements are prepared. It never refuses, and it records
    // only while Execute has set m_recording.
    sqlite3_set_authorizer(m_db, &Connection::Authorize, this);
}

int Connection::Authorize(void *self, int action, const char *a, const char *, const char *, const char *)
{
    auto *c = static_cast<Connection *>(self);
    // Outside Execute's prepare every action passes unrecorded.
    if (!c->m_recording)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_DELETE:
        // Table names are lower-cased, so TablesChanged can compare them with Table::TableName
        // without regard to case.
        if (a)
            c->m_deletes.insert(QString::fromUtf8(a).toLower());
        break;
    case SQLITE_UPDATE:
        if (a)
            c->m_updates.insert(QString::fromUtf8(a).toLower());
        break;
    // Asked only when the statement will really change the structure: an index that exists
    // already ("IF NOT EXISTS") is not.
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_ALTER_TABLE:
        c->m_restructures = true;
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

void Connection::ReleaseHandle()
{
    if (!m_db)
        return;
    ForgetDamage(m_db);
    // close_v2 defers the close until any statement still alive is finalized, instead of failing
    // as sqlite3_close would.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_checkedWhole = false;
}

bool Connection::Damaged() const
{
    return m_db && DamageOf(m_db).has_value();
}

void Connection::RaiseDamaged() const
{
    throw EDatabaseDamaged(FileOf(m_db), DamageOf(m_db).value_or(QString()), SQLITE_CORRUPT);
}

void Connection::CheckWhole()
{
    if (Damaged())
        RaiseDamaged();
    // A damaged page met on the way raises from the step itself.
    SqlStatement st(Handle(), QStringLiteral("PRAGMA quick_check(1)"));
    // quick_check(1) stops at the first problem. Any answer but "ok" marks the handle damaged with
    // the engine's corruption text and raises; a passing check lasts until the handle changes.
    const QString answer = st.Step() ? st.Column(0).toString() : QString();
    if (answer != QLatin1String("ok")) {
        MarkDamaged(m_db, QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)));
        RaiseDamaged();
    }
    m_checkedWhole = true;
}

void Connection::Close()
{
    if (!m_db)
        return;
    // The loop walks a copy, so changes to m_dataSets during a dataset's Close do not disturb it.
    const QList<DataSet *> sets = m_dataSets;
    for (DataSet *ds : sets)
        ds->Close();
    ReleaseHandle();
    m_readOnly = false;
    m_readOnlyReason.clear();
    emit Closed();
}

sqlite3 *Connection::Handle() const
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("The database connection is not open."));
    return m_db;
}

std::optional<QString> Connection::ColumnCollation(const QString &table, const QString &column) const
{
    const char *collation = nullptr;
    // Gives nullopt when the table or column is unknown or the lookup fails; a column without an
    // explicit collation reports BINARY.
    if (sqlite3_table_column_metadata(Handle(), "main", table.toUtf8().constData(), column.toUtf8().constData(),
                                      nullptr, &collation, nullptr, nullptr, nullptr) != SQLITE_OK)
        return std::nullopt;
    return QString::fromUtf8(collation ? collation : "BINARY");
}

// Works on its own handle rather than m_db. It creates the file and runs each statement, and on a
// failure it closes the handle, deletes the partial file and names the failing step by the text
// before its first "(": "CREATE TABLE Log (Id INTEGER)" gives "CREATE TABLE Log".
void Connection::CreateFile(const QString &path, const QStringList &statements, const QString &name)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    auto fail = [&](const QString &step) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        QFile::remove(path);
        throw EDatabaseError(QStringLiteral("Could not create database '%1' (%2): %3").arg(name, step, message));
    };
    if (rc != SQLITE_OK)
        fail(QStringLiteral("open"));
    for (const QString &s : statements) {
        rc = sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(s.section(u'(', 0, 0).trimmed());
    }
    // A failing close also removes the file, so no half-built database remains.
    if (sqlite3_close(db) != SQLITE_OK) {
        QFile::remove(path);
        throw EDatabaseError(QStringLiteral("Could not create database '%1' (close).").arg(name));
    }
}

// Autocommit is off exactly while an explicit transaction is open.
bool Connection::InTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

void Connection::BeginTransaction()
{
    if (Damaged())
        RaiseDamaged();
    if (InTransaction())
        throw EDatabaseError(QStringLiteral("A transaction is already open on the database."));
    // The write lock is taken on the newest state of the file, not on a snapshot a read kept.
    ReleaseReads();
    // A full sync for the commit that ends it (the level cannot change inside a transaction): a
    // power cut after the commit cannot take the work back.
    Execute(QStringLiteral("PRAGMA synchronous=FULL"));
    // If BEGIN fails, synchronous goes back to NORMAL, so the connection does not stay at FULL
    // outside a transaction.
    try {
        // IMMEDIATE: the write lock is taken now, not half-way through the work.
        Execute(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        Execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
        throw;
    }
}

void Connection::CommitTransaction()
{
    if (!InTransaction())
        throw EDatabaseError(QStringLiteral("No transaction is open on the database."));
    // COMMIT runs first, because FULL must be in force for its sync and the level can only change
    // once no transaction is open.
    Execute(QStringLiteral("COMMIT"));
    Execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

void Connection::RollbackTransaction()
{
    // Without an open transaction this does nothing and notifies no one.
    if (!InTransaction())
        return;
    Execute(QStringLiteral("ROLLBACK"));
    Execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // After a rollback, rows an open Table shows may no longer exist. Every registered Table's
    // name is therefore passed as deleted, and each active one refreshes.
    QSet<QString> all;
    for (DataSet *ds : std::as_const(m_dataSets))
        if (auto *t = qobject_cast<Table *>(ds))
            all.insert(t->TableName().toLower());
    TablesChanged(all, {}, nullptr);
}

// A name in deleted makes its Table refresh, and a name only in updated makes it Forget. The
// dataset named by, inactive datasets and datasets that are not Tables are skipped.
void Connection::TablesChanged(const QSet<QString> &deleted, const QSet<QString> &updated, DataSet *by)
{
    if (deleted.isEmpty() && updated.isEmpty())
        return;
    const QList<DataSet *> sets = m_dataSets;
    for (DataSet *ds : sets) {
        auto *t = qobject_cast<Table *>(ds);
        if (!t || t == by || !t->Active())
            continue;
        const QString name = t->TableName().toLower();
        if (deleted.contains(name))
            t->Refresh();
        else if (updated.contains(name))
            t->Forget();
    }
}

void Connection::GetTableNames(QStringList &list) const
{
    // The escaped "_" excludes the engine's own sqlite_ tables; unescaped, LIKE would take "_" as
    // any single character.
    SqlStatement st(Handle(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    QStringList names;
    while (st.Step())
        names << st.Column(0).toString();
    // list is assigned only after every row is read, so a failing step leaves it unchanged.
    list = names;
}

QString Connection::Version()
{
    return QStringLiteral("SQLite ") + QString::fromLatin1(sqlite3_libversion());
}

// Runs every statement of sql in turn and returns the rows changed across the whole script,
// measured by total_changes64. bind, when given, is applied to each statement. The touched tables
// are gathered during each prepare and reported once at the end, or at once if a step fails; the
// dataset named by is not notified.
qint64 Connection::Execute(const QString &sql, const std::function<void(SqlStatement &)> &bind, DataSet *by)
{
    sqlite3 *db = Handle();
    QByteArray utf8 = sql.toUtf8();
    const qint64 before = sqlite3_total_changes64(db);
    QSet<QString> deleted, updated;
    // The loop ends when only whitespace is left. A trailing comment yields a null statement,
    // which is skipped.
    while (!utf8.trimmed().isEmpty()) {
        int consumed = 0;
        m_deletes.clear();
        m_updates.clear();
        m_restructures = false;
        // Recording is on only during prepare, when the authorizer is consulted, and it is
        // switched off again even if prepare raises.
        m_recording = true;
        SqlStatement st;
        try {
            st = SqlStatement(db, utf8, consumed);
        } catch (...) {
            m_recording = false;
            throw;
        }
        m_recording = false;
        deleted.unite(m_deletes);
        updated.unite(m_updates);
        // The first restructuring statement on a handle (index, drop or alter) first runs the
        // integrity check.
        if (m_restructures && !m_checkedWhole)
            CheckWhole();
        if (!st.IsNull()) {
            if (bind)
                bind(st);
            try {
                while (StepWrite(st)) {
                }
            } catch (...) {
                // Earlier statements of the script may already have changed tables, so those
                // gathered so far are reported before the error leaves.
                TablesChanged(deleted, updated, by);
                throw;
            }
        }
        utf8 = utf8.mid(consumed);
    }
    // Nothing is reported when no row changed, for example after a DELETE that matched nothing.
    if (sqlite3_total_changes64(db) != before)
        TablesChanged(deleted, updated, by);
    return sqlite3_total_changes64(db) - before;
}

void Connection::ReleaseReads()
{
    const QList<DataSet *> sets = m_dataSets;
    for (DataSet *ds : sets)
        ds->ReleaseRead();
}

bool Connection::ReadOpen() const
{
    if (!m_db)
        return false;
    // A statement that is mid-step is a read still holding its snapshot.
    for (sqlite3_stmt *st = sqlite3_next_stmt(m_db, nullptr); st; st = sqlite3_next_stmt(m_db, st))
        if (sqlite3_stmt_busy(st))
            return true;
    return false;
}

void Connection::ReadLeftOpen()
{
    // At most one release is queued at a time, and none while reads are held.
    if (m_releaseQueued || m_readHolds > 0)
        return;
    m_releaseQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_releaseQueued = false;
            // The hold count is checked again, because HoldReads may have run between queuing and
            // this call.
            if (m_readHolds == 0)
                ReleaseReads();
        },
        Qt::QueuedConnection);
}

void Connection::HoldReads()
{
    ++m_readHolds;
}

void Connection::EndHoldReads()
{
    // The last EndHoldReads queues the release that ReadLeftOpen skipped while reads were held.
    if (m_readHolds > 0 && --m_readHolds == 0)
        ReadLeftOpen();
}

bool Connection::StepWrite(SqlStatement &st)
{
    // Another program's commit after our snapshot was taken makes every try on that snapshot fail
    // at once; a fresh one is taken by running the statement again.
    constexpr int kStaleSnapshotTries = 3;
    sqlite3_stmt *h = st.Handle();
    const bool writes = !sqlite3_stmt_readonly(h);
    if (writes && Damaged())
        RaiseDamaged();
    // A writing statement on a damaged handle is refused before it runs. Outside a transaction,
    // each dataset first drops its read, so the write works on the newest file state; a statement
    // already returning rows is left as it is.
    for (int attempt = 1;; ++attempt) {
        if (writes && !InTransaction() && !sqlite3_stmt_busy(h))
            ReleaseReads();
        const int rc = sqlite3_step(h);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        sqlite3_reset(h);
        // A stale snapshot gets three tries in all: attempts 1 and 2 go round again, and the third
        // failure raises.
        if (rc == SQLITE_BUSY_SNAPSHOT && attempt < kStaleSnapshotTries)
            continue;
        RaiseEngineError(m_db, rc);
    }
}

void Connection::Register(DataSet *ds)
{
    // Registering the same dataset twice keeps one entry.
    if (!m_dataSets.contains(ds))
        m_dataSets.append(ds);
}

// Does nothing for a dataset that was never registered.
void Connection::Unregister(DataSet *ds) { m_dataSets.removeAll(ds); }

}  // namespace DataAccess
