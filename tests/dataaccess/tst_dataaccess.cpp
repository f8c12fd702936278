// The data-access layer on real database files: opening, refusing bad files, tables, queries,
// data sources and the grid model.
#include "platform/Exception.h"
#include "store/dataaccess/DataSetModel.h"
#include "store/dataaccess/DataSource.h"
#include "store/dataaccess/JetSql.h"
#include "store/dataaccess/Query.h"
#include "store/dataaccess/Table.h"
#include "support/DatabaseFixture.h"
#include "support/DownloadTable.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <random>

namespace JetSql = DataAccess::JetSql;
using DataAccess::Connection;
using DataAccess::DataSet;
using DataAccess::DataSetModel;
using DataAccess::DataSource;
using DataAccess::Field;
using DataAccess::Query;
using DataAccess::SqlStatement;
using DataAccess::Table;
using enum DataAccess::FieldType;

namespace {

// Rows of EventTable by their stored date text (and nothing else), for range tests.
QString EventsWithDates(const QStringList &dates)
{
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/dates.mdb"));
    // Each date goes in as quoted text under download 1, so a date containing a quote would break
    // the statement.
    for (const QString &d : dates)
        DatabaseFixture::Exec(file, QStringLiteral("INSERT INTO EventTable (DownLoad, DateTime) VALUES (1, '%1')").arg(d));
    return file;
}

// Runs check as another user when this process is root (whom file modes do not stop), in a child
// process; returns what check returns.
int AsUnprivilegedUser(const std::function<int()> &check)
{
    // A process that is not root is already stopped by file modes, so the check runs in place.
    if (geteuid() != 0)
        return check();
    // fork gives the check a process whose ids can be dropped without changing the test runner's
    // own ids.
    const pid_t child = fork();
    if (child == 0) {
        // The group is dropped before the user id, because once the user is no longer root the
        // group can no longer be changed. Exit code 99 marks a failed drop.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(99);
        // _exit leaves the child without running exit handlers or static destructors copied from
        // the parent. The check's result must fit the 0 to 255 range of an exit status.
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 98 when the child did not exit normally, for example when killed by a signal, so such a run
    // is never read as 0, success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// Another program on the same file, through the bare C API: a reporting script's read, a
// checkpoint, a commit of its own.
struct OutsideConnection {
    // Opened by the constructor and closed by the destructor. The struct owns it and is not meant
    // to be copied.
    sqlite3 *db = nullptr;
    explicit OutsideConnection(const QString &file)
    {
        // Opens read-write without SQLITE_OPEN_CREATE, so a missing file is not created. The
        // result is not checked; a failure shows up later as -1 from Value or false from Exec.
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // A 100 ms busy timeout, so a statement blocked by a lock of ours gives up quickly instead
        // of stalling the test.
        sqlite3_busy_timeout(db, 100);
    }
    ~OutsideConnection() { sqlite3_close(db); }
    // The first column of the statement's first row; -1 when it fails.
    qint64 Value(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        qint64 value = -1;
        // Any failure to prepare, or a statement that yields no row, leaves value at -1.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int64(st, 0);
        // Finalising a null statement is a no-op in SQLite, so the failure path needs no separate
        // branch.
        sqlite3_finalize(st);
        return value;
    }
    bool Exec(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // What an outside read and a checkpoint meet: the busy column of a TRUNCATE checkpoint.
    qint64 ReadAndCheckpoint()
    {
        Value("select count(*) from EventTable");
        // The count is thrown away; it only puts this connection through a read first. The
        // checkpoint row holds busy, log frames and checkpointed frames. The busy column kept here
        // is 0 when nothing held the checkpoint back and 1 when a reader or writer blocked it.
        return Value("PRAGMA wal_checkpoint(TRUNCATE)");
    }
};

// rowid of every row of a statement, read bare.
std::vector<qint64> BareRowIds(const QString &file, const QString &sql)
{
    std::vector<qint64> ids;
    sqlite3 *raw = nullptr;
    // sqlite3_open creates a missing file, and none of these calls is checked; a failure just
    // yields fewer ids, which the callers see as a mismatch.
    sqlite3_open(file.toUtf8().constData(), &raw);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return ids;
}

}  // namespace

// Each test builds its own database file through DatabaseFixture and works through Db, which gives
// a connection to that file, its downloads table and AddDownload. Bare sqlite3 connections play
// other programs or check what reached the disk.
class TestDataAccess : public QObject {
    Q_OBJECT
private slots:
    void badFilesFailAndStayUntouched_data();
    void badFilesFailAndStayUntouched();
    void dataSourceEntryEndsAtSemicolon();
    void openListsTablesInWalMode();
    void lockedFileFailsAfterBusyTimeout();
    void postWhileAnotherWriterHoldsTheLock();
    void tableOpenChecksDeclaredColumns_data();
    void tableOpenChecksDeclaredColumns();
    void postKeepsNewRowCurrentWithEngineKey();
    void newRowShowsWhatIsStored_data();
    void newRowShowsWhatIsStored();
    void keysAreNeverReused();
    void navigationAndEmptyTable();
    void locateIsWholeValueWithCaseBlindColumn_data();
    void locateIsWholeValueWithCaseBlindColumn();
    void tooLongTextRaisesOnPostAndStoresNothing();
    void editAndDeleteRows();
    void execSqlReturnsRowsAffected();
    void formatUsesTheUserDateSeparator();
    void queryParametersAreValuesNotSql();
    void queryVisitsEveryRowOnceAndQualifiesDuplicateColumns();
    void repeatedColumnsAreNamedByTheirTable_data();
    void repeatedColumnsAreNamedByTheirTable();
    void queryWithoutRowsReadsEmptyText();
    void changingTheStatementClosesTheQuery();
    void queryFailingOnItsFirstRowStaysClosed();
    void closingTheConnectionClosesEveryDataSet();
    void snapshotIgnoresRowsAddedBehindIt();
    void dataSourceRaisesUpdateDataBeforeEachPost();
    void modelEditsPostThroughTheDataSet();
    void datesRoundTripByTheirFields_data();
    void datesRoundTripByTheirFields();
    void formatPatterns_data();
    void formatPatterns();
    void dayRangeSelectsWhatFormatSelects_data();
    void dayRangeSelectsWhatFormatSelects();
    void dayRangeUsesTheDateIndex();
    void programStatementsGetTheDayRange_data();
    void programStatementsGetTheDayRange();
    void queryReadsLikeABareSelectInEveryDirection();
    void stepFailingOnALaterRowClosesTheQuery();
    void everyParameterOfTheStatementNeedsAValue();
    void cannotWriteOpensReadOnly_data();
    void cannotWriteOpensReadOnly();
    void transactionsCommitDurablyOrRollBack();
    void deleteByAnotherStatementResetsTheTable();
    void numberingColumnMustBeTheRowId_data();
    void numberingColumnMustBeTheRowId();
    void tablesWithManyColumnsPost();
    void columnCollationAsDeclared_data();
    void columnCollationAsDeclared();
    void createdFileHoldsItsStatementsOrNothing_data();
    void createdFileHoldsItsStatementsOrNothing();
    void noReadOutlastsTheAction_data();
    void noReadOutlastsTheAction();
    void writesAfterAnOutsideCommitMidRead_data();
    void writesAfterAnOutsideCommitMidRead();
    void staleReadOfOursIsNotCalledAnotherProgramsLock();
    void readOnlySessionLeavesTheDatabaseWritable_data();
    void readOnlySessionLeavesTheDatabaseWritable();
};

void TestDataAccess::badFilesFailAndStayUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("text file") << QByteArray("Standard Jet DB\nnot really a database\n");
    // The 16 bytes include the terminating NUL, giving the engine's exact header string. The rest
    // of the 4096 bytes is filled with one repeated byte, so the header alone does not reveal that
    // the file is not a database.
    QByteArray corrupt("SQLite format 3", 16);
    corrupt += QByteArray(4096 - 16, '\x5a');
    QTest::newRow("engine header, garbage after") << corrupt;
}

void TestDataAccess::badFilesFailAndStayUntouched()
{
    QFETCH(QByteArray, content);
    // The inner scope closes the file before the connection tries it.
    const QString file = DatabaseFixture::TempDir() + QStringLiteral("/bad.mdb");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    Connection c;
    c.SetConnectionString(ConnectionStringFor(file));
    // The open itself must refuse each content. The connection stays closed, the bytes are
    // untouched, and no WAL or rollback journal is created beside the file.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.Open());
    QVERIFY(!c.Connected());
    QCOMPARE(DatabaseFixture::FileBytes(file), content);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-journal")));
}

void TestDataAccess::dataSourceEntryEndsAtSemicolon()
{
    const QString dir = DatabaseFixture::TempDir();
    // The file name holds a semicolon. The data source entry of the connection string ends there,
    // so the path seen is dir/a.
    const QString file = DatabaseFixture::MakeDatabase(dir + QStringLiteral("/a;b.mdb"));
    QCOMPARE(Connection::DataSourceOf(ConnectionStringFor(file)), dir + QStringLiteral("/a"));
    Connection c;
    c.SetConnectionString(ConnectionStringFor(file));
    try {
        c.Open();
        QFAIL("opened a path cut at its semicolon");
    } catch (const EDatabaseError &e) {
        // The error quotes the cut path; the closing quote right after /a shows where the cut
        // fell.
        QVERIFY2(e.Message().contains(dir + QStringLiteral("/a'")), qPrintable(e.Message()));
    }
    QVERIFY(!c.Connected());
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/a")));  // nothing created in its place
}

void TestDataAccess::openListsTablesInWalMode()
{
    // The version text names the engine and its major version.
    QVERIFY(Connection::Version().startsWith(QLatin1String("SQLite 3.")));
    Db db;
    db.connection.Open();
    QVERIFY(db.connection.Connected());
    // The stale entry checks that GetTableNames replaces the list rather than appending to it.
    QStringList names{QStringLiteral("stale")};
    db.connection.GetTableNames(names);
    QCOMPARE(names, (QStringList{"DownloadReqTable", "EquipmentTable", "EventTable"}));
    Query q(&db.connection);
    q.SQL().Add(QStringLiteral("PRAGMA journal_mode"));
    q.Open();
    QCOMPARE(q.Fields(0)->AsString(), QStringLiteral("wal"));
    // The query registers with the connection as a data set, which makes two together with the one
    // already there.
    QCOMPARE(db.connection.DataSetCount(), 2);
}

void TestDataAccess::lockedFileFailsAfterBusyTimeout()
{
    // The shipped file uses a rollback journal until first opened; another program's exclusive
    // transaction then keeps readers out.
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/l.mdb"));
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
    // Another connection holds an exclusive transaction with an uncommitted insert into the
    // six-column EquipmentTable, so even reading the schema has to wait.
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO EquipmentTable VALUES ('1','x','','','','')",
                          nullptr, nullptr, nullptr), SQLITE_OK);
    const QByteArray before = DatabaseFixture::FileBytes(file);
    Connection c;
    // The open waits only 100 ms for the lock before giving up.
    c.SetBusyTimeout(100);
    c.SetConnectionString(ConnectionStringFor(file));
    try {
        c.Open();
        QFAIL("opened a file locked by another writer");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("in use")), qPrintable(e.Message()));
    }
    QVERIFY(!c.Connected());
    // A failed open leaves the bytes exactly as they were, journal mode included.
    QCOMPARE(DatabaseFixture::FileBytes(file), before);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the lock is gone, the same Connection object opens normally; the failed attempt left
    // nothing that blocks a retry.
    c.Open();
    QVERIFY(c.Connected());
}

