// The table check at start-up: missing tables are created, failures are reported once and end
// in the red "Not all Tables Found!", and no table is ever dropped or changed.
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Volumes.h"
#include "store/DB_Func.h"
#include "store/L3Data.h"
#include "support/DatabaseFixture.h"

#include <QTextEdit>
#include <QtTest>

namespace {

QStringList Listed()
{
    QStringList names;
    dmDataBase->L3ADOConnection->GetTableNames(names);
    return names;
}

bool Listed(const QString &name)
{
    return Listed().contains(name, Qt::CaseInsensitive);
}

qint64 Count(const QString &sql)
{
    Query query(dmDataBase->L3ADOConnection);
    query.SQL().Add(sql);
    query.Open();
    return query.Fields(0)->AsInteger();
}

QTextEdit *TableNamesEdit()
{
    return MainFrm->findChild<QTextEdit *>(QStringLiteral("reTableNames"));
}

} // namespace

class TestTableCheck : public QObject {
    Q_OBJECT
    QString m_file;

    void Open(const QStringList &setup)
    {
        for (const QString &sql : setup)
            DatabaseFixture::Exec(m_file, sql);
        dmDataBase->OpenDBConnection(m_file);
    }

    void VerifyStatus(bool result)
    {
        QCOMPARE(MainFrm->StatusPanelText(0), result ? QString() : QStringLiteral("Not all Tables Found!"));
        QCOMPARE(MainFrm->StatusBarRed(), !result);
    }

private slots:
    void initTestCase()
    {
        const QByteArray mounts = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
        Volumes::VolumeMonitor::Instance().SetMountTableSource([mounts] { return mounts; });
    }
    void init()
    {
        m_file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/HVLLoggerDB.mdb"));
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
        for (const QString &table : TableNames)
            QTest::newRow(qPrintable(table + QStringLiteral(" missing is created")))
                << QStringList{QStringLiteral("DROP TABLE ") + table} << true
                << QStringList{QStringLiteral("Created table :-  ") + table} << QString() << none;

        const QStringList viewClash{"DROP TABLE EquipmentTable", "CREATE VIEW EquipmentTable AS SELECT 1 AS x"};
        QTest::newRow("creation rejected by the engine")
            << viewClash << false << QStringList{"Error while trying to create table :- EquipmentTable"}
            << "EquipmentTable" << QStringList{"EquipmentTable"};
        QTest::newRow("two missing, the first failing: the second is not tried")
            << (viewClash + QStringList{"DROP TABLE EventTable"}) << false
            << QStringList{"Error while trying to create table :- EquipmentTable"} << "EquipmentTable"
            << QStringList{"EquipmentTable", "EventTable"};

        QTest::newRow("other letter case counts as present")
            << QStringList{"ALTER TABLE EventTable RENAME TO Renamed", "ALTER TABLE Renamed RENAME TO eventtable"}
            << true << none << QString() << none;
        QStringList manyTables;
        for (int i = 0; i < 80; ++i)
            manyTables << QStringLiteral("CREATE TABLE AAAA_Extra_Table_%1 (x)").arg(i, 3, 10, QLatin1Char('0'));
        QTest::newRow("names far down a long list count as present") << manyTables << true << none << QString() << none;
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
        QCOMPARE(MainFrm->AllTablesFound(), result);

        QCOMPARE(dialogs.Texts(), messages);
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
            QCOMPARE(Count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'EventTableDownLoad'"),
                     1);
        }
    }

    void downloadTableWithoutDownLoadIsLeftAlone()
    {
        Open({"DROP TABLE DownloadReqTable",
              "CREATE TABLE DownloadReqTable (DovraID VARCHAR(30), DateTime DATETIME, FromDate DATETIME, "
              "ToDate DATETIME)",
              "INSERT INTO DownloadReqTable (DovraID) VALUES ('0001'), ('0002'), ('0003')",
              "DROP TABLE EquipmentTable"});

        ScriptedResponder dialogs;
        QVERIFY(!MainFrm->AllTablesFound());

        QVERIFY(dialogs.Records().isEmpty());
        VerifyStatus(false);
        QCOMPARE(Count("SELECT count(*) FROM DownloadReqTable"), 3);
        QCOMPARE(Count("SELECT count(*) FROM pragma_table_info('DownloadReqTable') WHERE name = 'DownLoad'"), 0);
        QVERIFY(!Listed(QStringLiteral("EquipmentTable")));
    }

    void missingBatchTableIsCreatedWhenTheWindowShows()
    {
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
        if (!dataModule) {
            delete dmDataBase;
            dmDataBase = nullptr;
        }
        TableNamesEdit()->setPlainText(QStringLiteral("from before"));

        ScriptedResponder dialogs;
        QVERIFY(!MainFrm->AllTablesFound());

        QVERIFY(dialogs.Records().isEmpty());
        QVERIFY(TableNamesEdit()->toPlainText().isEmpty());
        VerifyStatus(false);
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TestTableCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tablecheck.moc"
