// The data module: opening the database the settings name, its failure steps, the activations,
// the download-row appends and the event-word decoding.
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "store/dataaccess/JetSql.h"
#include "support/DatabaseFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <unistd.h>

namespace JetSql = DataAccess::JetSql;
using DataAccess::DataSet;
using DataAccess::Query;
using DataAccess::Table;

namespace {
// Every test that calls Settings points Info at this one key, so the folder and file name written
// there are what DataModuleCreate reads back.
const QString kKey = QStringLiteral("Software\\HalverinTest\\DataModule");

// Writes the folder and the file name separately; the data module joins them with "/", so folder
// "D" and name "x.mdb" become "D/x.mdb", as the missing-file dialog text shows.
void Settings(const QString &folder, const QString &name)
{
    Info->RegPath = kKey;
    Info->SetVariable(ivDATABASEPATH, folder);
    Info->SetVariable(ivDATABASENAME, name);
}

// True when any of the three tables the module opens at creation is active; failed or reset opens
// are checked against it, so a half-finished open is caught.
bool AnyOpen(TdmDataBase &dm)
{
    return dm.L3HalvernEventTbl->Active() || dm.L3EquipmentTbl->Active() || dm.L3DownLoadTbl->Active();
}
}

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void eventWordDecoding_data();
    void eventWordDecoding();
    void createOpensTheNamedDatabase();
    void missingFileShowsTheDialog_data();
    void missingFileShowsTheDialog();
    void unopenableFileRaisesAndOpensNothing();
    void missingColumnStopsAtItsStep_data();
    void missingColumnStopsAtItsStep();
    void connectionStringIsTheJetOne();
    void downloadAppendOpensAClosedTable();
    void downloadAppendVariantsWriteTheirUnit();
    void unfilledBatchWritersWriteNothing();
    void storingBatchRowsRepaintsTheGridOncePerRow();
    void reopeningClosesEverythingAndActivationsReopen();
    void openAddsTheMissingDateIndex_data();
    void openAddsTheMissingDateIndex();
    void readOnlyDatabaseIsReportedAndBrowsed();
};

void TestDataModule::eventWordDecoding_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("state");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("number");
    // The expected values fit state = bit 15, type = bits 14-11 and number = the low byte: 0x9008
    // differs from 0x1008 only in bit 15, 0xFFFF gives true, 15 and 255, and 0x1108 and 0x17FF
    // show that bits 10-8 reach neither type nor number.
    QTest::newRow("0x1008") << 0x1008 << false << 2 << 8;
    QTest::newRow("0x9008 state flag") << 0x9008 << true << 2 << 8;
    QTest::newRow("0x1108 bits 10-8 lost") << 0x1108 << false << 2 << 8;
    QTest::newRow("0x17FF") << 0x17FF << false << 2 << 255;
    QTest::newRow("0xFFFF") << 0xFFFF << true << 15 << 255;
    QTest::newRow("0") << 0 << false << 0 << 0;
}

void TestDataModule::eventWordDecoding()
{
    QFETCH(int, word);
    QFETCH(bool, state);
    QFETCH(int, type);
    QFETCH(int, number);
    // Decoding is checked on a module that was never created and has no database behind it; the
    // results land in SetState and the global LogEventRec.
    TdmDataBase dm;
    // Preset to the opposite of the expected flag, so the comparison fails if the decoder leaves
    // SetState untouched.
    dm.SetState = !state;
    dm.GetLogEventVar(std::uint16_t(word));
    QCOMPARE(dm.SetState, state);
    QCOMPARE(int(LogEventRec.EventType), type);
    QCOMPARE(int(LogEventRec.EventNo), number);

    // Cleared before the second path, so GetLogEvent, which takes its word from LogEventIn, cannot
    // pass on fields left by GetLogEventVar.
    LogEventRec = LogEventRec_t{};
    dm.SetState = !state;
    LogEventIn.EventWord = std::uint16_t(word);
    dm.GetLogEvent();
    QCOMPARE(dm.SetState, state);
    QCOMPARE(int(LogEventRec.EventType), type);
    QCOMPARE(int(LogEventRec.EventNo), number);
}