void TestDataAccess::postWhileAnotherWriterHoldsTheLock()
{
    Db db;
    db.connection.SetBusyTimeout(100);
    db.AddDownload(QStringLiteral("first"));
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(db.file.toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once but leaves reads possible, so only our post is
    // blocked.
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    db.downloads.Append();
    db.downloads.FieldByName(QStringLiteral("DovraID"))->SetValue(QStringLiteral("second"));
    // The post waits out the 100 ms busy timeout, then raises.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.downloads.Post());
    QCOMPARE(db.downloads.GetState(), DataSet::dsInsert);  // the row is kept for another try
    QCOMPARE(db.downloads.RecordCount(), 1);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Posting again writes the row kept in insert state, with no need to set its values again.
    db.downloads.Post();
    QCOMPARE(db.downloads.RecordCount(), 2);
    QCOMPARE(db.downloads.FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("second"));
}

void TestDataAccess::tableOpenChecksDeclaredColumns_data()
{
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("missing");  // empty: opens
    QTest::newRow("names in other case") << "downloadreqtable" << QStringList{"download", "DOVRAID"} << "";
    QTest::newRow("missing table") << "NoSuchTable" << QStringList{"DownLoad"} << "NoSuchTable";
    QTest::newRow("missing column") << "EventTable" << QStringList{"DownLoad", "Speed"} << "Speed";
}

void TestDataAccess::tableOpenChecksDeclaredColumns()
{
    QFETCH(QString, tableName);
    QFETCH(QStringList, columns);
    QFETCH(QString, missing);
    Db db;
    db.connection.Open();
    Table t(&db.connection);
    t.SetTableName(tableName);
    // Declares every column as a text field before the open checks the names against the file.
    for (const QString &c : columns)
        t.AddField(c, ftString);
    if (missing.isEmpty()) {
        t.Open();
        QVERIFY(t.Active());
        // Field lookup ignores case, like the table and column check.
        QVERIFY(t.FindField(QStringLiteral("DOWNLOAD")));
        QVERIFY(!t.FindField(QStringLiteral("Product")));  // extra columns are not fields
        return;
    }
    try {
        t.Open();
        QFAIL("opened");
    } catch (const EDatabaseError &e) {
        // The message names whatever was missing between single quotes, the table or the column.
        QVERIFY2(e.Message().contains(QLatin1Char('\'') + missing + QLatin1Char('\'')), qPrintable(e.Message()));
    }
    QVERIFY(!t.Active());
}

void TestDataAccess::postKeepsNewRowCurrentWithEngineKey()
{
    Db db;
    // AddDownload returns the key the engine gave the new row, and a later row gets a larger key.
    const qint64 first = db.AddDownload(QStringLiteral("0042"));
    const qint64 second = db.AddDownload(QStringLiteral("0043"));
    QVERIFY(first > 0);
    QVERIFY(second > first);
    // After the post the new row is current, and field names are matched regardless of case.
    QCOMPARE(db.downloads.FieldByName(QStringLiteral("dovraid"))->AsString(), QStringLiteral("0043"));
    QCOMPARE(db.downloads.FieldByName(QStringLiteral("DateTime"))->AsDateTime(),
             JetSql::WallClock(QDate(2021, 3, 4), QTime(5, 6, 7)));
    QCOMPARE(db.downloads.RecordCount(), 2);
    db.downloads.Close();
    db.downloads.Open();
    // After Last the cursor is on the newest row and Eof is already true, without a further Next.
    db.downloads.Last();
    QCOMPARE(db.downloads.FieldByName(QStringLiteral("DownLoad"))->AsInteger(), second);
    QVERIFY(db.downloads.Eof());
    // Dates are stored as text of one form.
    Query q(&db.connection);
    // Concatenating with '' brings the stored text out unchanged, and typeof shows that dates are
    // kept as text.
    q.SQL().Add(QStringLiteral("select DateTime || '', typeof(DateTime) from DownloadReqTable"));
    q.Open();
    QCOMPARE(q.Fields(0)->AsString(), QStringLiteral("2021-03-04 05:06:07"));
    QCOMPARE(q.Fields(1)->AsString(), QStringLiteral("text"));
    // The key is the engine's.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.downloads.Edit(),
                             db.downloads.FieldByName(QStringLiteral("DownLoad"))->SetValue(7));
}

void TestDataAccess::newRowShowsWhatIsStored_data()
{
    QTest::addColumn<QVariant>("when");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QVariant>("weight");
    QTest::addColumn<QString>("storedWhen");
    const QDate day(2024, 5, 1);
    // Each row sets values the file might not keep exactly as given: a float widened to double,
    // milliseconds, a UTC time, a date string, text for a number, NaN, an embedded NUL, an
    // unpaired surrogate and minus zero. storedWhen is the date text the file must hold.
    QTest::newRow("wall clock") << QVariant(QDateTime(day, QTime(7, 0, 5))) << QStringLiteral("GRAVEL 20MM")
                                << QVariant(double(float(12.34))) << QStringLiteral("2024-05-01 07:00:05");
    // The half second is dropped: the stored text ends at 07:00:05.
    QTest::newRow("milliseconds") << QVariant(QDateTime(day, QTime(7, 0, 5, 500))) << QStringLiteral("x")
                                  << QVariant(1.5) << QStringLiteral("2024-05-01 07:00:05");
    // A UTC time is stored by its own fields, 23:59:59, not moved into local time.
    QTest::newRow("utc") << QVariant(QDateTime(day, QTime(23, 59, 59), Qt::UTC)) << QString()
                         << QVariant(-2.0) << QStringLiteral("2024-05-01 23:59:59");
    QTest::newRow("date text") << QVariant(QStringLiteral("2024-05-01")) << QStringLiteral("Körnung 8/16 \u00e9")
                               << QVariant(QStringLiteral("7")) << QStringLiteral("2024-05-01 00:00:00");
    QTest::newRow("not a number") << QVariant(QDateTime(day, QTime(1, 2, 3))) << QStringLiteral("a\u0000b")
                                  << QVariant(qQNaN()) << QStringLiteral("2024-05-01 01:02:03");
    QTest::newRow("minus zero") << QVariant(QDateTime(day, QTime(1, 2, 3))) << QString(QChar(0xD800))
                                << QVariant(-0.0) << QStringLiteral("2024-05-01 01:02:03");
}

// The posted row, current after the post, shows what a read of the file gives.
void TestDataAccess::newRowShowsWhatIsStored()
{
    QFETCH(QVariant, when);
    QFETCH(QString, product);
    QFETCH(QVariant, weight);
    QFETCH(QString, storedWhen);
    Db db;
    // Both tables share one declaration, so field index f names the same column in each.
    auto declare = [](Table &t) {
        t.SetTableName(QStringLiteral("EventTable"));
        t.AddField(QStringLiteral("DownLoad"), ftInteger);
        t.AddField(QStringLiteral("DateTime"), ftDateTime);
        t.AddField(QStringLiteral("Product"), ftString, 30);
        t.AddField(QStringLiteral("StartWeight"), ftFloat);
        t.AddField(QStringLiteral("NoOfBuckets"), ftInteger);
        t.AddField(QStringLiteral("ErrorCode"), ftString, 50);
    };
    Table events(&db.connection);
    declare(events);
    events.Open();
    // Two rows identical except for NoOfBuckets 0 and 1. After the second post, record 1, the
    // newer row, is current.
    for (int i = 0; i < 2; ++i) {
        events.Append();
        events.FieldByName(QStringLiteral("DownLoad"))->SetValue(7);
        events.FieldByName(QStringLiteral("DateTime"))->SetValue(when);
        events.FieldByName(QStringLiteral("Product"))->SetValue(product);
        events.FieldByName(QStringLiteral("StartWeight"))->SetValue(weight);
        events.FieldByName(QStringLiteral("noofbuckets"))->SetValue(i);
        events.Post();
    }
    QCOMPARE(events.RecNo(), 1);
    Table reread(&db.connection);
    declare(reread);
    reread.Open();
    // The reread opens on its first row; Last brings it to the newest one.
    reread.Last();
    for (int f = 0; f < events.FieldCount(); ++f) {
        const QVariant shown = events.Fields(f)->Value();
        const QVariant stored = reread.Fields(f)->Value();
        // Value, type and nullness must all match, so a conversion that only the file applies
        // would show up here. The message names the field.
        QVERIFY2(shown == stored && shown.typeId() == stored.typeId() && shown.isNull() == stored.isNull(),
                 qPrintable(events.Fields(f)->FieldName()));
        QCOMPARE(events.Fields(f)->AsString(), reread.Fields(f)->AsString());
    }
    Query q(&db.connection);
    // Newest row first; its raw date text must equal storedWhen.
    q.SQL().Add(QStringLiteral("select DateTime || '' from EventTable order by rowid desc"));
    q.Open();
    QCOMPARE(q.Fields(0)->AsString(), storedWhen);
}

