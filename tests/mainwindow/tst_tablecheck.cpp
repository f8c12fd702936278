// The table check at start-up: missing tables are created, failures are reported once and end
// in the red "Not all Tables Found!", and no table is ever dropped or changed.
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/TableCheck.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Volumes.h"
#include "store/DB_Func.h"
#include "store/L3Data.h"
#include "support/DatabaseFixture.h"
#include "support/EarlierSerialTables.h"

#include <QTextEdit>
#include <QtTest>

using DataAccess::Connection;
using DataAccess::Query;

namespace {

// Lists the table names through the data module's connection, so a missing data module or a closed
// connection affects the result.
QStringList Listed()
{
    QStringList names;
    dmDataBase->L3ADOConnection->GetTableNames(names);
    return names;
}

bool Listed(const QString &name)
{
    // The match ignores letter case, so a table stored as "eventtable" counts as EventTable, as
    // the table check also treats it.
    return Listed().contains(name, Qt::CaseInsensitive);
}

// Reads the first field of the first row as an integer; it is meant for single-value queries such
// as count(*).
qint64 Count(const QString &sql)
{
    Query query(dmDataBase->L3ADOConnection);
    query.SQL().Add(sql);
    query.Open();
    return query.Fields(0)->AsInteger();
}

QTextEdit *TableNamesEdit()
{
    // Found by object name in the main form; the result is null if no such child exists.
    return MainFrm->findChild<QTextEdit *>(QStringLiteral("reTableNames"));
}

// Every row of a statement, its values joined by "|", read on a connection of its own.
QStringList Rows(const QString &file, const QString &sql)
{
    // Uses its own connection, so it can read the file before the data module opens it and compare
    // afterwards without going through it.
    Connection connection;
    connection.SetConnectionString(TdmDataBase::ConnectionStringFor(file));
    connection.Open();
    Query query(&connection);
    query.SQL().Add(sql);
    query.Open();
    QStringList rows;
    for (; !query.Eof(); query.Next()) {
        QStringList values;
        for (int i = 0; i < query.FieldCount(); ++i)
            values << (query.Fields(i)->IsNull() ? QStringLiteral("<null>") : query.Fields(i)->AsString());
        rows << values.join(u'|');
    }
    return rows;
}

// What a rebuild must keep: every row with its rowid, the download numbering, the indexes.
QStringList Kept(const QString &file)
{
    // Rowids are included so any renumbering of rows shows up. sqlite_sequence holds the
    // AUTOINCREMENT high-water mark, and its name is lowered so only a change of case in the
    // stored name still compares equal. Automatic indexes and the three named indexes are left
    // out, so only other indexes must survive unchanged.
    return Rows(file, QStringLiteral("SELECT rowid, * FROM DownloadReqTable ORDER BY rowid")) +
           Rows(file, QStringLiteral("SELECT rowid, * FROM EquipmentTable ORDER BY rowid")) +
           Rows(file, QStringLiteral("SELECT lower(name), seq FROM sqlite_sequence ORDER BY 1")) +
           Rows(file, QStringLiteral("SELECT name, lower(tbl_name) FROM sqlite_master WHERE type = 'index' AND "
                                     "name NOT LIKE 'sqlite_autoindex%' AND name NOT IN ('EquipmentTableSerialNumberDescription', "
                                     "'DownloadReqTableDovraID', 'EventTableDownLoadDateTime') "
                                     "ORDER BY name"));
}

// Units "ab12" (twice downloaded) and "CD34"; download 9 was the last and is deleted, unit row 1 too.
const QStringList EarlierRows{
    "INSERT INTO DownloadReqTable (DownLoad, DovraID, DateTime) VALUES (1, 'ab12', '2024-01-01 10:00:00'), "
    "(2, 'CD34', '2024-01-02 10:00:00'), (3, NULL, NULL), (5, 'ab12', '2024-01-05 10:00:00'), (9, 'x', NULL)",
    "DELETE FROM DownloadReqTable WHERE DownLoad = 9",
    "INSERT INTO EquipmentTable (SerialNumber, Description) VALUES ('gone', 'Gone'), ('ab12', 'Loader A'), "
    "('CD34', 'Loader C')",
    "DELETE FROM EquipmentTable WHERE SerialNumber = 'gone'"};

// DovraID has no COLLATE clause, so SQLite compares it with its default case-sensitive BINARY
// collation. The \r\n breaks and spaces make the stored definition text irregular for anything
// that parses it.
const QString EarlierDownloads = QStringLiteral(
    "CREATE TABLE DownloadReqTable (\r\nDownLoad INTEGER PRIMARY KEY AUTOINCREMENT \r\n,DovraID VARCHAR(30) "
    "\r\n,DateTime DATETIME \r\n,FromDate DATETIME \r\n,ToDate DATETIME\r\n ) ");

} // namespace

