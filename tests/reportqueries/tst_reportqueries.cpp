// The two batch reports without a window: the statements each sends (shown here with the bound
// values put in their places), the rows each report data set holds when the report is shown, the
// messages, and what the report component is handed.
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "reportqueries/ReportFixture.h"
#include "store/dataaccess/JetSql.h"
#include "support/EarlierSerialTables.h"

#include <QtTest>
#include <memory>

namespace JetSql = DataAccess::JetSql;
using DataAccess::Param;
using DataAccess::Query;

using namespace ReportQueries;

namespace {

// The two report operations under test; data rows store the mode as an int column and each test
// turns it back with Mode(mode) before handing it to Print.
enum Mode { ByDownload, AllData };

// The statement as the database gets it, each ":name" replaced by its bound value as a literal.
QString Sent(const Query *query)
{
    // Rebuilds the text the database receives: the statement's lines are joined, then each
    // parameter, in index order, has its ":name" swapped for a literal. The trailing \b keeps a
    // name from matching the front of a longer name.
    QString text = query->SQL().Lines().join(u'\n');
    for (int i = 0; i < query->ParamCount(); ++i) {
        const Param *p = query->Params(i);
        const QVariant v = p->Value();
        // String values are quoted, with embedded quotes doubled, and all other values go in bare.
        // So serial "1000" becomes '1000' and download 1 stays 1, which is exactly the form the
        // expected statements spell out.
        const QString literal = v.typeId() == QMetaType::QString
                                    ? u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\''
                                    : v.toString();
        text.replace(QRegularExpression(u':' + p->Name() + QStringLiteral("\\b")), literal);
    }
    return text;
}

// Builds a March 2024 day in the SQL dialect's own date separator, with the day zero-padded to two
// digits. For example, Day(10) gives "2024", the separator, "03", the separator, then "10".
QString Day(int d)
{
    const QString sep = JetSql::DateSeparator();
    return QStringLiteral("2024") + sep + QStringLiteral("03") + sep + QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
}

// The select list both reports share. Its doubled spaces are part of what is sent, and the
// expectations are compared as exact text, so they must stay as they are.
const QString Columns = QStringLiteral(
    "SELECT EventTable.DownLoad, EventTable.Product,  EventTable.TruckID, EventTable.DateTime,  EventTable.NoOfBuckets, "
    "EventTable.EndDateTime, EventTable.TotalWeight,  EventTable.StartWeight,  DownLoadReqTable.DownLoad, "
    "DownLoadReqTable.DovraID");
// The one-download join has no EquipmentTable, so a download whose unit is not registered still
// gets its batches.
const QString OneJoin =
    QStringLiteral(" FROM DownLoadReqTable INNER JOIN EventTable ON DownLoadReqTable.DownLoad = EventTable.DownLoad");
// The all-units join adds the unit's Description and inner-joins EquipmentTable on SerialNumber =
// DovraID. Batches of downloads whose unit has no register row therefore drop out of the result.
const QString AllJoin = QStringLiteral(
    ", EquipmentTable.Description FROM EquipmentTable INNER JOIN (EventTable INNER JOIN DownloadReqTable ON "
    "EventTable.DownLoad = DownloadReqTable.DownLoad) ON EquipmentTable.SerialNumber = DownloadReqTable.DovraID");
// Orders rows by unit serial, then download, then description, then batch start time.
const QString AllOrder = QStringLiteral(
    " ORDER BY DownloadReqTable.DovraID, DownLoadReqTable.DownLoad, EquipmentTable.Description, EventTable.DateTime;");

// Fields in order are the no-date flag, From, To and DownloadId. DownloadId starts empty; Print
// fills it only in ByDownload mode.
Choice MakeChoice(bool noDate, const QDateTime &from = ReportFixture::From, const QDateTime &to = ReportFixture::To)
{
    return {noDate, from, to, QString()};
}

// The choice is taken by value, so filling DownloadId never changes the caller's copy. In
// ByDownload mode the download is first made current and its number is put into the choice.
// AllData ignores downLoad.
void Print(Mode mode, ReportFixture::Setup &setup, Choice choice, qint64 downLoad = 1)
{
    if (mode == ByDownload) {
        ReportFixture::SelectDownload(downLoad);
        choice.DownloadId = QString::number(downLoad);
        ReportByDownload(*dmDataBase, choice, setup.Output());
    } else {
        ReportAllData(*dmDataBase, choice, setup.Output());
    }
}

// The message expected once for each download of unit 1001; the fixture gives that unit three
// downloads, so the all-units runs expect it three times.
const QString NotSetup1001 = QStringLiteral("Unit Serial Number 1001 not Setup and Won't be printed!");
// The closing information text when nothing printable is left: either no registered unit, or a
// From later than To.
const QString PleaseSetup =
    QStringLiteral("Please Setup Descriptions for Unit Serial Numbers or Select Valid Date Range");

// The warning separates its parts with "\r" and puts the template name in double quotes.
QString MissingTemplate(const char *name)
{
    return QStringLiteral("Report Framework\r\"") + QLatin1String(name) + QStringLiteral("\"\rfile Not found!");
}

} // namespace