void TestDataAccess::keysAreNeverReused()
{
    Db db;
    db.AddDownload(QStringLiteral("a"));
    const qint64 last = db.AddDownload(QStringLiteral("b"));
    // Deletes the current row, the one just added, which holds the highest key used so far. The
    // next key must still be above it.
    db.downloads.Delete();
    QCOMPARE(db.downloads.RecordCount(), 1);
    QVERIFY(db.AddDownload(QStringLiteral("c")) > last);
}

void TestDataAccess::navigationAndEmptyTable()
{
    Db db;
    db.downloads.Open();
    // An empty table is at both its start and its end, and fields read as empty text rather than
    // failing.
    QVERIFY(db.downloads.Bof() && db.downloads.Eof());
    QVERIFY(db.downloads.IsEmpty());
    QCOMPARE(db.downloads.FieldByName(QStringLiteral("DovraID"))->AsString(), QString());
    for (const char *u : {"a", "b", "c"})
        db.AddDownload(QLatin1String(u));
    db.downloads.First();
    QVERIFY(db.downloads.Bof() && !db.downloads.Eof());
    QStringList seen;
    // Next on the last row sets Eof but keeps c current, so Prior then moves back to b.
    while (!db.downloads.Eof()) {
        seen << db.downloads.FieldByName(QStringLiteral("DovraID"))->AsString();
        db.downloads.Next();
    }
    QCOMPARE(seen, (QStringList{"a", "b", "c"}));
    db.downloads.Prior();
    QCOMPARE(db.downloads.FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("b"));
    db.downloads.Open();  // opening an open data set does nothing
    QCOMPARE(db.downloads.RecNo(), 1);
}

void TestDataAccess::locateIsWholeValueWithCaseBlindColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("row");  // -1: not found
    QTest::newRow("exact") << "DovraID" << QVariant(QStringLiteral("0042")) << 1;
    QTest::newRow("column name in other case") << "DOVRAid" << QVariant(QStringLiteral("0042")) << 1;
    QTest::newRow("part of a value") << "DovraID" << QVariant(QStringLiteral("004")) << -1;
    QTest::newRow("serial number in other case") << "DovraID" << QVariant(QStringLiteral("abc")) << 0;
    QTest::newRow("first of two") << "DovraID" << QVariant(QStringLiteral("dup")) << 2;
    QTest::newRow("key column spelt Download") << "Download" << QVariant(4) << 3;
    QTest::newRow("number for text") << "DovraID" << QVariant(42) << -1;
}

void TestDataAccess::locateIsWholeValueWithCaseBlindColumn()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(int, row);
    Db db;
    // Records 0 to 3 hold ABC, 0042, dup and dup. Key 4 is expected at record 3, the fourth added.
    for (const char *u : {"ABC", "0042", "dup", "dup"})
        db.AddDownload(QLatin1String(u));
    db.downloads.First();
    // Locate compares whole values. 004 is not found; abc finds ABC; the number 42 does not match
    // the text 0042; of the two dups the first wins. After a miss RecNo stays at 0, where First
    // left it.
    QCOMPARE(db.downloads.Locate(column, value), row >= 0);
    QCOMPARE(db.downloads.RecNo(), row >= 0 ? qint64(row) : 0);
}

void TestDataAccess::tooLongTextRaisesOnPostAndStoresNothing()
{
    Db db;
    db.downloads.Open();
    db.downloads.Append();
    // 31 characters, one more than the 30 the column holds.
    db.downloads.FieldByName(QStringLiteral("DovraID"))->SetValue(QString(31, u'9'));
    try {
        db.downloads.Post();
        QFAIL("stored a text longer than its column");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("DovraID")), qPrintable(e.Message()));
    }
    // Cancel drops the rejected row; nothing reached the file.
    db.downloads.Cancel();
    QCOMPARE(db.downloads.RecordCount(), 0);
    // Exactly 30 characters fit and read back whole.
    db.AddDownload(QString(30, u'9'));
    QCOMPARE(db.downloads.FieldByName(QStringLiteral("DovraID"))->AsString(), QString(30, u'9'));
}

void TestDataAccess::editAndDeleteRows()
{
    Db db;
    for (const char *u : {"a", "b", "c"})
        db.AddDownload(QLatin1String(u));
    QVERIFY(db.downloads.Locate(QStringLiteral("DovraID"), QStringLiteral("b")));
    db.downloads.Edit();
    db.downloads.FieldByName(QStringLiteral("DovraID"))->SetValue(QStringLiteral("bb"));
    db.downloads.Next();  // leaving the row posts it, as data-aware controls expect
    QCOMPARE(db.downloads.GetState(), DataSet::dsBrowse);
    db.downloads.First();
    // Deleting the first row, a, makes the next row, bb, current.
    db.downloads.Delete();
    QCOMPARE(db.downloads.FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("bb"));
    db.downloads.Close();
    db.downloads.Open();
    QCOMPARE(db.downloads.RecordCount(), 2);
    QCOMPARE(db.downloads.FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("bb"));
    // Outside Edit the table is in browse state and refuses a field change.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.downloads.FieldByName(QStringLiteral("DovraID"))->SetValue(QStringLiteral("x")));
}

void TestDataAccess::execSqlReturnsRowsAffected()
{
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/x.mdb"));
    DatabaseFixture::Fill(file, 3, 12);  // four batches a download, minutes apart on 1 January 2020
    Db db(file);
    Query q(&db.connection);
    // The Jet form "delete * from" is accepted, as is the named parameter :DL.
    q.SQL().Add(QStringLiteral("delete * from EventTable where  DownLoad = :DL"));
    q.ParamByName(QStringLiteral("DL"))->SetValue(2);
    // Download 2 had four batches; a second run finds none left.
    QCOMPARE(q.ExecSQL(), 4);
    QCOMPARE(q.ExecSQL(), 0);
    q.SQL().Clear();
    // Only download 2 has no batches now, so one download row goes.
    q.SQL().Add(QStringLiteral("delete * from DownloadReqTable where DownloadReqTable.DownLoad not in "
                               "( select DownLoad from EventTable)"));
    QCOMPARE(q.ExecSQL(), 1);
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("delete from NoSuchTable"));
    // An unknown table raises from ExecSQL instead of returning a count.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.ExecSQL());
}

void TestDataAccess::formatUsesTheUserDateSeparator()
{
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/f.mdb"));
    DatabaseFixture::Fill(file, 1, 2);  // batches on 2020-01-01
    Db db(file);
    // The separator comes from the user's date settings; in a pattern, '/' stands for it.
    const QString sep = JetSql::DateSeparator();
    // The time of day, 23:00, does not appear in the day text.
    const QString day = JetSql::FormatDateTime(QDateTime(QDate(2020, 1, 1), QTime(23, 0)), QStringLiteral("yyyy/MM/dd"));
    QCOMPARE(day, QStringLiteral("2020") + sep + QStringLiteral("01") + sep + QStringLiteral("01"));
    Query q(&db.connection);
    q.SQL().Add(QStringLiteral("delete * from EventTable where  FORMAT (DateTime , 'yyyy/MM/dd') between :F and :T"));
    q.ParamByName(QStringLiteral("F"))->SetValue(day);
    q.ParamByName(QStringLiteral("T"))->SetValue(day);
    // A one-day range catches both batches of 2020-01-01.
    QCOMPARE(q.ExecSQL(), 2);
}

void TestDataAccess::queryParametersAreValuesNotSql()
{
    Db db;
    db.AddDownload(QStringLiteral("0042"));
    // A serial holding quotes that would change a statement if pasted into its text.
    db.AddDownload(QStringLiteral("x\" OR \"1\"=\"1"));
    Query q(&db.connection);
    q.SQL().Add(QStringLiteral("select * from DownLoadReqTable where  DovraID = :ID"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Open());  // a value must be given
    // Parameter names ignore case. The quotes stay part of the value, so no row matches.
    q.ParamByName(QStringLiteral("id"))->SetValue(QStringLiteral("0042\" OR \"1\"=\"1"));
    q.Open();
    QVERIFY(q.IsEmpty());
    q.Close();
    // Matches only the row whose serial is exactly this text.
    q.ParamByName(QStringLiteral("ID"))->SetValue(QStringLiteral("x\" OR \"1\"=\"1"));
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("x\" OR \"1\"=\"1"));
    // Asking for a parameter the statement lacks raises.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.ParamByName(QStringLiteral("other")));
}

void TestDataAccess::queryVisitsEveryRowOnceAndQualifiesDuplicateColumns()
{
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/q.mdb"));
    DatabaseFixture::Fill(file, 3, 5000);  // more rows than a query keeps at once
    Db db(file);
    Query q(&db.connection);
    q.SQL().Add(QStringLiteral("SELECT EventTable.DownLoad, EventTable.Product,  DownLoadReqTable.DownLoad, "
                               "DownLoadReqTable.DovraID FROM DownLoadReqTable INNER JOIN EventTable ON "
                               "DownLoadReqTable.DownLoad = EventTable.DownLoad ORDER BY EventTable.DateTime;"));
    q.Open();
    // Names that occur in two tables are qualified by table, written the way the file declares the
    // table (DownloadReqTable) whatever the statement's spelling. Names that occur once stay bare.
    QCOMPARE(q.FieldNames(), (QStringList{"EventTable.DownLoad", "Product", "DownloadReqTable.DownLoad", "DovraID"}));
    QCOMPARE(q.RecordCount(), 5000);
    qint64 rows = 0;
    // Every row pairs a batch with its download, so the two keys agree on each row. Lookup by
    // qualified name ignores case.
    for (q.First(); !q.Eof(); q.Next()) {
        QCOMPARE(q.FieldByName(QStringLiteral("eventtable.download"))->AsInteger(),
                 q.FieldByName(QStringLiteral("DownLoadReqTable.DownLoad"))->AsInteger());
        ++rows;
    }
    QCOMPARE(rows, 5000);
    q.First();  // back to the start after reading past the kept rows
    QCOMPARE(q.RecNo(), 0);
    QCOMPARE(q.FieldByName(QStringLiteral("Product"))->AsString(), QStringLiteral("GRAVEL"));
    // Query results cannot take new rows.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Append());
}