void TestDataModule::createOpensTheNamedDatabase()
{
    const QString dir = DatabaseFixture::TempDir();
    DatabaseFixture::MakeDatabase(dir + QStringLiteral("/HVLLoggerDB.mdb"));
    // Fill with 2 and 5 gives two download rows and five event rows;
    // unfilledBatchWritersWriteNothing reads the same call back as "5/2".
    DatabaseFixture::Fill(dir + QStringLiteral("/HVLLoggerDB.mdb"), 2, 5);
    Settings(dir + QStringLiteral("/"), QStringLiteral("HVLLoggerDB.mdb"));  // trailing separator doubles
    ScriptedResponder dialogs;
    TdmDataBase dm;
    dm.DataModuleCreate(&dm);
    // An existing file opens with no dialog at all; only the missing-file path shows one.
    QVERIFY(dialogs.Records().isEmpty());
    QVERIFY(dm.L3ADOConnection->Connected());
    QVERIFY(dm.L3HalvernEventTbl->Active() && dm.L3EquipmentTbl->Active() && dm.L3DownLoadTbl->Active());
    // After a full open the event source is bound to L3HalvernEventTbl; a failed open leaves it on
    // L3EventTbl.
    QCOMPARE(dm.EventDS->GetDataSet(), dm.L3HalvernEventTbl);
    QCOMPARE(dm.DownLoadDS->GetDataSet(), dm.L3DownLoadTbl);
    QVERIFY(dm.EventDS->Enabled() && dm.DownLoadDS->Enabled());
    QCOMPARE(dm.L3HalvernEventTbl->RecordCount(), 5);
    // Creation opens the three tables and leaves every query closed; they are filled and opened
    // later.
    for (Query *q : {dm.L3EventQuery, dm.L3DownLoadEventQuery, dm.L3EquipmentQuery, dm.TablesQuery})
        QVERIFY(!q->Active());
    // The dataset's user name differs from its member name, and this pins that text.
    QCOMPARE(dm.EventQueryDateDataSet->UserName, QStringLiteral("EventQueryDataSet"));
    // Thirteen datasets hang off the one connection; adding or removing one in the module changes
    // this count.
    QCOMPARE(dm.L3ADOConnection->DataSetCount(), 13);
}

void TestDataModule::missingFileShowsTheDialog_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no such file") << "Missing.mdb";
    // With an empty name the joined path ends in "/" and names the existing folder, which still
    // counts as a missing database file.
    QTest::newRow("empty name names the folder") << "";
}

void TestDataModule::missingFileShowsTheDialog()
{
    QFETCH(QString, name);
    const QString dir = DatabaseFixture::TempDir();
    Settings(dir, name);
    ScriptedResponder dialogs;
    TdmDataBase dm;
    dm.DataModuleCreate(&dm);
    QCOMPARE(dialogs.Records().size(), 1);
    const DialogRecord &r = dialogs.Records().first();
    QCOMPARE(r.text, QStringLiteral("Database Filename doesn't exist :- ") + dir + QStringLiteral("/") + name);
    QCOMPARE(r.type, MsgDlgType::Error);
    QCOMPARE(r.buttons, MsgDlgButtons(mbOK));
    // After the dialog nothing is connected or open, and the event source stays on L3EventTbl.
    QVERIFY(!dm.L3ADOConnection->Connected());
    QCOMPARE(dm.EventDS->GetDataSet(), dm.L3EventTbl);
    QVERIFY(!AnyOpen(dm));
}

