// The build step that puts the empty database beside the program: it makes the file only where
// none exists, and never touches an existing one (the operator's records live there).
#include "support/DatabaseFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>
#include <sqlite3.h>

namespace {

// Runs the build's own maker on path, as the build does.
int RunMaker(const QString &path)
{
    QProcess maker;
    maker.start(qEnvironmentVariable("HV_BUILD_DIR") + QStringLiteral("/tools/hv_make_empty_db"), {path});
    // A timeout after 60 seconds or a crash reads as -1, which no check accepts; otherwise the
    // maker's own exit code is returned.
    if (!maker.waitForFinished(60000) || maker.exitStatus() != QProcess::NormalExit)
        return -1;
    return maker.exitCode();
}

QString Scalar(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // Opened read-only, so the checks cannot change a file whose bytes and time are compared.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QString value;
    // Only the first column of the first row is read; with no row the result stays an empty
    // QString.
    if (sqlite3_step(st) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

}  // namespace

class TestEmptyDatabase : public QObject {
    Q_OBJECT
private slots:
    void makesTheFileWhereNoneExists();
    void leavesAnExistingFileAlone_data();
    void leavesAnExistingFileAlone();
};

void TestEmptyDatabase::makesTheFileWhereNoneExists()
{
    const QString path = DatabaseFixture::TempDir() + QStringLiteral("/HVLLoggerDB.mdb");
    QCOMPARE(RunMaker(path), 0);
    // Every name in sqlite_master, sorted: three tables, five indexes, and sqlite_sequence, which
    // SQLite keeps for AUTOINCREMENT keys.
    QCOMPARE(Scalar(path, "select group_concat(name, ',') from (select name from sqlite_master order by name)"),
             QStringLiteral("DownloadReqTable,DownloadReqTableDovraID,EquipmentTable,EquipmentTableSerialNumberDescription,"
                            "EventTable,EventTableDateTime,EventTableDownLoad,EventTableDownLoadDateTime,sqlite_sequence"));
    QCOMPARE(Scalar(path, "select count(*) from EventTable"), QStringLiteral("0"));
    // No file named as the path plus ".making" remains once the maker has finished.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".making")));
}

void TestEmptyDatabase::leavesAnExistingFileAlone_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("the operator's database with a row") << true;
    // A file that is not a database is kept too, so the file's existence alone decides.
    QTest::newRow("a file that is no database") << false;
}

void TestEmptyDatabase::leavesAnExistingFileAlone()
{
    QFETCH(bool, database);
    const QString path = DatabaseFixture::TempDir() + QStringLiteral("/HVLLoggerDB.mdb");
    if (database) {
        DatabaseFixture::MakeDatabase(path);
        DatabaseFixture::Fill(path, 1, 1);
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("notes, not a database");
    }
    const QByteArray before = DatabaseFixture::FileBytes(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    // The pause lets a rewrite show up as a later modification time.
    QTest::qWait(20);
    // Twice, as a rebuild after a change runs the step again.
    QCOMPARE(RunMaker(path), 0);
    QCOMPARE(RunMaker(path), 0);
    QCOMPARE(DatabaseFixture::FileBytes(path), before);
    // Both the bytes and the modification time must match, so even a rewrite with identical
    // content fails.
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    if (database)
        QCOMPARE(Scalar(path, "select count(*) from EventTable"), QStringLiteral("1"));
}

QTEST_MAIN(TestEmptyDatabase)
#include "tst_emptydatabase.moc"