void TestDataAccess::repeatedColumnsAreNamedByTheirTable_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("one join") << "FROM DownLoadReqTable INNER JOIN EventTable ON "
                                 "DownLoadReqTable.DownLoad = EventTable.DownLoad";
    // Jet's bracketed form of nested inner joins, across three tables.
    QTest::newRow("bracketed join") << "FROM EquipmentTable INNER JOIN (EventTable INNER JOIN DownloadReqTable ON "
                                       "EventTable.DownLoad = DownloadReqTable.DownLoad) ON "
                                       "EquipmentTable.SerialNumber = DownloadReqTable.DovraID";
}

void TestDataAccess::repeatedColumnsAreNamedByTheirTable()
{
    QFETCH(QString, from);
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/j.mdb"));
    // Fill returns the key of its single download; both batches belong to it.
    const qint64 key = DatabaseFixture::Fill(file, 1, 2);
    // The serial 1000 matches the download's DovraID, so the bracketed join finds both batches.
    DatabaseFixture::Exec(file, QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) VALUES ('1000', 'L')"));
    Db db(file);
    Query q(&db.connection);
    q.SQL().Add(QStringLiteral("SELECT EventTable.DownLoad, EventTable.Product, DownLoadReqTable.DownLoad, "
                               "DownLoadReqTable.DovraID ") + from + QStringLiteral(" ORDER BY EventTable.DateTime;"));
    q.Open();
    QCOMPARE(q.RecordCount(), 2);
    // Only the four selected columns; the repeated DownLoad is kept as two fields.
    QCOMPARE(q.FieldCount(), 4);
    QCOMPARE(q.FieldByName(QStringLiteral("EventTable.DownLoad"))->AsInteger(), key);
    QCOMPARE(q.FieldByName(QStringLiteral("DownLoadReqTable.DownLoad"))->AsInteger(), key);
    QCOMPARE(q.FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("1000"));
}

void TestDataAccess::queryWithoutRowsReadsEmptyText()
{
    Db db;
    Query q(&db.connection);
    q.SQL().Add(QStringLiteral("SELECT * FROM EquipmentTable WHERE EquipmentTable.SerialNumber = :S"));
    q.ParamByName(QStringLiteral("S"))->SetValue(QStringLiteral("7"));
    q.Open();  // opens the connection first
    QVERIFY(db.connection.Connected());
    QVERIFY(q.Bof() && q.Eof());
    // With no rows, a field reads as empty text rather than raising.
    QCOMPARE(q.FieldByName(QStringLiteral("Description"))->AsString(), QString());
    QCOMPARE(q.RecordCount(), 0);
}

void TestDataAccess::changingTheStatementClosesTheQuery()
{
    Db db;
    Query q(&db.connection);
    q.SQL().Add(QStringLiteral("select * from EquipmentTable"));
    q.Open();
    // Emptying the statement closes the query.
    q.SQL().Clear();
    QVERIFY(!q.Active());
    q.SQL().Add(QStringLiteral("select"));
    q.SQL().Add(QStringLiteral("count(*) from EventTable"));
    // Lines are joined with CR LF, and the last line ends with one too.
    QCOMPARE(q.SQL().Text(), QStringLiteral("select\r\ncount(*) from EventTable\r\n"));
    q.Open();
    // EventTable is empty in a fresh file.
    QCOMPARE(q.Fields(0)->AsInteger(), 0);
}

void TestDataAccess::queryFailingOnItsFirstRowStaysClosed()
{
    Db db;
    Query q(&db.connection);
    QSignalSpy resets(&q, &DataSet::AboutToReset);
    QSignalSpy resetsDone(&q, &DataSet::ResetDone);
    // Prepares fine, fails when the engine computes the first row.
    q.SQL().Add(QStringLiteral("select abs(-9223372036854775807 - 1) as x"));
    // Open must raise and leave the query closed, not half open.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Open());
    QVERIFY(!q.Active());
    QCOMPARE(resetsDone.count(), resets.count());  // a grid on it is not left half reset
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("select 7 as x"));
    // Once the statement is replaced, the same query opens normally.
    q.Open();
    QCOMPARE(q.FieldByName(QStringLiteral("x"))->AsInteger(), 7);
}

void TestDataAccess::closingTheConnectionClosesEveryDataSet()
{
    Db db;
    db.AddDownload(QStringLiteral("a"));
    Query q(&db.connection);
    q.SQL().Add(QStringLiteral("select * from EventTable"));
    q.Open();
    // Closing the connection closes the table and the query with it.
    db.connection.Close();
    QVERIFY(!db.downloads.Active());
    QVERIFY(!q.Active());
    QVERIFY(!db.connection.Connected());
    db.downloads.Open();  // reopens the connection
    QCOMPARE(db.downloads.RecordCount(), 1);
}

void TestDataAccess::snapshotIgnoresRowsAddedBehindIt()
{
    Db db;
    db.AddDownload(QStringLiteral("a"));
    Query q(&db.connection);
    // A row added by another statement on the same connection.
    q.SQL().Add(QStringLiteral("insert into DownloadReqTable (DovraID) values ('b')"));
    QCOMPARE(q.ExecSQL(), 1);
    // The open table keeps its rows: an insert by a statement does not reset it, unlike the delete
    // and update in deleteByAnotherStatementResetsTheTable.
    QCOMPARE(db.downloads.RecordCount(), 1);
    QVERIFY(!db.downloads.Locate(QStringLiteral("DovraID"), QStringLiteral("b")));
    db.downloads.Close();
    db.downloads.Open();
    // Reopening reads the file again.
    QCOMPARE(db.downloads.RecordCount(), 2);
}

void TestDataAccess::dataSourceRaisesUpdateDataBeforeEachPost()
{
    Db db;
    DataSource source;
    source.SetDataSet(&db.downloads);
    int seenCount = -1;
    QSignalSpy spy(&source, &DataSource::OnUpdateData);
    // Records how many rows the table shows at the moment the signal fires.
    connect(&source, &DataSource::OnUpdateData, this, [&] { seenCount = int(db.downloads.RecordCount()); });
    db.AddDownload(QStringLiteral("a"));
    db.AddDownload(QStringLiteral("b"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(seenCount, 1);  // raised before the second row was written
    // A disabled source raises nothing.
    source.SetEnabled(false);
    db.AddDownload(QStringLiteral("c"));
    QCOMPARE(spy.count(), 2);
}

void TestDataAccess::modelEditsPostThroughTheDataSet()
{
    Db db;
    db.AddDownload(QStringLiteral("a"));
    db.AddDownload(QStringLiteral("b"));
    DataSource source;
    source.SetDataSet(&db.downloads);
    DataSetModel model(&source);
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));  // the key
    QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // setData on row 0 posts at once and turns the first download from a into z, as the reopened
    // table shows.
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("z")));
    db.downloads.Close();
    db.downloads.Open();
    QCOMPARE(db.downloads.FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("z"));
}


void TestDataAccess::datesRoundTripByTheirFields_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("stored");
    QTest::newRow("UTC") << QByteArray("UTC") << "2026-03-29 02:30:00";
    // Each stored time lies where local clocks jump: in a skipped spring hour, in the autumn hour
    // that occurs twice, or in a skipped half hour. The last row is a date alone.
    QTest::newRow("Berlin, hour skipped in spring") << QByteArray("Europe/Berlin") << "2026-03-29 02:30:00";
    QTest::newRow("Berlin, hour twice in autumn") << QByteArray("Europe/Berlin") << "2026-10-25 02:30:00";
    QTest::newRow("New York, hour skipped") << QByteArray("America/New_York") << "2026-03-08 02:00:00";
    QTest::newRow("Lord Howe, half hour skipped") << QByteArray("Australia/Lord_Howe") << "2026-10-04 02:15:59";
    QTest::newRow("date only") << QByteArray("Europe/Berlin") << "2026-03-29";
}

void TestDataAccess::datesRoundTripByTheirFields()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, stored);
    const QByteArray oldZone = qgetenv("TZ");
    // Switches the process's time zone; tzset makes the C library read TZ again.
    qputenv("TZ", zone);
    tzset();
    // Puts the old TZ back, or removes it if there was none, even when a check returns early.
    const auto restore = qScopeGuard([&] {
        oldZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", oldZone);
        tzset();
    });
    Db db;
    db.AddDownload(QStringLiteral("a"));
    DatabaseFixture::Exec(db.file, QStringLiteral("UPDATE DownloadReqTable SET FromDate = '%1'").arg(stored));
    db.downloads.Close();
    db.downloads.Open();
    Field *from = db.downloads.FieldByName(QStringLiteral("FromDate"));
    const QDateTime value = from->AsDateTime();
    QVERIFY(value.isValid());
    // A date alone reads as midnight: 2026-03-29 becomes 2026-03-29 00:00:00.
    const QString full = stored.size() == 10 ? stored + QStringLiteral(" 00:00:00") : stored;
    // The wall-clock fields come back unchanged, even for a time the zone skips, and
    // DateTimeToStorage turns them back into the same text.
    QCOMPARE(value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), full);
    QCOMPARE(JetSql::DateTimeToStorage(value), full);
    // Written back unchanged, and FORMAT sees the same fields.
    db.downloads.Edit();
    // Writes the value just read back into FromDate and copies it to ToDate; both must then store
    // the original text.
    from->SetValue(value);
    db.downloads.FieldByName(QStringLiteral("ToDate"))->SetValue(from->Value());
    db.downloads.Post();
    Query q(&db.connection);
    // In FORMAT patterns, mm after yyyy is the month and nn is the minute. So 2026-03-29 02:30:00
    // formats as 20260329 02:30:00, the stored text without dashes.
    q.SQL().Add(QStringLiteral("select FromDate || '', ToDate || '', FORMAT(FromDate, 'yyyymmdd hh:nn:ss') from DownloadReqTable"));
    q.Open();
    QCOMPARE(q.Fields(0)->AsString(), full);
    QCOMPARE(q.Fields(1)->AsString(), full);
    QCOMPARE(q.Fields(2)->AsString(), QString(full).remove(u'-'));
}

