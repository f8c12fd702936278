/*
 * Builds, fills, caches and damages SQLite database files for tests, working on the file directly
 * through the sqlite3 C interface rather than the data-access layer. MakeDatabase lays down the
 * empty schema, Fill adds rows in one transaction, and CachedDatabase combines the two under a
 * name keyed by the row counts so later runs reuse the file. Each function opens and closes its
 * own connection and reports failures as EDatabaseError through Check. The damage functions write
 * raw bytes into the file only after their connection is closed.
 */
#include "support/DatabaseFixture.h"

#include "platform/Exception.h"
#include "store/DB_Func.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace DatabaseFixture {

namespace {
void Check(sqlite3 *db, int rc, const char *what)
{
    // SQLITE_DONE and SQLITE_ROW are normal results of sqlite3_step, so only other codes count as
    // failures; the message is read from db, so it describes that connection's latest error.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw EDatabaseError(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
}
}

QString MakeDatabase(const QString &path)
{
    QFile::remove(path);  // fixtures start afresh; the maker itself never replaces a file
    CreateDatabaseFile(path);
    return path;
}

QString MakeProgramDatabase()
{
    return MakeDatabase(TempDir() + QStringLiteral("/HVLLoggerDB.mdb"));
}

qint64 Fill(const QString &path, int downloads, qint64 batchRows)
{
    sqlite3 *db = nullptr;
    Check(db, sqlite3_open(path.toUtf8().constData(), &db), "open");
    // Turning syncing off and holding one open transaction makes the whole fill a single commit
    // instead of one disk sync per row; the rows become visible only at COMMIT.
    Check(db, sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), "begin");
    sqlite3_stmt *dl = nullptr;
    sqlite3_stmt *ev = nullptr;
    Check(db, sqlite3_prepare_v2(db, "INSERT INTO DownloadReqTable (DovraID, DateTime) VALUES (?, ?)", -1, &dl, nullptr),
          "prepare");
    Check(db, sqlite3_prepare_v2(db, "INSERT INTO EventTable (DownLoad, DateTime, Product, StartWeight, NoOfBuckets, "
                                     "TotalWeight, EndDateTime, TruckID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                 -1, &ev, nullptr),
          "prepare");
    const QDateTime start(QDate(2020, 1, 1), QTime(6, 0));
    qint64 first = -1;
    qint64 written = 0;
    for (int d = 0; d < downloads; ++d) {
        // Units cycle through 1000 to 1049, so downloads 0 and 50 share a unit; each download is
        // stamped one hour after the previous one.
        const QByteArray unit = QByteArray::number(1000 + d % 50);
        const QByteArray when = start.addSecs(qint64(d) * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, since these QByteArrays go out of scope
        // each iteration; the string literals below can use SQLITE_STATIC because they outlive the
        // statement.
        sqlite3_bind_text(dl, 1, unit.constData(), int(unit.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(dl, 2, when.constData(), int(when.size()), SQLITE_TRANSIENT);
        Check(db, sqlite3_step(dl), "insert download");
        sqlite3_reset(dl);
        // The rowid of the insert just made is the download's key, which its batch rows reference;
        // only the first one is kept as the return value.
        const qint64 key = sqlite3_last_insert_rowid(db);
        if (first < 0)
            first = key;
        // Spreads batchRows evenly, the first batchRows % downloads downloads taking one extra: 10
        // rows over 4 downloads give 3, 3, 2, 2. With zero downloads the loop never runs, nothing
        // is written and -1 is returned.
        const qint64 share = batchRows / downloads + (d < batchRows % downloads ? 1 : 0);
        for (qint64 b = 0; b < share; ++b, ++written) {
            // A download's batches start a minute apart from its hour and end 50 seconds later;
            // the bucket count cycles from 1 to 9.
            const QDateTime t = start.addSecs(qint64(d) * 3600 + b * 60);
            const QByteArray s = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            const QByteArray e = t.addSecs(50).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            sqlite3_bind_int64(ev, 1, key);
            sqlite3_bind_text(ev, 2, s.constData(), int(s.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ev, 3, "GRAVEL", 6, SQLITE_STATIC);
            sqlite3_bind_double(ev, 4, 12.5);
            sqlite3_bind_int(ev, 5, int(b % 9 + 1));
            sqlite3_bind_double(ev, 6, 12.25);
            sqlite3_bind_text(ev, 7, e.constData(), int(e.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ev, 8, "TRK7", 4, SQLITE_STATIC);
            Check(db, sqlite3_step(ev), "insert batch");
            sqlite3_reset(ev);
        }
    }
    // Both statements are finalized before COMMIT and close, so the connection has no pending
    // statements when it is closed.
    sqlite3_finalize(dl);
    sqlite3_finalize(ev);
    Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close(db);
    return first;
}

QString CachedDatabase(int downloads, qint64 batchRows)
{
    // HV_BUILD_DIR keeps the cache beside the build so it survives between runs; without it the
    // system temp folder is used.
    QString dir = qEnvironmentVariable("HV_BUILD_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    dir += QStringLiteral("/fixtures");
    QDir().mkpath(dir);
    // The version goes up with the table statements, so a cached file is never one made by older ones.
    const QString path = dir + QStringLiteral("/store-v3-%1-%2.mdb").arg(downloads).arg(batchRows);
    // A file under the final name is taken as complete, because one only appears there through the
    // rename below.
    if (QFileInfo::exists(path))
        return path;
    // Building under a .part name and renaming at the end keeps a half-built file from ever
    // sitting under the final name; an interrupted run leaves only the .part file, which
    // MakeDatabase removes on the next attempt.
    const QString work = path + QStringLiteral(".part");
    MakeDatabase(work);
    Fill(work, downloads, batchRows);
    QFile::rename(work, path);
    return path;
}

QString CachedDatabaseMadeApart(int downloads, qint64 batchRows)
{
    // The child builds the file and leaves with _exit, skipping the exit handlers and destructors
    // of state copied from the caller; the parent waits, then CachedDatabase finds the file and
    // just returns its path. If fork fails, the caller builds the file itself.
    const pid_t child = fork();
    if (child == 0) {
        CachedDatabase(downloads, batchRows);
        _exit(0);
    }
    if (child > 0)
        waitpid(child, nullptr, 0);
    return CachedDatabase(downloads, batchRows);
}

void Exec(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    Check(db, sqlite3_open(path.toUtf8().constData(), &db), "open");
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    // The message is read before closing because it belongs to the connection handle.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw EDatabaseError(message);
}

int DamageTable(const QString &path, const QString &table, bool middleLeaf)
{
    sqlite3 *db = nullptr;
    Check(db, sqlite3_open(path.toUtf8().constData(), &db), "open");
    sqlite3_stmt *st = nullptr;
    int page = 0, pageSize = 0;
    // Returns the first column of the query's first row, or 0 when there is no row.
    const auto scalar = [&](const QString &sql) {
        Check(db, sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), "prepare");
        const int value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        sqlite3_finalize(st);
        return value;
    };
    // DELETE journal mode folds any write-ahead log back into the main file, so the file holds
    // each page's current contents before one is overwritten.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    // The middle leaf is found by ordering the table's leaf pages by their path in the tree and
    // skipping half their count: with 7 leaves, OFFSET 3 picks the fourth.
    page = middleLeaf ? scalar(QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = 'leaf' "
                                              "ORDER BY path LIMIT 1 OFFSET (SELECT count(*) / 2 FROM dbstat "
                                              "WHERE name = '%1' AND pagetype = 'leaf')").arg(table))
                      : scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' "
                                              "AND name = '%1'").arg(table));
    pageSize = scalar(QStringLiteral("PRAGMA page_size"));
    sqlite3_close(db);
    // 0 means no page was found; page 1 holds the file header and the schema table, so it is
    // refused as well.
    if (page <= 1 || pageSize <= 0)
        throw EDatabaseError(QStringLiteral("no table %1 to damage").arg(table));
    QFile f(path);
    // Pages are numbered from 1, so page 3 of 4096 bytes starts at offset 8192; the whole page is
    // replaced.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * pageSize)
        || f.write(QByteArray(pageSize, '\xa5')) != pageSize)
        throw EDatabaseError(QStringLiteral("could not damage %1").arg(path));
    return page;
}

void DamageHeader(const QString &path)
{
    QFile f(path);
    // Bytes 16 to 99 are overwritten, ending where the 100-byte header ends.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(16) || f.write(QByteArray(84, '\xa5')) != 84)
        throw EDatabaseError(QStringLiteral("could not damage %1").arg(path));
}

}