class TestTableCheck : public QObject {
    Q_OBJECT
    QString m_file;

    // The statements run on the file before it is opened, so the data module starts from the
    // prepared state.
    void Open(const QStringList &setup)
    {
        for (const QString &sql : setup)
            DatabaseFixture::Exec(m_file, sql);
        dmDataBase->OpenDBConnection(m_file);
    }

    // On success the first status panel is empty and not red; on failure it reads "Not all Tables
    // Found!" in red.
    void VerifyStatus(bool result)
    {
        QCOMPARE(MainFrm->StatusPanelText(0), result ? QString() : QStringLiteral("Not all Tables Found!"));
        QCOMPARE(MainFrm->StatusBarRed(), !result);
    }

private slots:
    void initTestCase()
    {
        // A single fixed mount line replaces the host's mount table, so the volume lookups see the
        // same mounts on every machine.
        const QByteArray mounts = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
        Volumes::VolumeMonitor::Instance().SetMountTableSource([mounts] { return mounts; });
    }
    void init()
    {
        // Each test gets a fresh program database and new globals. cleanup() sets both globals to
        // null after deleting them, and deleting a null pointer does nothing, so a test that
        // already deleted dmDataBase is fine.
        m_file = DatabaseFixture::MakeProgramDatabase();
        MainFrm = new TMainFrm();
        dmDataBase = new TdmDataBase();
    }
    void cleanup()
    {
        delete dmDataBase;
        dmDataBase = nullptr;
        delete MainFrm;
        MainFrm = nullptr;
    }