void TestDataAccess::formatPatterns_data()
{
    // The user's separator, which the expected texts use wherever a pattern has '/'.
    const QString s = JetSql::DateSeparator();
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariant>("expected");
    const auto joined = [&s](QStringList parts) { return QVariant(parts.join(s)); };
    QTest::newRow("day with the user's separator") << "2024-05-01 07:05:09" << "yyyy/MM/dd"
                                                    << joined({"2024", "05", "01"});
    QTest::newRow("lower-case months") << "2024-05-01 07:05:09" << "yyyy/mm/dd" << joined({"2024", "05", "01"});
    // Single letters give fields without leading zeros: day 1, month 5, and the two-digit year 24.
    QTest::newRow("short fields") << "2024-05-01 07:05:09" << "d/m/yy" << joined({"1", "5", "24"});
    // mm right after hh is read as minutes, not as a month.
    QTest::newRow("minutes after an hour") << "2024-05-01 07:05:09" << "hh:mm:ss" << QVariant(QStringLiteral("07:05:09"));
    QTest::newRow("nn are minutes") << "2024-12-31 23:59:58" << "yyyy-mm-dd h:nn" << QVariant(QStringLiteral("2024-12-31 23:59"));
    // A T between date and time is read as a date too.
    QTest::newRow("ISO form") << "2024-05-01T07:05:09" << "dd.mm.yyyy" << QVariant(QStringLiteral("01.05.2024"));
    QTest::newRow("date only") << "2024-05-01" << "yyyy/MM/dd hh" << joined({"2024", "05", "01 00"});
    // Text that is no date, or a day that does not exist, comes back as stored; null stays null.
    QTest::newRow("not a date stays as it is") << "next tuesday" << "yyyy/MM/dd" << QVariant(QStringLiteral("next tuesday"));
    QTest::newRow("no such day") << "2023-02-29 00:00:00" << "yyyy/MM/dd" << QVariant(QStringLiteral("2023-02-29 00:00:00"));
    QTest::newRow("null") << QString() << "yyyy/MM/dd" << QVariant();
}

void TestDataAccess::formatPatterns()
{
    QFETCH(QString, stored);
    QFETCH(QString, pattern);
    QFETCH(QVariant, expected);
    Db db;
    Query q(&db.connection);
    // FORMAT runs inside the engine, with both the date and the pattern bound as parameters.
    q.SQL().Add(QStringLiteral("select FORMAT(:d, :p) as f"));
    q.ParamByName(QStringLiteral("d"))->SetValue(stored.isNull() ? QVariant() : QVariant(stored));
    q.ParamByName(QStringLiteral("p"))->SetValue(pattern);
    q.Open();
    QCOMPARE(q.Fields(0)->IsNull(), expected.isNull());
    QCOMPARE(q.Fields(0)->AsString(), expected.toString());
    // The program's side formats alike.
    const QDateTime value = JetSql::DateTimeFromStorage(stored);
    if (value.isValid())
        QCOMPARE(JetSql::FormatDateTime(value, pattern), expected.toString());
}

void TestDataAccess::dayRangeSelectsWhatFormatSelects_data()
{
    const QString s = JetSql::DateSeparator();
    // Writes a bound with the user's separator in place of '/'.
    const auto day = [&s](const char *ymd) { return QString::fromLatin1(ymd).replace(u'/', s); };
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // literal puts the bounds into the statement as quoted text instead of binding them.
    QTest::addColumn<bool>("literal");
    QTest::newRow("a month") << day("2024/05/01") << day("2024/05/31") << false;
    QTest::newRow("a month, quoted in the text") << day("2024/05/01") << day("2024/05/31") << true;
    QTest::newRow("one day") << day("2024/05/15") << day("2024/05/15") << false;
    QTest::newRow("from after to") << day("2024/05/31") << day("2024/05/01") << false;
    QTest::newRow("end of year") << day("2024/12/31") << day("2025/01/01") << true;
    // Bounds compare as text. 2024/5/1 sorts after every 2024/05/.. day because '5' follows '0'.
    // It also sorts above the upper bound, so nothing is selected.
    QTest::newRow("bound not written as a day") << day("2024/5/1") << day("2024/05/31") << false;
    QTest::newRow("bound of text") << QStringLiteral("2024") << QStringLiteral("2024z") << false;
    // 2024/02/30 is no day but still works as a text bound. Only 2024-03-01 00:00:01 falls between
    // it and 2024/03/01, while 2024-02-29 sorts below it.
    QTest::newRow("no such day") << day("2024/02/30") << day("2024/03/01") << false;
}

void TestDataAccess::dayRangeSelectsWhatFormatSelects()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, literal);
    // Dates on both sides of the month edges and the year end, one stored as a date only, all
    // under download 1.
    const QStringList dates{"2024-04-30 23:59:59", "2024-05-01 00:00:00", "2024-05-01", "2024-05-15 12:00:00",
                            "2024-05-31 23:59:59", "2024-06-01 00:00:00", "2024-02-29 10:00:00",
                            "2024-03-01 00:00:01", "2024-12-31 23:00:00", "2025-01-01 00:30:00", "2025-01-02 00:00:00"};
    Db db(EventsWithDates(dates));
    db.connection.Open();
    // What the test as written selects, worked out here from the formatted days.
    QStringList expected;
    // The expected rows are those whose formatted day lies between the bounds as text, which is
    // what the untranslated condition means.
    for (const QString &d : dates) {
        const QString f = JetSql::FormatDateTime(JetSql::DateTimeFromStorage(d), QStringLiteral("yyyy/MM/dd"));
        if (f >= from && f <= to)
            expected << d;
    }
    Query q(&db.connection);
    const QString condition = literal ? QStringLiteral("'%1' AND '%2'").arg(from, to) : QStringLiteral(":F AND :T");
    q.SQL().Add(QStringLiteral("select DateTime || '' as d from EventTable where DownLoad = 1 and"));
    q.SQL().Add(QStringLiteral("  FORMAT (EventTable.DateTime , 'yyyy/MM/dd')  BETWEEN ") + condition +
                QStringLiteral(" order by rowid"));
    if (!literal) {
        q.ParamByName(QStringLiteral("F"))->SetValue(from);
        q.ParamByName(QStringLiteral("T"))->SetValue(to);
    }
    // The rewrite into a range on the column must happen for both kinds of bound and for a
    // table-qualified column.
    QVERIFY2(JetSql::Translate(q.SQL().Text()).contains(QLatin1String("EventTable.DateTime >= DAYRANGESTART(")),
             qPrintable(JetSql::Translate(q.SQL().Text())));
    q.Open();
    QStringList got;
    for (q.First(); !q.Eof(); q.Next())
        got << q.Fields(0)->AsString();
    // The rows, in rowid order, must be exactly those of the text comparison.
    QCOMPARE(got, expected);
}

void TestDataAccess::dayRangeUsesTheDateIndex()
{
    Db db;
    db.connection.Open();
    Query q(&db.connection);
    // Only the plan is read, so the values x and y need not be days.
    q.SQL().Add(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM EventTable WHERE "
                               "FORMAT(DateTime, 'yyyy/MM/dd') BETWEEN :F AND :T"));
    q.ParamByName(QStringLiteral("F"))->SetValue(QStringLiteral("x"));
    q.ParamByName(QStringLiteral("T"))->SetValue(QStringLiteral("y"));
    q.Open();
    // The rewritten condition lets the engine search the DateTime index instead of formatting
    // every row.
    QVERIFY2(q.FieldByName(QStringLiteral("detail"))->AsString().contains(QLatin1String("INDEX EventTableDateTime")),
             qPrintable(q.FieldByName(QStringLiteral("detail"))->AsString()));
    // NOT BETWEEN and other patterns are left as written.
    QCOMPARE(JetSql::Translate(QStringLiteral("FORMAT(d, 'yyyy/MM/dd') NOT BETWEEN :a AND :b")),
             QStringLiteral("FORMAT(d, 'yyyy/MM/dd') NOT BETWEEN :a AND :b"));
    // A day-first pattern does not sort in date order, so no range on the column could stand in
    // for it.
    QCOMPARE(JetSql::Translate(QStringLiteral("FORMAT(d, 'dd/MM/yyyy') BETWEEN :a AND :b")),
             QStringLiteral("FORMAT(d, 'dd/MM/yyyy') BETWEEN :a AND :b"));
}

void TestDataAccess::programStatementsGetTheDayRange_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("column");
    // As the record clearing and the report queries write them: blanks before "(" and ",",
    // lower-case and upper-case key words.
    QTest::newRow("clearing delete") << QStringLiteral(
        "delete * from EventTable where  FORMAT (DateTime , 'yyyy/MM/dd') between :FromDate and :ToDate")
                                     << QStringLiteral("DateTime");
    QTest::newRow("report select") << QStringLiteral(
        "SELECT EventTable.DateTime FROM EventTable WHERE  FORMAT (EventTable.DateTime , 'yyyy/MM/dd') "
        "BETWEEN :FromDate AND :ToDate ORDER BY EventTable.DateTime")
                                   << QStringLiteral("EventTable.DateTime");
}