// init gives each test a fresh ScriptedResponder, whose Records and Texts list every dialog raised
// during that test. Each test builds its own ReportFixture::Setup locally.
class TestReportQueries : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;

private slots:
    void init() { m_dialogs = std::make_unique<ScriptedResponder>(); }
    void cleanup() { m_dialogs.reset(); }

    void statementsAfterBinding_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("noDate");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("unit");
        // Ordering used by the one-download statement: download first, then batch start time.
        const QString oneOrder = QStringLiteral(" ORDER BY DownLoadReqTable.DownLoad, EventTable.DateTime");
        // The range compares only the day text, formatted as yyyy/MM/dd. For example, 2024-03-12
        // 23:59:59 formats to day 12 and so falls inside BETWEEN Day(10) AND Day(12); the whole To
        // day counts.
        const QString range = QStringLiteral(" WHERE  FORMAT (EventTable.DateTime , 'yyyy/MM/dd') BETWEEN '%1' AND '%2'")
                                  .arg(Day(10), Day(12));
        // Download 1 is bound as a number, while its unit 1000 is bound as a string and so appears
        // quoted.
        const QString oneDownload = QStringLiteral("select * from DownLoadReqTable where  DownLoad =  1");
        const QString unit = QStringLiteral("select * from EquipmentTable where  SerialNumber =  '1000'");
        QTest::newRow("one download, No Date (All)")
            << int(ByDownload) << true
            << Columns + OneJoin + QStringLiteral(" where  EventTable.DownLoad =  1") + oneOrder << oneDownload << unit;
        QTest::newRow("one download, date range")
            << int(ByDownload) << false
            << Columns + OneJoin + range + QStringLiteral(" and  EventTable.DownLoad =  1") + oneOrder << oneDownload
            << unit;
        // The unit check reads every download; the unit query is left as the dialog last set it.
        QTest::newRow("all units, No Date (All)")
            << int(AllData) << true << Columns + AllJoin + AllOrder << QStringLiteral("select * from DownLoadReqTable")
            << QString();
        QTest::newRow("all units, date range")
            << int(AllData) << false << Columns + AllJoin + range + AllOrder
            << QStringLiteral("select * from DownLoadReqTable") << QString();
    }
    // After one print, three things are checked: the sent text of the event, download and unit
    // queries; that the event statement is a single SQL line; and that the event query is left
    // open.
    void statementsAfterBinding()
    {
        QFETCH(int, mode);
        QFETCH(bool, noDate);
        QFETCH(QString, events);
        QFETCH(QString, download);
        QFETCH(QString, unit);
        ReportFixture::Setup setup;
        Print(Mode(mode), setup, MakeChoice(noDate));
        QCOMPARE(dmDataBase->L3EventQuery->SQL().Count(), 1);
        QCOMPARE(Sent(dmDataBase->L3EventQuery), events);
        QCOMPARE(Sent(dmDataBase->L3DownLoadEventQuery), download);
        QCOMPARE(Sent(dmDataBase->L3EquipmentQuery), unit);
        QVERIFY(dmDataBase->L3EventQuery->Active());
    }

    // The rows of the batch data set: the From day from midnight, the To day until its end, not the
    // batch that started the day before From, a From after To nothing.
    void batchRows_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("noDate");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<qint64>("downLoad");
        QTest::addColumn<QStringList>("rows");
        // Rows read "download|start" in one-download mode, with "|description" added in all-units
        // mode.
        const QDateTime from = ReportFixture::From;
        const QDateTime to = ReportFixture::To;
        QTest::newRow("one download, all dates")
            << int(ByDownload) << true << from << to << qint64(1)
            << QStringList{"1|2024-03-09 23:30:00", "1|2024-03-10 00:00:00", "1|2024-03-12 23:59:59",
                           "1|2024-03-13 00:00:00"};
        QTest::newRow("one download, range")
            << int(ByDownload) << false << from << to << qint64(1)
            << QStringList{"1|2024-03-10 00:00:00", "1|2024-03-12 23:59:59"};
        // Download 2 belongs to the unregistered unit 1001, yet its batch appears here, because
        // OneJoin has no EquipmentTable.
        QTest::newRow("one download of an unregistered unit")
            << int(ByDownload) << false << from << to << qint64(2) << QStringList{"2|2024-03-11 09:00:00"};
        // A download with no batches still reaches ShowReport, which batchRows checks, with an
        // empty data set.
        QTest::newRow("one download without batches") << int(ByDownload) << true << from << to << qint64(4)
                                                      << QStringList();
        // From and To are swapped here, so the BETWEEN has its lower bound above its upper bound
        // and matches no row.
        QTest::newRow("one download, From after To")
            << int(ByDownload) << false << to << from << qint64(1) << QStringList();
        // Only downloads 1 and 3 appear, since the other downloads belong to unit 1001, which is
        // not registered.
        QTest::newRow("all units, all dates")
            << int(AllData) << true << from << to << qint64(0)
            << QStringList{"1|2024-03-09 23:30:00|Loader One", "1|2024-03-10 00:00:00|Loader One",
                           "1|2024-03-12 23:59:59|Loader One", "1|2024-03-13 00:00:00|Loader One",
                           "3|2024-03-11 08:00:00|Loader Three", "3|2024-03-11 12:00:00|Loader Three"};
        QTest::newRow("all units, range")
            << int(AllData) << false << from << to << qint64(0)
            << QStringList{"1|2024-03-10 00:00:00|Loader One", "1|2024-03-12 23:59:59|Loader One",
                           "3|2024-03-11 08:00:00|Loader Three", "3|2024-03-11 12:00:00|Loader Three"};
    }
    // The report records each data set's state when ShowReport runs. Exactly one show is expected,
    // and the recorded row count must equal the number of rows listed.
    void batchRows()
    {
        QFETCH(int, mode);
        QFETCH(bool, noDate);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(qint64, downLoad);
        QFETCH(QStringList, rows);
        ReportFixture::Setup setup;
        Print(Mode(mode), setup, MakeChoice(noDate, from, to), downLoad);
        QCOMPARE(setup.report.calls.count(QStringLiteral("ShowReport")), 1);
        const RecordingReport::Seen events = setup.report.seen.value(QStringLiteral("EventQueryDataSet"));
        QVERIFY(events.active);
        QCOMPARE(events.rows, rows);
        QCOMPARE(events.count, qint64(rows.size()));
    }

    // Every other data set a template can read, in both modes.
    void otherDataSets_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("one download") << int(ByDownload);
        QTest::newRow("all units") << int(AllData);
    }
    // QueryUnit first points the unit query at 1002, the way the dialog would leave it. Download 1
    // is then printed with no date range.
    void otherDataSets()
    {
        QFETCH(int, mode);
        ReportFixture::Setup setup;
        ReportQueries::QueryUnit(*dmDataBase, QStringLiteral("1002"));   // what the dialog showed last
        Print(Mode(mode), setup, MakeChoice(true), 1);
        const auto &seen = setup.report.seen;
        QCOMPARE(seen.keys(), (QStringList{"DownLoadDataSet", "DownLoadEventQueryDataSet", "EquipmentDataSet",
                                           "EquipmentQueryDataSet", "ErrorCodeQueryDataSet", "EventDataSet",
                                           "EventQueryDataSet"}));
        // Two data sets share the user name "EventQueryDataSet"; the batch rows stand under it.
        QCOMPARE(setup.report.added.indexOf(QStringLiteral("EventQueryDateDataSet")), 0);
        QCOMPARE(setup.report.dataSets.value(QStringLiteral("EventQueryDataSet")), dmDataBase->EventQueryDataSet);

        const auto downloadRow = seen.value(QStringLiteral("DownLoadEventQueryDataSet"));
        const auto unit = seen.value(QStringLiteral("EquipmentQueryDataSet"));
        // In one-download mode the download row stays on its first record and the unit query moves
        // to download 1's unit, Loader One. In all-units mode the unit check walks all five
        // downloads to eof and never requeries the unit, so 1002's Loader Three remains.
        if (mode == ByDownload) {
            QCOMPARE(downloadRow.count, qint64(1));
            QCOMPARE(downloadRow.recNo, qint64(0));
            QVERIFY(!downloadRow.eof);
            QCOMPARE(dmDataBase->L3EquipmentQuery->FieldByName(QStringLiteral("Description"))->AsString(),
                     QStringLiteral("Loader One"));
            QCOMPARE(dmDataBase->L3DownLoadTbl->RecNo(), qint64(0));
        } else {
            QCOMPARE(downloadRow.count, qint64(5));
            QVERIFY(downloadRow.eof);
            QCOMPARE(dmDataBase->L3EquipmentQuery->FieldByName(QStringLiteral("Description"))->AsString(),
                     QStringLiteral("Loader Three"));
            // The register table stands on the unit of the last download whose unit was found.
            QCOMPARE(dmDataBase->L3EquipmentTbl->FieldByName(QStringLiteral("SerialNumber"))->AsString(),
                     QStringLiteral("1002"));
        }
        QCOMPARE(unit.count, qint64(1));
        QCOMPARE(seen.value(QStringLiteral("EquipmentDataSet")).count, qint64(1));
        // Whole-table counts in the fixture: five downloads and eight batches. The error-code
        // query is never opened by either report.
        QCOMPARE(seen.value(QStringLiteral("DownLoadDataSet")).count, qint64(5));
        QCOMPARE(seen.value(QStringLiteral("EventDataSet")).count, qint64(8));
        QVERIFY(!seen.value(QStringLiteral("ErrorCodeQueryDataSet")).active);
    }

    // For one download of unit 1001, the unit query opens but is empty. Unlike the all-units
    // report, no message box is raised.
    void unregisteredUnitOfOneDownloadHasNoUnitRow()
    {
        ReportFixture::Setup setup;
        Print(ByDownload, setup, MakeChoice(true), 2);
        QVERIFY(dmDataBase->L3EquipmentQuery->Active());
        QVERIFY(dmDataBase->L3EquipmentQuery->IsEmpty());
        QCOMPARE(setup.report.seen.value(QStringLiteral("EventQueryDataSet")).count, qint64(1));
        QVERIFY(m_dialogs->Records().isEmpty());
    }

    void eachDownloadOfAnUnregisteredUnitIsReportedBeforeTheReport()
    {
        ReportFixture::Setup setup;
        qsizetype dialogsAtShow = -1;
        // Counts the dialogs at the moment ShowReport runs, to prove every unit message came
        // before the report, not after it.
        setup.report.OnShow = [&] { dialogsAtShow = m_dialogs->Records().size(); };
        Print(AllData, setup, MakeChoice(true));
        QCOMPARE(m_dialogs->Texts(), QStringList(3, NotSetup1001));
        for (const DialogRecord &r : m_dialogs->Records()) {
            QCOMPARE(r.type, MsgDlgType::Information);
            QCOMPARE(r.buttons, MsgDlgButtons(mbOK));
        }
        QCOMPARE(dialogsAtShow, qsizetype(3));
        // Downloads 2 and 5 belong to unit 1001, so none of their batches may be rows of the
        // report.
        for (const QString &row : setup.report.seen.value(QStringLiteral("EventQueryDataSet")).rows)
            QVERIFY2(!row.startsWith(QLatin1String("2|")) && !row.startsWith(QLatin1String("5|")), qPrintable(row));
    }

    void noRegisteredUnitEndsWithPleaseSetup()
    {
        // With the register emptied, every download is reported in download order: units 1000,
        // 1001, 1002, 1001, 1001. PleaseSetup follows, and the report component is never called.
        ReportFixture::Setup setup({QStringLiteral("DELETE FROM EquipmentTable")});
        Print(AllData, setup, MakeChoice(true));
        const QString unit = QStringLiteral("Unit Serial Number %1 not Setup and Won't be printed!");
        QCOMPARE(m_dialogs->Texts(), (QStringList{unit.arg(1000), unit.arg(1001), unit.arg(1002), unit.arg(1001),
                                                  unit.arg(1001), PleaseSetup}));
        QCOMPARE(m_dialogs->Records().last().type, MsgDlgType::Information);
        QVERIFY(setup.report.calls.isEmpty());
    }

    void fromAfterToStopsTheAllUnitsReport()
    {
        // The second Setup argument lists the templates put in place, here none. The range failure
        // ends the run before any template is looked up.
        ReportFixture::Setup setup({}, {});   // no template either: it is never looked up
        Print(AllData, setup, MakeChoice(false, ReportFixture::To, ReportFixture::From));
        QCOMPARE(m_dialogs->Texts(), (QStringList{NotSetup1001, NotSetup1001, NotSetup1001, PleaseSetup}));
        QVERIFY(setup.report.calls.isEmpty());
    }

    void missingTemplateIsReportedAfterTheQueries_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("one download") << int(ByDownload) << QString::fromLatin1(DownloadReportName)
                                      << QStringList{MissingTemplate(DownloadReportName)};
        QTest::newRow("all units") << int(AllData) << QString::fromLatin1(AllUnitsReportName)
                                   << QStringList{NotSetup1001, NotSetup1001, NotSetup1001,
                                                  MissingTemplate(AllUnitsReportName)};
    }
    void missingTemplateIsReportedAfterTheQueries()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QStringList, texts);
        const QStringList both{QLatin1String(DownloadReportName), QLatin1String(AllUnitsReportName)};
        QStringList present = both;
        present.removeOne(name);
        // Only the other report's template is installed. The warning comes after the unit
        // messages, and the event query is already open with rows, so the queries run before the
        // template check.
        ReportFixture::Setup setup({}, present);
        Print(Mode(mode), setup, MakeChoice(true));
        QCOMPARE(m_dialogs->Texts(), texts);
        const DialogRecord warning = m_dialogs->Records().last();
        QCOMPARE(warning.type, MsgDlgType::Warning);
        QCOMPARE(warning.buttons, MsgDlgButtons(mbOK));
        QCOMPARE(warning.defaultButton, mbOK);
        QVERIFY(setup.report.calls.isEmpty());
        QVERIFY(dmDataBase->L3EventQuery->Active());
        QVERIFY(!dmDataBase->L3EventQuery->IsEmpty());
    }

    void variablesHandedToTheReport_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("noDate");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("printDownloadDate");
        QTest::newRow("one download, range") << int(ByDownload) << false << QString::fromLatin1(DownloadReportName) << 1;
        QTest::newRow("one download, all") << int(ByDownload) << true << QString::fromLatin1(DownloadReportName) << 1;
        QTest::newRow("all units, range") << int(AllData) << false << QString::fromLatin1(AllUnitsReportName) << 0;
        QTest::newRow("all units, all") << int(AllData) << true << QString::fromLatin1(AllUnitsReportName) << 0;
    }
    void variablesHandedToTheReport()
    {
        QFETCH(int, mode);
        QFETCH(bool, noDate);
        QFETCH(QString, name);
        QFETCH(int, printDownloadDate);
        ReportFixture::Setup setup;
        Print(Mode(mode), setup, MakeChoice(noDate));
        const RecordingReport &report = setup.report;
        // Order of the calls the report receives: the template is loaded from appPath plus its
        // name, the three variables are set, and then the report is shown.
        QCOMPARE(report.calls, (QStringList{QStringLiteral("LoadFromFile ") + setup.appPath + name,
                                            "SetVariable FromDate", "SetVariable ToDate",
                                            "SetVariable PrintDownloadDate", "ShowReport"}));
        const QVariant from = report.variables.value(QStringLiteral("FromDate"));
        const QVariant to = report.variables.value(QStringLiteral("ToDate"));
        // With no date range, both dates are handed over as integer 0 rather than as a date
        // number.
        if (noDate) {
            QCOMPARE(from.typeId(), int(QMetaType::Int));
            QCOMPARE(from.toInt(), 0);
            QCOMPARE(to.typeId(), int(QMetaType::Int));
            QCOMPARE(to.toInt(), 0);
        } else {
            // 10 and 12 March 2024 at 09:15:30: the picker's time of day goes with the date.
            const double time = (9 * 3600 + 15 * 60 + 30) / 86400.0;
            QCOMPARE(from.typeId(), int(QMetaType::Double));
            // 45361 is 10 March 2024 counted in OLE days (see oleDate). The time part adds
            // 33330/86400, about 0.3858.
            QCOMPARE(from.toDouble(), 45361 + time);
            QCOMPARE(to.toDouble(), 45363 + time);
        }
        const QVariant flag = report.variables.value(QStringLiteral("PrintDownloadDate"));
        QCOMPARE(flag.typeId(), int(QMetaType::Int));
        // PrintDownloadDate is 1 for the one-download report and 0 for all units.
        QCOMPARE(flag.toInt(), printDownloadDate);
    }

    // Each print loads the template afresh, so two prints mean two loads and two shows.
    void printingTwiceReloadsTheTemplate()
    {
        ReportFixture::Setup setup;
        Print(ByDownload, setup, MakeChoice(true));
        Print(ByDownload, setup, MakeChoice(true));
        const QString load = QStringLiteral("LoadFromFile ") + setup.appPath + QLatin1String(DownloadReportName);
        QCOMPARE(setup.report.calls.count(load), 2);
        QCOMPARE(setup.report.calls.count(QStringLiteral("ShowReport")), 2);
    }

    // A serial number is a value, never part of the statement.
    void serialNumberWithQuotesPrints()
    {
        // The stored serial holds both a double quote and a single quote, the latter written ''
        // inside the SQL literal. Both the look-up and the all-units join must still find it.
        ReportFixture::Setup setup({"INSERT INTO DownloadReqTable (DownLoad, DovraID, DateTime) VALUES "
                                    "(6, 'AB\"7''x', '2024-03-14 10:00:00')",
                                    "INSERT INTO EventTable (DownLoad, DateTime) VALUES (6, '2024-03-11 10:00:00')",
                                    "INSERT INTO EquipmentTable (SerialNumber, Description) VALUES "
                                    "('AB\"7''x', 'Quote Unit')"});
        Print(ByDownload, setup, MakeChoice(false), 6);
        QCOMPARE(dmDataBase->L3EquipmentQuery->FieldByName(QStringLiteral("Description"))->AsString(),
                 QStringLiteral("Quote Unit"));
        QCOMPARE(setup.report.seen.value(QStringLiteral("EventQueryDataSet")).rows,
                 QStringList{"6|2024-03-11 10:00:00"});
        Print(AllData, setup, MakeChoice(false));
        QVERIFY(setup.report.seen.value(QStringLiteral("EventQueryDataSet"))
                    .rows.contains(QStringLiteral("6|2024-03-11 10:00:00|Quote Unit")));
        // Download 6's unit is registered, so only the three 1001 messages appear.
        QCOMPARE(m_dialogs->Texts(), QStringList(3, NotSetup1001));
    }

    // A unit registered in one letter case and downloaded in another is the same unit: in the
    // look-ups, the unit check and the all-units report's join, in a new file and in one made
    // before serial numbers compared case-blind (rebuilt when the data module opened it).
    void serialNumbersIgnoreLetterCase_data()
    {
        QTest::addColumn<bool>("earlierFile");
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("downloaded");
        for (const bool earlier : {false, true}) {
            const char *file = earlier ? "earlier file" : "new file";
            QTest::addRow("%s, registered ab12, downloaded AB12", file) << earlier << "ab12" << "AB12";
            QTest::addRow("%s, registered AB12, downloaded ab12", file) << earlier << "AB12" << "ab12";
            QTest::addRow("%s, mixed case both sides", file) << earlier << "xY7z" << "Xy7Z";
            QTest::addRow("%s, same case", file) << earlier << "AB12" << "AB12";
        }
    }
    void serialNumbersIgnoreLetterCase()
    {
        QFETCH(bool, earlierFile);
        QFETCH(QString, registered);
        QFETCH(QString, downloaded);
        // The third Setup argument, when set, applies the earlier serial-table statements before
        // the run.
        ReportFixture::Setup setup(
            {QStringLiteral("INSERT INTO DownloadReqTable (DownLoad, DovraID, DateTime) VALUES (6, '%1', "
                            "'2024-03-14 10:00:00')").arg(downloaded),
             QStringLiteral("INSERT INTO EventTable (DownLoad, DateTime) VALUES (6, '2024-03-11 10:00:00')"),
             QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) VALUES ('%1', 'Case Unit')")
                 .arg(registered)},
            {QLatin1String(DownloadReportName), QLatin1String(AllUnitsReportName)},
            earlierFile ? EarlierSerialTables::Statements() : QStringList());

        // The look-up uses the downloaded spelling but must find the registered row; Locate then
        // leaves the register on the row that keeps its registered spelling.
        QueryUnit(*dmDataBase, downloaded);
        QCOMPARE(dmDataBase->L3EquipmentQuery->FieldByName(QStringLiteral("Description"))->AsString(),
                 QStringLiteral("Case Unit"));
        QVERIFY(dmDataBase->L3EquipmentTbl->Locate(QStringLiteral("SerialNumber"), downloaded));
        QCOMPARE(dmDataBase->L3EquipmentTbl->FieldByName(QStringLiteral("SerialNumber"))->AsString(), registered);

        // Download 6 raises no message and joins to its description despite the difference in
        // letter case.
        Print(AllData, setup, MakeChoice(true));
        QCOMPARE(m_dialogs->Texts(), QStringList(3, NotSetup1001));
        QVERIFY(setup.report.seen.value(QStringLiteral("EventQueryDataSet"))
                    .rows.contains(QStringLiteral("6|2024-03-11 10:00:00|Case Unit")));
        // The check leaves the register on the last unit it found, as a locate per download did.
        QCOMPARE(dmDataBase->L3EquipmentTbl->FieldByName(QStringLiteral("SerialNumber"))->AsString(), registered);
    }

    void noCurrentDownloadRaises()
    {
        // With no downloads there is no current download record. ReportByDownload raises
        // EDatabaseError before anything reaches the report component.
        ReportFixture::Setup setup({QStringLiteral("DELETE FROM DownloadReqTable")});
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 ReportByDownload(*dmDataBase, MakeChoice(true), setup.Output()));
        QVERIFY(setup.report.calls.isEmpty());
    }

    // OLE dates count days from 30 December 1899, and the fraction is the time of day. So 1
    // January 1900 is 2, noon adds 0.5 and six in the morning adds 0.25.
    void oleDate_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<double>("number");
        QTest::newRow("day zero") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
        QTest::newRow("1 January 1900") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 2.0;
        QTest::newRow("noon") << QDateTime(QDate(2024, 3, 10), QTime(12, 0)) << 45361.5;
        QTest::newRow("six in the morning") << QDateTime(QDate(2024, 3, 10), QTime(6, 0)) << 45361.25;
    }
    void oleDate()
    {
        QFETCH(QDateTime, value);
        QFETCH(double, number);
        QCOMPARE(OleDate(value), number);
    }
};

QTEST_MAIN(TestReportQueries)
#include "tst_reportqueries.moc"