    void check_data()
    {
        QTest::addColumn<QStringList>("setup");      // statements run on the database before the check
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("unfound");
        QTest::addColumn<QStringList>("absentAfter");

        const QStringList none;
        QTest::newRow("all three present") << none << true << none << QString() << none;
        // One row per expected table, dropped first. The expected message has two spaces after
        // ":-".
        for (const QString &table : TableNames)
            QTest::newRow(qPrintable(table + QStringLiteral(" missing is created")))
                << QStringList{QStringLiteral("DROP TABLE ") + table} << true
                << QStringList{QStringLiteral("Created table :-  ") + table} << QString() << none;

        // A view takes the table's name, so creating the table is rejected by the engine, and the
        // view stays in place of the table.
        const QStringList viewClash{"DROP TABLE EquipmentTable", "CREATE VIEW EquipmentTable AS SELECT 1 AS x"};
        QTest::newRow("creation rejected by the engine")
            << viewClash << false << QStringList{"Error while trying to create table :- EquipmentTable"}
            << "EquipmentTable" << QStringList{"EquipmentTable"};
        QTest::newRow("two missing, the first failing: the second is not tried")
            << (viewClash + QStringList{"DROP TABLE EventTable"}) << false
            << QStringList{"Error while trying to create table :- EquipmentTable"} << "EquipmentTable"
            << QStringList{"EquipmentTable", "EventTable"};

        // Renamed through another name and back, so the table ends up stored as "eventtable".
        QTest::newRow("other letter case counts as present")
            << QStringList{"ALTER TABLE EventTable RENAME TO Renamed", "ALTER TABLE Renamed RENAME TO eventtable"}
            << true << none << QString() << none;
        QStringList manyTables;
        // arg(i, 3, 10, '0') pads to three digits; for example, 7 becomes "AAAA_Extra_Table_007".
        // Eighty extra tables push the logger tables far down the list.
        for (int i = 0; i < 80; ++i)
            manyTables << QStringLiteral("CREATE TABLE AAAA_Extra_Table_%1 (x)").arg(i, 3, 10, QLatin1Char('0'));
        QTest::newRow("names far down a long list count as present") << manyTables << true << none << QString() << none;
        // "EventTableOld" starts with "EventTable" but is another table, so EventTable is still
        // created.
        QTest::newRow("a longer name is another table")
            << QStringList{"DROP TABLE EventTable", "CREATE TABLE EventTableOld (x)"} << true
            << QStringList{"Created table :-  EventTable"} << QString() << none;
    }
    void check()
    {
        QFETCH(QStringList, setup);
        QFETCH(bool, result);
        QFETCH(QStringList, messages);
        QFETCH(QString, unfound);
        QFETCH(QStringList, absentAfter);
        Open(setup);

        ScriptedResponder dialogs;
        // The operator's box names the table; the reason goes to the maintainer's warning line.
        const QString failedBox = QStringLiteral("Error while trying to create table :- ");
        // Each expected creation failure must produce one warning naming the table and saying it
        // exists. QTest fails the test if an ignored message never arrives.
        for (const QString &m : std::as_const(messages))
            if (m.startsWith(failedBox))
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Table check, creating %1: "
                                                                                     "EDatabaseError: .*%1.*exists")
                                                                          .arg(m.mid(failedBox.size()))));
        QCOMPARE(MainFrm->TableCheckPart().AllTablesFound(), result);

        QCOMPARE(dialogs.Texts(), messages);
        // Every box is a plain message box, whichever text it shows.
        for (const DialogRecord &r : dialogs.Records())
            QCOMPARE(r.kind, DialogKind::ShowMessage);
        QCOMPARE(MainFrm->UnfoundTable, unfound);
        VerifyStatus(result);
        for (const QString &table : TableNames)
            QCOMPARE(Listed(table), !absentAfter.contains(table));
        if (result) {
            // The listing the check searched holds the tables found, one name a line.
            const QStringList lines = TableNamesEdit()->toPlainText().split(QLatin1Char('\n'));
            for (const QString &table : TableNames)
                QCOMPARE(lines.contains(table, Qt::CaseInsensitive),
                         !messages.contains(QStringLiteral("Created table :-  ") + table));
            // After a successful check, these two indexes exist exactly once each.
            QCOMPARE(Count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'EventTableDownLoad'"),
                     1);
            QCOMPARE(Count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                           "name = 'EquipmentTableSerialNumberDescription'"),
                     1);
        }
    }

    // A file made before serial numbers compared without regard to letter case is rebuilt when it
    // is opened: every row, rowid, download number, index and further column kept, the serial
    // numbers case-blind and the unit's serial number indexed; the table check then finds all.
    void earlierFileIsMadeCaseBlindAtOpen_data()
    {
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QString>("extraColumn");  // a column beyond the data module's, with its value
        // Both tables are dropped so the row can recreate them with its own definitions.
        const QStringList drop{"DROP TABLE DownloadReqTable", "DROP TABLE EquipmentTable"};
        QTest::newRow("the earlier statements") << EarlierSerialTables::Statements() << QString();
        QTest::newRow("an index on the download's unit")
            << (EarlierSerialTables::Statements()
                << "CREATE INDEX DownloadReqTableDovraID ON DownloadReqTable (DovraID, DownLoad)")
            << QString();
        // The definition has quoted and bracketed names, comments holding parentheses and commas,
        // and a default holding ",(" so that anything reading the column list must skip them.
        // Extra's value is read back from rowid 2, the 'ab12' unit, because rowid 1 ('gone') was
        // deleted.
        QTest::newRow("quoted names, comments, a default with a comma, a further column")
            << (QStringList(drop) << EarlierDownloads
                     << "CREATE TABLE \"EquipmentTable\" ( -- the units, one a row\n \"SerialNumber\" VARCHAR(15) "
                        "DEFAULT 'a,(b' /* the unit's, number ) */ , [Description] VARCHAR(50), PlantNum VARCHAR(50), "
                        "RegNum VARCHAR(50), Features VARCHAR(50), PhoneNum VARCHAR(50), Extra TEXT DEFAULT 'kept')")
            << "Extra|kept";
        QTest::newRow("an explicit binary collation")
            << (QStringList(drop) << "CREATE TABLE DownloadReqTable (DownLoad INTEGER PRIMARY KEY AUTOINCREMENT, DovraID "
                        "VARCHAR(30) COLLATE BINARY, DateTime DATETIME, FromDate DATETIME, ToDate DATETIME)"
                     << "CREATE TABLE EquipmentTable (SerialNumber VARCHAR(15) COLLATE BINARY NOT NULL, "
                        "Description VARCHAR(50))")
            << QString();
        QTest::newRow("names in other letter case")
            << (QStringList(drop) << QString(EarlierDownloads).replace(QLatin1String("DownloadReqTable"), QLatin1String("downloadreqtable"))
                                                 .replace(QLatin1String("DovraID"), QLatin1String("dovraid"))
                     << "CREATE TABLE EQUIPMENTTABLE (SERIALNUMBER VARCHAR(15), DESCRIPTION VARCHAR(50))")
            << QString();
    }
    void earlierFileIsMadeCaseBlindAtOpen()
    {
        QFETCH(QStringList, tables);
        QFETCH(QString, extraColumn);
        for (const QString &sql : tables + EarlierRows)
            DatabaseFixture::Exec(m_file, sql);
        const QStringList before = Kept(m_file);
        // Before opening, 'AB12' matches none of the 'ab12' downloads, because the comparison is
        // case-sensitive.
        QCOMPARE(Rows(m_file, QStringLiteral("SELECT count(*) FROM DownloadReqTable WHERE DovraID = 'AB12'")),
                 QStringList{"0"});

        dmDataBase->OpenDBConnection(m_file);

        QCOMPARE(Kept(m_file), before);
        // Downloads 1 and 5 of 'ab12' now match 'AB12'.
        QCOMPARE(Count(QStringLiteral("SELECT count(*) FROM DownloadReqTable WHERE DovraID = 'AB12'")), 2);
        QCOMPARE(Count(QStringLiteral("SELECT count(*) FROM EquipmentTable WHERE SerialNumber = 'AB12'")), 1);
        // One unit row joined to its two downloads gives 2, with the serial written in yet another
        // case.
        QCOMPARE(Count(QStringLiteral("SELECT count(*) FROM EquipmentTable e JOIN DownloadReqTable d ON "
                                      "e.SerialNumber = d.DovraID WHERE d.DovraID = 'Ab12'")),
                 2);
        // The index compares as the column does, so it serves the unit look-ups.
        QCOMPARE(Rows(m_file, QStringLiteral("SELECT coll FROM pragma_index_xinfo('EquipmentTableSerialNumberDescription') "
                                             "WHERE seqno = 0")),
                 QStringList{"NOCASE"});
        if (!extraColumn.isEmpty())
            QCOMPARE(Rows(m_file, QStringLiteral("SELECT 'Extra', Extra FROM EquipmentTable WHERE rowid = 2")),
                     QStringList{extraColumn});
        // Still exactly three tables, so the rebuild leaves no extra table behind.
        QCOMPARE(Listed().size(), 3);
        // A second call on the rebuilt file returns 0.
        QCOMPARE(MakeSerialNumbersCaseBlind(*dmDataBase->L3ADOConnection), 0);

        ScriptedResponder dialogs;
        QVERIFY(MainFrm->TableCheckPart().AllTablesFound());
        QVERIFY(dialogs.Records().isEmpty());
        // A deleted download's number is still never given again.
        dmDataBase->DownloadTableUpdateFileSerialNum(QStringLiteral("ab12"));
        // Download 9 was inserted and then deleted, so sqlite_sequence stays at 9 and the next
        // download is numbered 10.
        QCOMPARE(dmDataBase->L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger(), 10);
    }

    // A rebuild that fails part-way (here a unique serial number held as "ab12" and "AB12", which
    // cannot both stay case-blind) leaves both tables as they were and says so in the error log.
    void failedRebuildLeavesTheFileAsItWas()
    {
        // A UNIQUE serial holding both 'ab12' and 'AB12' cannot be made case-blind, so the rebuild
        // fails part-way.
        for (const QString &sql : QStringList{"DROP TABLE DownloadReqTable", "DROP TABLE EquipmentTable",
                                              EarlierDownloads,
                                              "CREATE TABLE EquipmentTable (SerialNumber VARCHAR(15) UNIQUE, "
                                              "Description VARCHAR(50))"} + EarlierRows +
                                      QStringList{"INSERT INTO EquipmentTable (SerialNumber) VALUES ('AB12')"})
            DatabaseFixture::Exec(m_file, sql);
        const QStringList before = Kept(m_file);
        QStringList logged;
        // Captures each logged error so the test can count them; exactly one is expected.
        dmDataBase->LogErrorHandler = [&](const std::exception &e) { logged << QString::fromUtf8(e.what()); };

        dmDataBase->OpenDBConnection(m_file);

        QCOMPARE(Kept(m_file), before);
        // The serials still compare case-sensitively, since nothing of the rebuild was kept.
        QCOMPARE(Count(QStringLiteral("SELECT count(*) FROM DownloadReqTable WHERE DovraID = 'AB12'")), 0);
        QCOMPARE(Listed().size(), 3);
        QCOMPARE(logged.size(), 1);
    }

    void downloadTableWithoutDownLoadIsLeftAlone()
    {
        // The download table has rows but no DownLoad column, and EquipmentTable is missing.
        Open({"DROP TABLE DownloadReqTable",
              "CREATE TABLE DownloadReqTable (DovraID VARCHAR(30), DateTime DATETIME, FromDate DATETIME, "
              "ToDate DATETIME)",
              "INSERT INTO DownloadReqTable (DovraID) VALUES ('0001'), ('0002'), ('0003')",
              "DROP TABLE EquipmentTable"});

        ScriptedResponder dialogs;
        // The check fails without any message box, does not create EquipmentTable, and leaves the
        // three rows and the columns as they were.
        QVERIFY(!MainFrm->TableCheckPart().AllTablesFound());

        QVERIFY(dialogs.Records().isEmpty());
        VerifyStatus(false);
        QCOMPARE(Count("SELECT count(*) FROM DownloadReqTable"), 3);
        QCOMPARE(Count("SELECT count(*) FROM pragma_table_info('DownloadReqTable') WHERE name = 'DownLoad'"), 0);
        QVERIFY(!Listed(QStringLiteral("EquipmentTable")));
    }

    void missingBatchTableIsCreatedWhenTheWindowShows()
    {
        // The responder is made before FormShow so the "Created table" box is answered and
        // recorded.
        ScriptedResponder dialogs;
        Open({QStringLiteral("DROP TABLE EventTable")});
        try {
            MainFrm->FormShow();
        } catch (const Exception &) {
            // the rest of the handler may fail on this run; the table must exist for the next
        }
        QVERIFY(Listed(QStringLiteral("EventTable")));
        QVERIFY(dialogs.Texts().contains(QStringLiteral("Created table :-  EventTable")));
    }

    void withoutConnection_data()
    {
        QTest::addColumn<bool>("dataModule");
        QTest::newRow("connection not open") << true;
        QTest::newRow("no data module") << false;
    }
    void withoutConnection()
    {
        QFETCH(bool, dataModule);
        // The second row deletes the data module, so the check runs with dmDataBase null. The
        // first row keeps it but never opens a file.
        if (!dataModule) {
            delete dmDataBase;
            dmDataBase = nullptr;
        }
        // Text left in the listing shows that the check empties it even when it cannot run.
        TableNamesEdit()->setPlainText(QStringLiteral("from before"));

        ScriptedResponder dialogs;
        QVERIFY(!MainFrm->TableCheckPart().AllTablesFound());

        QVERIFY(dialogs.Records().isEmpty());
        QVERIFY(TableNamesEdit()->toPlainText().isEmpty());
        VerifyStatus(false);
    }
};

int main(int argc, char **argv)
{
    // The application object is made before the test object, whose init() creates the main form.
    TApplication app(argc, argv);
    TestTableCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tablecheck.moc"