void TestDataAccess::programStatementsGetTheDayRange()
{
    QFETCH(QString, statement);
    QFETCH(QString, column);
    const QString translated = JetSql::Translate(statement);
    // The day range has an inclusive start and an exclusive end, each computed from its parameter,
    // on the column as written, qualified or not.
    QVERIFY2(translated.contains(column + QStringLiteral(" >= DAYRANGESTART(:FromDate) AND ") + column +
                                 QStringLiteral(" < DAYRANGEEND(:ToDate)")),
             qPrintable(translated));
    // The Jet "delete *" form is turned into plain SQL.
    QVERIFY2(!translated.contains(QLatin1String("delete *")), qPrintable(translated));

    Db db(EventsWithDates({"2024-04-30 23:59:59", "2024-05-01 00:00:00", "2024-05-15 12:00:00",
                           "2024-05-31 23:59:59", "2024-06-01 00:00:00"}));
    db.connection.Open();
    // The day pattern with the user's separator, the form the bounds are given in.
    const QString day = QStringLiteral("yyyy") + JetSql::DateSeparator() + QStringLiteral("MM") +
                        JetSql::DateSeparator() + QStringLiteral("dd");
    Query q(&db.connection);
    q.SQL().Add(QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
    q.ParamByName(QStringLiteral("FromDate"))->SetValue(QDate(2024, 5, 1).toString(day));
    q.ParamByName(QStringLiteral("ToDate"))->SetValue(QDate(2024, 5, 31).toString(day));
    q.Open();
    QStringList plan;
    for (q.First(); !q.Eof(); q.Next())
        plan << q.FieldByName(QStringLiteral("detail"))->AsString();
    // The plan rows are joined so the index may appear in any of them.
    QVERIFY2(plan.join(u'|').contains(QLatin1String("INDEX EventTableDateTime")), qPrintable(plan.join(u'|')));

    // The same statement, now run for real.
    q.SQL().SetText(statement);
    q.ParamByName(QStringLiteral("FromDate"))->SetValue(QDate(2024, 5, 1).toString(day));
    q.ParamByName(QStringLiteral("ToDate"))->SetValue(QDate(2024, 5, 31).toString(day));
    // May holds three of the five: from its first second to its last.
    if (statement.startsWith(QLatin1String("delete"))) {
        // Removes 2024-05-01 00:00:00, 2024-05-15 12:00:00 and 2024-05-31 23:59:59; the April and
        // June rows stay.
        QCOMPARE(q.ExecSQL(), 3);
    } else {
        q.Open();
        QCOMPARE(q.RecordCount(), 3);
    }
}

void TestDataAccess::queryReadsLikeABareSelectInEveryDirection()
{
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/w.mdb"));
    DatabaseFixture::Fill(file, 7, 20000);  // far more rows than a query keeps
    const QString sql = QStringLiteral("SELECT rowid AS r, Product, DateTime FROM EventTable ORDER BY DownLoad DESC, rowid");
    // The reference order, read by a plain sqlite3 statement on a connection of its own.
    std::vector<qint64> bare;
    {
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW)
            bare.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(raw);
    }
    Db db(file);
    Query q(&db.connection);
    // A trailing semicolon is accepted.
    q.SQL().Add(sql + u';');
    q.Open();
    Field *r = q.FieldByName(QStringLiteral("r"));
    qint64 i = 0;
    // Forward, each row matches the bare row at the same index, and the number of steps equals the
    // bare count.
    for (q.First(); !q.Eof(); q.Next(), ++i)
        QCOMPARE(r->AsInteger(), bare[size_t(i)]);
    QCOMPARE(i, qint64(bare.size()));
    QCOMPARE(q.RecordCount(), qint64(bare.size()));
    i = qint64(bare.size()) - 1;
    // Backward from Last. Prior on the first row sets Bof, so i ends at -1 and every row is seen
    // once.
    for (q.Last(); !q.Bof(); q.Prior(), --i) {
        QCOMPARE(q.RecNo(), i);
        QCOMPARE(r->AsInteger(), bare[size_t(i)]);
    }
    QCOMPARE(i, qint64(-1));
    // A fixed seed gives the same 200 jumps on every run.
    std::mt19937 random(7);
    for (int jump = 0; jump < 200; ++jump) {
        const qint64 row = qint64(random() % bare.size());
        QVERIFY(q.MoveTo(row));
        QCOMPARE(r->AsInteger(), bare[size_t(row)]);
        // Date fields still parse after a jump.
        QVERIFY(q.FieldByName(QStringLiteral("DateTime"))->AsDateTime().isValid());
    }
    // One past the last row cannot be reached.
    QVERIFY(!q.MoveTo(qint64(bare.size())));
}

void TestDataAccess::stepFailingOnALaterRowClosesTheQuery()
{
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/s.mdb"));
    DatabaseFixture::Fill(file, 1, 5000);
    Db db(file);
    Query q(&db.connection);
    // Counts AfterClose, so a failure must close the query exactly once.
    QSignalSpy closed(&q, &DataSet::AfterClose);
    // Row 3001 overflows when the engine computes it.
    q.SQL().Add(QStringLiteral("select rowid, case when rowid > 3000 then abs(-9223372036854775807 - 1) "
                               "else rowid end as x from EventTable order by rowid"));
    // The open only computes the first rows, which do not overflow.
    q.Open();
    qint64 read = 0;
    try {
        for (q.First(); !q.Eof(); q.Next())
            ++read;
        QFAIL("read past the failing row");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("overflow")), qPrintable(e.Message()));
    }
    // All rows up to rowid 3000 were read before Next met the overflow.
    QCOMPARE(read, 3000);
    QVERIFY(!q.Active());
    // A closed query reports RecNo -1, and Next on it raises.
    QCOMPARE(q.RecNo(), -1);
    QCOMPARE(closed.count(), 1);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Next());
}

void TestDataAccess::everyParameterOfTheStatementNeedsAValue()
{
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/p.mdb"));
    DatabaseFixture::Fill(file, 2, 10);
    Db db(file);
    Query q(&db.connection);
    // Declared before any statement exists, and given a value at once.
    q.DeclareParam(QStringLiteral("DateTime"));
    q.ParamByName(QStringLiteral("DateTime"))->SetValue(QStringLiteral("2000-01-01"));
    // Spelled otherwise in the statement: still the same parameter, and bound.
    q.SQL().Add(QStringLiteral("select count(*) from EventTable where DateTime > :datetime"));
    // All ten batches are dated after 2000-01-01.
    q.Open();
    QCOMPARE(q.Fields(0)->AsInteger(), 10);
    // Text added without emptying first: the new parameter has no value, which raises.
    q.SQL().Add(QStringLiteral("and DownLoad = :Key"));
    // Adding a line closes the query too.
    QVERIFY(!q.Active());
    try {
        q.Open();
        QFAIL("opened with a parameter left without a value");
    } catch (const EDatabaseError &e) {
        // The message names the parameter left without a value, in quotes.
        QVERIFY2(e.Message().contains(QLatin1String("'Key'")), qPrintable(e.Message()));
    }
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.ExecSQL());
    q.ParamByName(QStringLiteral("key"))->SetValue(QVariant());  // NULL given on purpose is a value
    q.Open();
    // DownLoad = NULL is never true, so the count is 0.
    QCOMPARE(q.Fields(0)->AsInteger(), 0);
}

void TestDataAccess::cannotWriteOpensReadOnly_data()
{
    QTest::addColumn<bool>("folderLocked");
    QTest::addColumn<QString>("reason");
    // In the file case the database gets mode 0444. In the folder case the file is writable by
    // everyone but the folder cannot be written, so no journal or shared-memory file can be made
    // beside it.
    QTest::newRow("file read-only") << false << "the file is read-only";
    QTest::newRow("folder cannot be written") << true << "its folder";
}

void TestDataAccess::cannotWriteOpensReadOnly()
{
    QFETCH(bool, folderLocked);
    QFETCH(QString, reason);
    // A folder every user can reach, owned by whoever runs the test.
    QTemporaryDir base(QDir::tempPath() + QStringLiteral("/hv-ro-XXXXXX"));
    QVERIFY(base.isValid());
    // Mode 0755, so the other user can reach the file.
    QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString file = DatabaseFixture::MakeDatabase(base.path() + QStringLiteral("/r.mdb"));
    {
        Db db(file);
        db.AddDownload(QStringLiteral("kept"));  // also turns the journal to WAL, as in use
    }
    const QByteArray before = DatabaseFixture::FileBytes(file);
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(file, folderLocked ? readable | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther
                                             : readable);
    if (folderLocked)
        QFile::setPermissions(base.path(), readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    // A non-zero result names the first step that went wrong: 1 the open raised, 2 not read-only,
    // 3 wrong reason, 4 wrong row, 5 the post went through, 6 wrong message.
    const int failed = AsUnprivilegedUser([&] {
        Db db(file);
        try {
            db.connection.Open();
        } catch (const EDatabaseError &e) {
            qWarning("%s", qPrintable(e.Message()));
            return 1;
        }
        if (!db.connection.ReadOnly())
            return 2;
        if (!db.connection.ReadOnlyReason().contains(reason))
            return 3;
        db.downloads.Open();
        if (db.downloads.RecordCount() != 1 || db.downloads.FieldByName(QStringLiteral("DovraID"))->AsString() != "kept")
            return 4;
        try {
            db.downloads.Append();
            db.downloads.FieldByName(QStringLiteral("DovraID"))->SetValue(QStringLiteral("new"));
            db.downloads.Post();
            return 5;
        } catch (const EDatabaseError &e) {
            if (!e.Message().contains(QLatin1String("read-only")))
                return 6;
        }
        return 0;
    });
    // Gives the owner write back on the folder, so the temporary directory can be removed.
    QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(failed, 0);
    // In both cases nothing reached the file.
    QCOMPARE(DatabaseFixture::FileBytes(file), before);
}

void TestDataAccess::transactionsCommitDurablyOrRollBack()
{
    Db db;
    db.AddDownload(QStringLiteral("before"));
    // Reads the serials in key order through a connection of its own, so it sees only what was
    // committed.
    const auto storedUnits = [&db] {
        sqlite3 *raw = nullptr;
        sqlite3_open(db.file.toUtf8().constData(), &raw);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw, "select group_concat(DovraID) from (select DovraID from DownloadReqTable order by DownLoad)", -1, &st, nullptr);
        sqlite3_step(st);
        const QString units = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return units;
    };
    QSignalSpy resets(&db.downloads, &DataSet::ResetDone);
    db.connection.BeginTransaction();
    QVERIFY(db.connection.InTransaction());
    // Transactions do not nest.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.connection.BeginTransaction());
    db.AddDownload(QStringLiteral("lost"));
    // Inside the transaction, the table shows the new row.
    QCOMPARE(db.downloads.RecordCount(), 2);
    db.connection.RollbackTransaction();
    QVERIFY(!db.connection.InTransaction());
    QCOMPARE(db.downloads.RecordCount(), 1);  // the table forgot the rolled-back row
    // The rollback resets the table so it matches the file again.
    QVERIFY(resets.count() > 0);
    QCOMPARE(db.downloads.FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("before"));
    QCOMPARE(storedUnits(), QStringLiteral("before"));

    db.connection.BeginTransaction();
    db.AddDownload(QStringLiteral("a"));
    db.AddDownload(QStringLiteral("b"));
    {
        Query level(&db.connection);
        level.SQL().Add(QStringLiteral("PRAGMA synchronous"));
        level.Open();
        QCOMPARE(level.Fields(0)->AsInteger(), 2);  // FULL: the commit is synced to disk
    }
    QCOMPARE(storedUnits(), QStringLiteral("before"));  // nothing seen outside before the commit
    db.connection.CommitTransaction();
    QCOMPARE(storedUnits(), QStringLiteral("before,a,b"));
    Query sync(&db.connection);
    sync.SQL().Add(QStringLiteral("PRAGMA synchronous"));
    sync.Open();
    QCOMPARE(sync.Fields(0)->AsInteger(), 1);  // back to NORMAL for the rows that follow
    // A commit with no open transaction raises.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.connection.CommitTransaction());
}