void TestDataModule::unopenableFileRaisesAndOpensNothing()
{
    const QString dir = DatabaseFixture::TempDir();
    // The file exists but is not a database, so it passes the existence check and the open fails
    // in the engine instead.
    const QByteArray junk("Standard Jet DB, or so it says");
    {
        QFile f(dir + QStringLiteral("/HVLLoggerDB.mdb"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    Settings(dir, QStringLiteral("HVLLoggerDB.mdb"));
    ScriptedResponder dialogs;
    TdmDataBase dm;
    // The engine error reaches the caller as EDatabaseError instead of a dialog, unlike the
    // missing-file case.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.DataModuleCreate(&dm));
    QVERIFY(dialogs.Records().isEmpty());
    QVERIFY(!dm.L3ADOConnection->Connected());
    QVERIFY(!AnyOpen(dm));
    // The failed open leaves the file's bytes exactly as written; nothing repairs or replaces it.
    QCOMPARE(DatabaseFixture::FileBytes(dir + QStringLiteral("/HVLLoggerDB.mdb")), junk);
}

void TestDataModule::missingColumnStopsAtItsStep_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("eventOpen");
    QTest::addColumn<bool>("equipmentOpen");
    // The rows show the order of the open: the event table opens before the equipment table, and
    // that before the download table, and a failure leaves the earlier tables open, so each row
    // says which tables are expected to be still active.
    QTest::newRow("step 4: batch table without TotalWeight")
        << "ALTER TABLE EventTable DROP COLUMN TotalWeight" << "TotalWeight" << false << false;
    QTest::newRow("step 6: no unit register") << "DROP TABLE EquipmentTable" << "EquipmentTable" << true << false;
    // SQLite refuses to drop a column that an index uses, so the DovraID index goes first.
    QTest::newRow("step 7: download table without DovraID")
        << "DROP INDEX DownloadReqTableDovraID; ALTER TABLE DownloadReqTable DROP COLUMN DovraID" << "DovraID" << true
        << true;
}

void TestDataModule::missingColumnStopsAtItsStep()
{
    QFETCH(QString, damage);
    QFETCH(QString, named);
    QFETCH(bool, eventOpen);
    QFETCH(bool, equipmentOpen);
    const QString dir = DatabaseFixture::TempDir();
    const QString file = DatabaseFixture::MakeDatabase(dir + QStringLiteral("/db.mdb"));
    DatabaseFixture::Exec(file, damage);
    Settings(dir, QStringLiteral("db.mdb"));
    TdmDataBase dm;
    try {
        dm.DataModuleCreate(&dm);
        // Reaching here means the damage went unnoticed and the open succeeded.
        QFAIL("opened a damaged database");
    } catch (const EDatabaseError &e) {
        // The message must name the missing column or table; when it does not, the full message is
        // shown.
        QVERIFY2(e.Message().contains(named), qPrintable(e.Message()));
    }
    QCOMPARE(dm.L3HalvernEventTbl->Active(), eventOpen);
    QCOMPARE(dm.L3EquipmentTbl->Active(), equipmentOpen);
    QVERIFY(!dm.L3DownLoadTbl->Active());
    // The event source moves to L3HalvernEventTbl only once that table has opened.
    QCOMPARE(dm.EventDS->GetDataSet(), eventOpen ? dm.L3HalvernEventTbl : dm.L3EventTbl);
}

void TestDataModule::connectionStringIsTheJetOne()
{
    const QString expected = QStringLiteral(
        "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;;Data Source=/d/x.mdb;Mode=Share Deny None;"
        "Extended Properties=\"\";Jet OLEDB:System database=\"\";Jet OLEDB:Registry Path=\"\";"
        "Jet OLEDB:Database Password=\"\";Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;"
        "Jet OLEDB:Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;"
        "Jet OLEDB:New Database Password=\"\";Jet OLEDB:Create System Database=False;"
        "Jet OLEDB:Encrypt Database=True;Jet OLEDB:Don't Copy Locale on Compact=False;"
        "Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False");
    // The string is built from the path alone, with no connection; the path fills Data Source and
    // the rest is fixed.
    QCOMPARE(TdmDataBase::ConnectionStringFor(QStringLiteral("/d/x.mdb")), expected);
    TdmDataBase dm;
    // Opening the path fails, yet afterwards the connection holds the full string, so the string
    // is stored before the connect attempt and is kept when that attempt fails.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.OpenDBConnection(QStringLiteral("/d/x.mdb")));
    QCOMPARE(dm.L3ADOConnection->ConnectionString(), expected);
    QVERIFY(!dm.L3ADOConnection->Connected());
}

void TestDataModule::downloadAppendOpensAClosedTable()
{
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/d.mdb"));
    TdmDataBase dm;
    dm.OpenDBConnection(file);
    // Opening the connection alone leaves the download table closed; the append below has to open
    // it.
    QVERIFY(!dm.L3DownLoadTbl->Active());
    const QDateTime now(QDate(2024, 2, 29), QTime(13, 14, 15));
    // Fixing the clock makes the stored DateTime predictable.
    Clock::Fix(now);
    dm.DownloadTableUpdateFileSerialNum(QStringLiteral("0042"));
    QVERIFY(dm.L3DownLoadTbl->Active());
    const qint64 first = dm.L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger();
    QCOMPARE(dm.L3DownLoadTbl->FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("0042"));
    // Read back by its wall-clock fields.
    QCOMPARE(dm.L3DownLoadTbl->FieldByName(QStringLiteral("DateTime"))->AsDateTime(), JetSql::WallClock(now));
    // This variant leaves FromDate null.
    QVERIFY(dm.L3DownLoadTbl->FieldByName(QStringLiteral("FromDate"))->IsNull());
    dm.DownloadTableUpdateFileSerialNum(QStringLiteral("0043"));
    const qint64 second = dm.L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger();
    // Each append gets a new DownLoad key above the last one.
    QVERIFY(second > first);
    QCOMPARE(dm.L3DownLoadTbl->FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("0043"));
    QCOMPARE(dm.L3DownLoadTbl->RecordCount(), 2);
    // The clock is released before the refused append, which checks no times.
    Clock::Release();
    // A unit text the column cannot hold is refused, not cut, and does not block the next file.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.DownloadTableUpdateFileSerialNum(QString(31, u'7')));
    // After the refusal the table is back in browse state with the same two rows, so no half-made
    // row is left pending.
    QCOMPARE(dm.L3DownLoadTbl->GetState(), DataSet::dsBrowse);
    QCOMPARE(dm.L3DownLoadTbl->RecordCount(), 2);
    // A normal unit text right after the refused one still appends, with a key above the second,
    // making three rows.
    dm.DownloadTableUpdateFileSerialNum(QStringLiteral("0044"));
    QVERIFY(dm.L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger() > second);
    QCOMPARE(dm.L3DownLoadTbl->FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("0044"));
    QCOMPARE(dm.L3DownLoadTbl->RecordCount(), 3);
}

void TestDataModule::downloadAppendVariantsWriteTheirUnit()
{
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/u.mdb"));
    TdmDataBase dm;
    // The USB variant takes its unit text from this callback, so it is set before any append.
    dm.ActiveDovraRecordText = [] { return QStringLiteral("HID-7"); };
    dm.OpenDBConnection(file);
    dm.DownloadTableUpdateUSB();
    QCOMPARE(dm.L3DownLoadTbl->FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("HID-7"));
    dm.DownloadTableUpdateFile();
    QCOMPARE(dm.L3DownLoadTbl->FieldByName(QStringLiteral("DovraID"))->AsString(), QStringLiteral("From File"));
    // No connection: the error reaches the caller.
    TdmDataBase closed;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, closed.DownloadTableUpdateFile());
}

// The four batch-row writers that were never filled in: each says that it wrote nothing, and
// none writes a row or moves a table.
void TestDataModule::unfilledBatchWritersWriteNothing()
{
    const QString dir = DatabaseFixture::TempDir();
    DatabaseFixture::MakeDatabase(dir + QStringLiteral("/HVLLoggerDB.mdb"));
    DatabaseFixture::Fill(dir + QStringLiteral("/HVLLoggerDB.mdb"), 2, 5);
    Settings(dir, QStringLiteral("HVLLoggerDB.mdb"));
    TdmDataBase dm;
    dm.DataModuleCreate(&dm);
    // Placed on the first download row so the check at the end can prove the writers did not move
    // it; RecNo counts from zero.
    dm.L3DownLoadTbl->First();
    // Counts rows through a fresh query on the connection instead of the open tables, and joins
    // the two counts with SQLite's || operator, so 5 event rows and 2 download rows read "5/2".
    const auto storedRows = [&dm] {
        Query q(dm.L3ADOConnection);
        q.SQL().Add(QStringLiteral(
            "select (select count(*) from EventTable) || '/' || (select count(*) from DownloadReqTable)"));
        q.Open();
        return q.Fields(0)->AsString();
    };
    QCOMPARE(storedRows(), QStringLiteral("5/2"));
    // Each writer returns false, its answer for having written nothing.
    QVERIFY(!dm.EventTableUpdate());
    QVERIFY(!dm.EventTableUpdateUSB());
    QVERIFY(!dm.EventTableUpdateUSB_Test());
    QVERIFY(!dm.EventTableUpdateUSB_Halvrin());
    QCOMPARE(storedRows(), QStringLiteral("5/2"));
    QCOMPARE(dm.L3HalvernEventTbl->RecordCount(), 5);
    // Both tables remain in browse state, so no writer left an append or edit pending.
    QCOMPARE(dm.L3HalvernEventTbl->GetState(), DataSet::dsBrowse);
    QCOMPARE(dm.L3DownLoadTbl->RecNo(), 0);
    QCOMPARE(dm.L3DownLoadTbl->GetState(), DataSet::dsBrowse);
}

void TestDataModule::storingBatchRowsRepaintsTheGridOncePerRow()
{
    const QString dir = DatabaseFixture::TempDir();
    DatabaseFixture::MakeDatabase(dir + QStringLiteral("/HVLLoggerDB.mdb"));
    Settings(dir, QStringLiteral("HVLLoggerDB.mdb"));
    TdmDataBase dm;
    dm.DataModuleCreate(&dm);
    // The spy is attached after creation, so opening the tables adds nothing to the count.
    QSignalSpy repaints(&dm, &TdmDataBase::EventGridRepaintRequested);
    // A download row is appended first, and its DownLoad key is what each event row carries.
    dm.DownloadTableUpdateFileSerialNum(QStringLiteral("12"));
    const qint64 key = dm.L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger();
    Table *t = dm.L3HalvernEventTbl;
    for (int i = 0; i < 3; ++i) {
        t->Append();
        t->FieldByName(QStringLiteral("DownLoad"))->SetValue(key);
        t->FieldByName(QStringLiteral("Product"))->SetValue(QStringLiteral("SAND"));
        t->FieldByName(QStringLiteral("TotalWeight"))->SetValue(12.34);
        t->Post();
    }
    // Three posts give exactly three repaint signals, one per row and none for the download append
    // above.
    QCOMPARE(repaints.count(), 3);
    QCOMPARE(t->RecordCount(), 3);
    // The current row reads the posted weight back unchanged as a double.
    QCOMPARE(t->FieldByName(QStringLiteral("TotalWeight"))->AsFloat(), 12.34);
}

void TestDataModule::reopeningClosesEverythingAndActivationsReopen()
{
    const QString dir = DatabaseFixture::TempDir();
    DatabaseFixture::MakeDatabase(dir + QStringLiteral("/HVLLoggerDB.mdb"));
    // Four downloads and eight events, so a table that still showed the old file after the reopen
    // would not be empty.
    DatabaseFixture::Fill(dir + QStringLiteral("/HVLLoggerDB.mdb"), 4, 8);
    const QString other = DatabaseFixture::MakeDatabase(dir + QStringLiteral("/Other.mdb"));
    Settings(dir, QStringLiteral("HVLLoggerDB.mdb"));
    TdmDataBase dm;
    dm.DataModuleCreate(&dm);
    // An open query is included so the reopen can be seen to close queries as well as tables.
    dm.L3EventQuery->SQL().Add(QStringLiteral("select * from EventTable"));
    dm.L3EventQuery->Open();
    dm.L3DownLoadTbl->First();
    // Moves to the second row, RecNo 1.
    dm.L3DownLoadTbl->Next();
    dm.ActivateDataSourceDownLoadTable();  // already open: stays where it is
    dm.ActivateDataSourceDownLoadTable();
    // Activating an open table neither reopens nor rewinds it, and a repeated call does neither
    // either.
    QCOMPARE(dm.L3DownLoadTbl->RecNo(), 1);

    // Opening another file while connected closes every table and query before switching.
    dm.OpenDBConnection(other);
    QVERIFY(dm.L3ADOConnection->Connected());
    QVERIFY(!AnyOpen(dm));
    QVERIFY(!dm.L3EventQuery->Active());
    // The activations reopen the tables against the new, empty file, hence zero rows.
    dm.ActivateDataSourceEventTable();
    dm.ActivateDataSourceDownLoadTable();
    QVERIFY(dm.L3HalvernEventTbl->Active() && dm.L3DownLoadTbl->Active());
    QCOMPARE(dm.L3HalvernEventTbl->RecordCount(), 0);
}

// The date index, and the indexes that give the all-units report its rows in print order.
void TestDataModule::openAddsTheMissingDateIndex_data()
{
    QTest::addColumn<QString>("index");
    // Each of these four indexes is dropped in turn, and the open must recreate it.
    for (const char *name : {"EventTableDateTime", "DownloadReqTableDovraID", "EquipmentTableSerialNumberDescription",
                             "EventTableDownLoadDateTime"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestDataModule::openAddsTheMissingDateIndex()
{
    QFETCH(QString, index);
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/old.mdb"));
    // The file stands in for an older database that lacks this index.
    DatabaseFixture::Exec(file, QStringLiteral("DROP INDEX ") + index);
    TdmDataBase dm;
    dm.OpenDBConnection(file);
    Query q(dm.L3ADOConnection);
    // The file is an SQLite database underneath, so sqlite_master lists its indexes by name.
    q.SQL().Add(QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = :name"));
    q.ParamByName(QStringLiteral("name"))->SetValue(index);
    q.Open();
    // One matching row means the open recreated the index.
    QCOMPARE(q.Fields(0)->AsInteger(), 1);
}

void TestDataModule::readOnlyDatabaseIsReportedAndBrowsed()
{
    if (geteuid() == 0)
        QSKIP("file modes do not stop root; the connection's own test covers it as another user");
    const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/ro.mdb"));
    DatabaseFixture::Fill(file, 1, 3);
    // With the owner read bit alone, the open can read the file but not write it.
    QFile::setPermissions(file, QFile::ReadOwner);
    ScriptedResponder dialogs;
    TdmDataBase dm;
    dm.OpenDBConnection(file);
    // The open still succeeds, reports the read-only state once as a warning, and leaves the
    // tables readable.
    QCOMPARE(dialogs.Records().size(), 1);
    QCOMPARE(dialogs.Records().first().type, MsgDlgType::Warning);
    QVERIFY(dialogs.Records().first().text.contains(QLatin1String("cannot be written (the file is read-only)")));
    dm.L3HalvernEventTbl->Open();
    QCOMPARE(dm.L3HalvernEventTbl->RecordCount(), 3);
    // Write permission comes back only when every check above passed, since a failing check
    // returns from the test first.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