void TestDataAccess::deleteByAnotherStatementResetsTheTable()
{
    Db db;
    for (const char *unit : {"a", "b", "c"})
        db.AddDownload(QString::fromLatin1(unit));
    Table other(&db.connection);
    other.SetTableName(QStringLiteral("DownloadReqTable"));
    // A second table on DownloadReqTable, left on its last row, c.
    other.Open();
    other.Last();
    QSignalSpy resets(&db.downloads, &DataSet::ResetDone);
    QSignalSpy otherResets(&other, &DataSet::ResetDone);
    db.downloads.First();
    db.downloads.Delete();  // through the table itself: the other table on it hears of it
    QCOMPARE(resets.count(), 0);
    QCOMPARE(otherResets.count(), 1);
    // The other table loses a and stays on c.
    QCOMPARE(other.RecordCount(), 2);
    QCOMPARE(other.FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("c"));
    Query q(&db.connection);
    q.SQL().Add(QStringLiteral("delete * from DownloadReqTable where DovraID = 'c'"));
    // A delete through a statement resets both tables.
    QCOMPARE(q.ExecSQL(), 1);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(db.downloads.RecordCount(), 1);
    QCOMPARE(other.RecordCount(), 1);
    // The other table's row c is gone, so it moves to its first row, b.
    QCOMPARE(other.RecNo(), 0);
    QCOMPARE(other.FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("b"));
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("update DownloadReqTable set DovraID = 'z'"));
    // The update reaches the open table without reopening it.
    QCOMPARE(q.ExecSQL(), 1);
    QCOMPARE(db.downloads.FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("z"));
}

void TestDataAccess::numberingColumnMustBeTheRowId_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("opens");
    QTest::newRow("INTEGER PRIMARY KEY AUTOINCREMENT") << "DownLoad INTEGER PRIMARY KEY AUTOINCREMENT" << true;
    QTest::newRow("INTEGER PRIMARY KEY") << "DownLoad INTEGER PRIMARY KEY" << true;
    // Only a column declared exactly INTEGER PRIMARY KEY, without DESC, is an alias of the
    // engine's rowid. INT, LONG or DESC leave it an ordinary column.
    QTest::newRow("INT PRIMARY KEY") << "DownLoad INT PRIMARY KEY" << false;
    QTest::newRow("LONG PRIMARY KEY") << "DownLoad LONG PRIMARY KEY" << false;
    QTest::newRow("no key") << "DownLoad INTEGER" << false;
    QTest::newRow("descending key") << "DownLoad INTEGER PRIMARY KEY DESC" << false;
}

void TestDataAccess::numberingColumnMustBeTheRowId()
{
    QFETCH(QString, key);
    QFETCH(bool, opens);
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/k.mdb"));
    DatabaseFixture::Exec(file, QStringLiteral("DROP TABLE DownloadReqTable"));
    // Rebuilds the download table with this row's key declaration and the usual other columns.
    DatabaseFixture::Exec(file, QStringLiteral("CREATE TABLE DownloadReqTable (%1, DovraID VARCHAR(30), "
                                               "DateTime DATETIME, FromDate DATETIME, ToDate DATETIME)").arg(key));
    Db db(file);
    if (opens) {
        QVERIFY(db.AddDownload(QStringLiteral("a")) > 0);
        return;
    }
    try {
        db.downloads.Open();
        QFAIL("opened a table whose numbering column is no row id");
    } catch (const EDatabaseError &e) {
        // The message names the column and the form it must have.
        QVERIFY2(e.Message().contains(QLatin1String("'DownLoad' is not an INTEGER PRIMARY KEY")), qPrintable(e.Message()));
    }
    QVERIFY(!db.downloads.Active());
}

void TestDataAccess::columnCollationAsDeclared_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("collation");  // "-": none, the column does not exist
    QTest::newRow("declared") << "Units" << "Serial" << "NOCASE";
    QTest::newRow("declared, other case of names") << "units" << "SERIAL" << "NOCASE";
    QTest::newRow("none declared") << "Units" << "Name" << "BINARY";
    QTest::newRow("another sequence") << "Units" << "Note" << "RTRIM";
    QTest::newRow("no such column") << "Units" << "Missing" << "-";
    QTest::newRow("no such table") << "Nowhere" << "Serial" << "-";
}

void TestDataAccess::columnCollationAsDeclared()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, collation);
    Db db;
    db.connection.Open();
    // Three columns: one NOCASE, one with no collation, one RTRIM.
    db.connection.Execute(QStringLiteral("CREATE TABLE Units (Serial TEXT COLLATE NOCASE, Name TEXT, "
                                         "Note TEXT COLLATE RTRIM)"));
    const std::optional<QString> found = db.connection.ColumnCollation(table, column);
    // nullopt, shown as -, when the table or column is missing. Names match regardless of case.
    QCOMPARE(found.value_or(QStringLiteral("-")), collation);
}

void TestDataAccess::createdFileHoldsItsStatementsOrNothing_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("failure");  // empty: made
    QTest::newRow("made") << QStringList{QStringLiteral("CREATE TABLE A (x)"), QStringLiteral("CREATE INDEX AX ON A (x)")}
                          << QString();
    QTest::newRow("a statement fails") << QStringList{QStringLiteral("CREATE TABLE A (x)"), QStringLiteral("CREATE TABLE A (y)")}
                                       << QStringLiteral("Could not create database 'shown.mdb' (CREATE TABLE A): "
                                                         "table A already exists");
}

void TestDataAccess::createdFileHoldsItsStatementsOrNothing()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, failure);
    const QString path = DatabaseFixture::TempDir() + QStringLiteral("/made.mdb");
    // Starts with no file at the path.
    QFile::remove(path);
    try {
        // The third argument is the name the message shows instead of the path.
        Connection::CreateFile(path, statements, QStringLiteral("shown.mdb"));
        QVERIFY2(failure.isEmpty(), "made a file whose statement failed");
    } catch (const EDatabaseError &e) {
        // The message gives the shown name, the head of the failing statement and the engine's
        // reason. Nothing is left at the path.
        QCOMPARE(e.Message(), failure);
        QVERIFY(!QFileInfo::exists(path));
        return;
    }
    Connection made;
    made.SetConnectionString(ConnectionStringFor(path));
    made.Open();
    QStringList tables;
    made.GetTableNames(tables);
    // Only table A; the index is not a table.
    QCOMPARE(tables, QStringList{QStringLiteral("A")});
}

void TestDataAccess::tablesWithManyColumnsPost()
{
    Db db;
    db.connection.Open();
    QStringList columns;
    for (int i = 0; i < 70; ++i)
        columns << QStringLiteral("c%1 INTEGER").arg(i);
    // Seventy integer columns, c0 to c69.
    db.connection.Execute(QStringLiteral("CREATE TABLE Wide (%1)").arg(columns.join(u',')));
    Table wide(&db.connection);
    wide.SetTableName(QStringLiteral("Wide"));
    wide.Open();
    QCOMPARE(wide.FieldCount(), 70);
    // Three new rows, each setting one column: c69 = 1069, then c3 = 1003, then c69 = 1069 again.
    // All other columns stay null.
    for (int pick : {69, 3, 69}) {
        wide.Append();
        wide.Fields(pick)->SetValue(pick + 1000);
        wide.Post();
    }
    wide.First();
    // Edits the first row, adding c68 = 5 next to its c69.
    wide.Edit();
    wide.Fields(68)->SetValue(5);
    wide.Post();
    Query q(&db.connection);
    q.SQL().Add(QStringLiteral("select group_concat(coalesce(c3, '-') || ',' || coalesce(c68, '-') || ',' || "
                               "coalesce(c69, '-'), ';') from Wide"));
    q.Open();
    // Each row shows c3, c68 and c69 with - for null, and rows are joined by ';': the edited first
    // row, then the c3 row, then the third row.
    QCOMPARE(q.Fields(0)->AsString(), QStringLiteral("-,5,1069;1003,-,-;-,-,1069"));
}

void TestDataAccess::noReadOutlastsTheAction_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<qint64>>("reads");  // rows read in the action, in order (-1: Last)
    const QString sorted = QStringLiteral("SELECT rowid AS r, * FROM EventTable ORDER BY DownLoad DESC, rowid");
    QTest::newRow("opened only") << sorted << QList<qint64>{};
    QTest::newRow("a screen of rows") << sorted << QList<qint64>{0, 1, 2, 30};
    QTest::newRow("far past the window") << sorted << QList<qint64>{7000};
    QTest::newRow("back behind the window") << sorted << QList<qint64>{9000, 10};
    QTest::newRow("to the end") << sorted << QList<qint64>{-1};
    QTest::newRow("with a parameter") << QStringLiteral("SELECT rowid AS r FROM EventTable WHERE DownLoad = :D")
                                      << QList<qint64>{3, 500};
    QTest::newRow("not a plain select") << QStringLiteral("PRAGMA table_info(EventTable)") << QList<qint64>{1, 3};
}

void TestDataAccess::noReadOutlastsTheAction()
{
    QFETCH(QString, sql);
    QFETCH(QList<qint64>, reads);
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/r.mdb"));
    DatabaseFixture::Fill(file, 4, 12000);
    QString bareSql = sql;
    // The bare reference runs with the value 2 written in place of :D.
    bareSql.replace(QLatin1String(":D"), QLatin1String("2"));
    const std::vector<qint64> bare = BareRowIds(file, bareSql);
    Db db(file);
    Query q(&db.connection);
    q.SQL().Add(sql);
    if (q.FindParam(QStringLiteral("D")))
        q.ParamByName(QStringLiteral("D"))->SetValue(2);
    // Opened before the query, so the later checks meet our connection as the action leaves it.
    OutsideConnection outside(file);

    q.Open();
    for (const qint64 row : reads) {
        if (row < 0)
            q.Last();
        else
            QVERIFY(q.MoveTo(row));
        // Each read must match the bare order at the current RecNo.
        QCOMPARE(q.Fields(0)->AsInteger(), bare[size_t(q.RecNo())]);
    }
    // The action is over when control is back in the event loop.
    QCoreApplication::processEvents();
    // No read of ours is left open. Another program can write, and a TRUNCATE checkpoint is not
    // held back (busy 0).
    QVERIFY(!db.connection.ReadOpen());
    QVERIFY(outside.Exec("INSERT INTO EquipmentTable (SerialNumber) VALUES ('outside')"));
    QCOMPARE(outside.ReadAndCheckpoint(), qint64(0));

    // The next action reads on from where it was, and writes.
    const qint64 at = q.RecNo();
    // The next action reads up to 3000 more rows from where the first one stopped, in the same
    // order.
    for (qint64 row = at; row < std::min<qint64>(at + 3000, qint64(bare.size())); ++row) {
        QVERIFY(q.MoveTo(row));
        QCOMPARE(q.Fields(0)->AsInteger(), bare[size_t(row)]);
    }
    // Stepping past the end still fails after the pause.
    QVERIFY(!q.MoveTo(qint64(bare.size())));
    QVERIFY(db.AddDownload(QStringLiteral("after")) > 0);
    QCoreApplication::processEvents();
    // Neither the read nor the write holds the file once the event loop has run again.
    QCOMPARE(outside.ReadAndCheckpoint(), qint64(0));
}

void TestDataAccess::writesAfterAnOutsideCommitMidRead_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("table post") << "post";
    QTest::newRow("table delete") << "delete";
    QTest::newRow("statement") << "exec";
    QTest::newRow("transaction") << "transaction";
}

// Inside one action a query may be part-way through its rows when another program commits: a
// write of ours then still goes through, on the newest state of the file.
void TestDataAccess::writesAfterAnOutsideCommitMidRead()
{
    QFETCH(QString, write);
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/w.mdb"));
    DatabaseFixture::Fill(file, 3, 5000);
    const QString sql = QStringLiteral("SELECT rowid AS r FROM EventTable ORDER BY rowid DESC");
    const std::vector<qint64> bare = BareRowIds(file, sql);
    Db db(file);
    db.AddDownload(QStringLiteral("first"));
    Query q(&db.connection);
    q.SQL().Add(sql);
    q.Open();
    // The query is part-way through its rows, still inside one action, so our read is open.
    QVERIFY(q.MoveTo(100));
    QVERIFY(db.connection.ReadOpen());
    OutsideConnection outside(file);
    // Another program commits while our read is on an older state of the file.
    QVERIFY(outside.Exec("INSERT INTO EquipmentTable (SerialNumber) VALUES ('outside')"));

    if (write == QLatin1String("post")) {
        db.downloads.Append();
        db.downloads.FieldByName(QStringLiteral("DovraID"))->SetValue(QStringLiteral("second"));
        db.downloads.Post();
    } else if (write == QLatin1String("delete")) {
        db.downloads.First();
        db.downloads.Delete();
    } else if (write == QLatin1String("exec")) {
        // The update sees the outside row, so exactly one row changes.
        QCOMPARE(db.connection.Execute(QStringLiteral("UPDATE EquipmentTable SET Description = 'seen'")), qint64(1));
    } else {
        db.connection.BeginTransaction();
        db.connection.Execute(QStringLiteral("INSERT INTO EquipmentTable (SerialNumber) VALUES ('ours')"));
        db.connection.CommitTransaction();
    }
    // The outside connection sees our write as committed. There are two equipment rows only when
    // the transaction added one.
    QCOMPARE(outside.Value("select count(*) from EquipmentTable"), write == QLatin1String("transaction") ? 2 : 1);
    // The query goes on from row 100 with the same rows as the bare read, since the outside commit
    // touched only EquipmentTable.
    for (qint64 row = 100; row < 3000; ++row) {
        QVERIFY(q.MoveTo(row));
        QCOMPARE(q.Fields(0)->AsInteger(), bare[size_t(row)]);
    }
}

void TestDataAccess::staleReadOfOursIsNotCalledAnotherProgramsLock()
{
    Db db;
    db.AddDownload(QStringLiteral("a"));
    db.AddDownload(QStringLiteral("b"));
    // A statement of no data set, left part-way: nothing can end its read but its owner.
    SqlStatement reading(db.connection.Handle(), QStringLiteral("SELECT DovraID FROM DownloadReqTable"));
    // One step opens a read on the current state and leaves it open.
    QVERIFY(reading.Step());
    OutsideConnection outside(db.file);
    QVERIFY(outside.Exec("INSERT INTO EquipmentTable (SerialNumber) VALUES ('outside')"));
    try {
        db.connection.Execute(QStringLiteral("INSERT INTO EquipmentTable (SerialNumber) VALUES ('ours')"));
        QFAIL("a write on a stale snapshot went through");
    } catch (const EEngineError &e) {
        // SQLITE_BUSY_SNAPSHOT means a write on a read state that another connection has since
        // moved past. The message must not blame another program.
        QCOMPARE(e.Code(), SQLITE_BUSY_SNAPSHOT);
        QVERIFY2(!e.Message().contains(QLatin1String("another program")), qPrintable(e.Message()));
    }
    // Resetting the statement ends the read, and the write then goes through.
    reading.Reset();
    db.connection.Execute(QStringLiteral("INSERT INTO EquipmentTable (SerialNumber) VALUES ('ours')"));
    QCOMPARE(outside.Value("select count(*) from EquipmentTable"), qint64(2));
}

void TestDataAccess::readOnlySessionLeavesTheDatabaseWritable_data()
{
    QTest::addColumn<bool>("journalOurs");
    QTest::newRow("journal files left by our read-only session") << true;
    QTest::newRow("shared-memory file of another user") << false;
}

void TestDataAccess::readOnlySessionLeavesTheDatabaseWritable()
{
    QFETCH(bool, journalOurs);
    // Making a file the other user does not own needs a run as root.
    if (!journalOurs && geteuid() != 0)
        QSKIP("a file of another user needs a run as root");
    // A folder the unprivileged user owns, as an operator's database folder is.
    QTemporaryDir base(QDir::tempPath() + QStringLiteral("/hv-shm-XXXXXX"));
    QVERIFY(base.isValid());
    const QString file = base.path() + QStringLiteral("/HVLLoggerDB.mdb");
    DatabaseFixture::MakeDatabase(file);
    if (geteuid() == 0) {
        // Hands the folder and the file to the other user, so the child process owns them.
        QVERIFY(chown(qPrintable(base.path()), 65534, 65534) == 0);
        QVERIFY(chown(qPrintable(file), 65534, 65534) == 0);
    }
    if (!journalOurs) {
        // The test process makes a read-only shared-memory file; in this case it runs as root, so
        // the child does not own that file.
        QFile shm(file + QStringLiteral("-shm"));
        QVERIFY(shm.open(QIODevice::WriteOnly));
        shm.close();
        QFile::setPermissions(shm.fileName(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    const int failed = AsUnprivilegedUser([&] {
        // Mode 0644, put back on the database before the writable open.
        const QFile::Permissions writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (journalOurs) {
            {
                Db db(file);
                db.AddDownload(QStringLiteral("kept"));
            }
            // Mode 0444 on the database for the read-only session.
            QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            Db db(file);
            db.connection.Open();
            if (!db.connection.ReadOnly())
                return 1;
            db.downloads.Open();
            if (db.downloads.RecordCount() != 1)
                return 2;
            db.connection.Close();
            // The session left its shared-memory file behind, read-only like the database.
            const QFileInfo shm(file + QStringLiteral("-shm"));
            if (!shm.exists() || shm.isWritable())
                return 3;
        }
        // From here both cases open the database writable again.
        QFile::setPermissions(file, writable);
        Db db(file);
        try {
            db.connection.Open();
        } catch (const EDatabaseError &e) {
            qWarning("%s", qPrintable(e.Message()));
            return 4;
        }
        if (!journalOurs) {
            // Nothing of ours can make it writable: the start names it.
            const QString shm = file + QStringLiteral("-shm");
            // The open must fall back to read-only and name the shared-memory file, in quotes, in
            // its reason.
            if (!db.connection.ReadOnly() || !db.connection.ReadOnlyReason().contains(QStringLiteral("'%1'").arg(shm)))
                return 5;
            return 0;
        }
        // The files our read-only session left behind must not stop a writable open.
        if (db.connection.ReadOnly()) {
            qWarning("%s", qPrintable(db.connection.ReadOnlyReason()));
            return 6;
        }
        try {
            // A post and a committed transaction must both succeed.
            db.AddDownload(QStringLiteral("written"));
            db.connection.BeginTransaction();
            db.connection.Execute(QStringLiteral("INSERT INTO EquipmentTable (SerialNumber) VALUES ('u')"));
            db.connection.CommitTransaction();
        } catch (const EDatabaseError &e) {
            qWarning("%s", qPrintable(e.Message()));
            return 7;
        }
        // kept plus written.
        return db.downloads.RecordCount() == 2 ? 0 : 8;
    });
    QCOMPARE(failed, 0);
}

// Provides the application object whose event loop processEvents runs.
QTEST_MAIN(TestDataAccess)
#include "tst_dataaccess.moc"
