// The report selection dialog: what it shows at its first and later openings, the visibility
// rule, "No Date (All)", browsing the downloads with the unit description, and "Print"/"Close".
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "reportqueries/ReportFixture.h"
#include "reports/ReportSelHV_DB.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QtTest>
#include <memory>

using DataAccess::DataSet;

namespace {

// A missing control ends the whole run with its name, rather than a null pointer in some later
// line.
template <typename T>
T *Child(const char *name)
{
    T *child = ReportSelectHV->findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("no control %s", name);
    return child;
}

// 700 milliseconds past the second, which firstOpening shows the dialog dropping.
const QDateTime Now(QDate(2024, 3, 15), QTime(14, 20, 5, 700));

// What the main window's "&Print" does: both pickers to now, then the dialog shown modally.
void Open()
{
    ReportSelectHV->SetDateRange(Clock::Now(), Clock::Now());
    // open() shows the dialog window-modal and returns at once, unlike exec(), so the test goes on
    // while it is up.
    ReportSelectHV->open();
    // Waits until the window is really on screen, so the visibility checks can see it.
    QVERIFY(QTest::qWaitForWindowExposed(ReportSelectHV));
}

void Click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

struct Shown {
    bool downloadGroup, navigator;
};

// isVisible is false while any parent is hidden, so these read true only after Open.
Shown Visibility()
{
    return {Child<QWidget>("AdvGroupBox2")->isVisible(), Child<QWidget>("DBAdvGlowNavigator1")->isVisible()};
}

QStringList DownloadFields()
{
    // In the expected lists below these read as unit, download and unit description, e.g. {"1002",
    // "3", "Loader Three"} for download 3.
    return {Child<QLineEdit>("DBAdvEdit1")->text(), Child<QLineEdit>("DBAdvEdit3")->text(), Child<QLineEdit>("DBAdvEdit4")->text()};
}

} // namespace

// Each test gets a new dialog whose output comes from the fixture, the same fixture whose report
// printRunsTheChosenReport reads back.
class TestReportSelect : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;
    std::unique_ptr<ReportFixture::Setup> m_setup;

private slots:
    void init()
    {
        Clock::Fix(Now);
        m_dialogs = std::make_unique<ScriptedResponder>();
        m_setup = std::make_unique<ReportFixture::Setup>();
        ReportSelectHV = new TReportSelectHV();
        ReportSelectHV->SetReportOutput(m_setup->Output());
    }
    // Deleted and nulled so the next init starts from a new dialog; the clock is released last.
    void cleanup()
    {
        delete ReportSelectHV;
        ReportSelectHV = nullptr;
        m_setup.reset();
        m_dialogs.reset();
        Clock::Release();
    }

    void firstOpening()
    {
        Open();
        QCOMPARE(ReportSelectHV->windowTitle(), QStringLiteral("Select Report"));
        QCOMPARE(ReportSelectHV->size(), QSize(446, 324));
        QCOMPARE(ReportSelectHV->ReportGroupingRGItemIndex(), 1);
        QVERIFY(!Visibility().downloadGroup);
        QVERIFY(!Visibility().navigator);
        QVERIFY(!Child<QCheckBox>("NoDateRangeCB")->isChecked());
        QVERIFY(Child<QDateTimeEdit>("FromDateTimePicker")->isEnabled() && Child<QDateTimeEdit>("ToDateTimePicker")->isEnabled());
        QCOMPARE(Child<QDateTimeEdit>("FromDateTimePicker")->date(), Now.date());
        QCOMPARE(Child<QDateTimeEdit>("ToDateTimePicker")->date(), Now.date());
        QVERIFY(Child<QDateTimeEdit>("FromDateTimePicker")->calendarPopup());
        // The time of day stays with the date, to the whole second.
        QCOMPARE(ReportSelectHV->CurrentChoice().From, QDateTime(Now.date(), QTime(14, 20, 5)));
        QCOMPARE(ReportSelectHV->CurrentChoice().To, QDateTime(Now.date(), QTime(14, 20, 5)));
        QVERIFY(m_dialogs->Records().isEmpty());
    }

    void groupingShowsAndHidesTheDownloadChoice()
    {
        Open();
        Click(Child<QAbstractButton>("ReportGroupingRGItem0"));
        QCOMPARE(ReportSelectHV->ReportGroupingRGItemIndex(), 0);
        QVERIFY(Visibility().downloadGroup && Visibility().navigator);
        Click(Child<QAbstractButton>("ReportGroupingRGItem1"));
        QVERIFY(!Visibility().downloadGroup && !Visibility().navigator);
    }

    // The download shown is the data module's current one, which the viewer shares.
    void showsTheCurrentDownloadWithItsUnit_data()
    {
        QTest::addColumn<qint64>("downLoad");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("registered") << qint64(3) << QStringList{"1002", "3", "Loader Three"};
        // Download 2 belongs to unit 1001, which has no description, so the third field is empty.
        QTest::newRow("not registered") << qint64(2) << QStringList{"1001", "2", ""};
    }
    void showsTheCurrentDownloadWithItsUnit()
    {
        QFETCH(qint64, downLoad);
        QFETCH(QStringList, fields);
        // The download is chosen in the data module before the dialog opens; the dialog shows
        // whatever row is current.
        ReportFixture::SelectDownload(downLoad);
        ReportSelectHV->SetReportGroupingRGItemIndex(0);
        Open();
        QCOMPARE(DownloadFields(), fields);
        QVERIFY(!Child<QLineEdit>("DBAdvEdit2")->text().isEmpty());
        // The first field is shown but cannot be edited.
        QVERIFY(!Child<QLineEdit>("DBAdvEdit1")->isEnabled());
    }

    void navigatorMovesTheDownloadAndRereadsTheUnit()
    {
        ReportFixture::SelectDownload(4);
        ReportSelectHV->SetReportGroupingRGItemIndex(0);
        Open();
        int queries = 0;
        // Counts each opening of the equipment query: once per navigator click, so three after
        // Prior, First and Last.
        connect(dmDataBase->L3EquipmentQuery, &DataSet::AfterOpen, this, [&] { ++queries; });
        Click(Child<QAbstractButton>("DBAdvGlowNavigator1Prior"));
        // Prior from download 4 lands on row 2, which holds download 3.
        QCOMPARE(dmDataBase->L3DownLoadTbl->RecNo(), qint64(2));
        QCOMPARE(DownloadFields(), (QStringList{"1002", "3", "Loader Three"}));
        Click(Child<QAbstractButton>("DBAdvGlowNavigator1First"));
        QCOMPARE(DownloadFields(), (QStringList{"1000", "1", "Loader One"}));
        Click(Child<QAbstractButton>("DBAdvGlowNavigator1Last"));
        QCOMPARE(DownloadFields(), (QStringList{"1001", "5", ""}));
        QCOMPARE(queries, 3);
        // Next on the last row leaves it there and still asks again.
        Click(Child<QAbstractButton>("DBAdvGlowNavigator1Next"));
        // Row 4, the last, holding download 5 as Last showed.
        QCOMPARE(dmDataBase->L3DownLoadTbl->RecNo(), qint64(4));
        QCOMPARE(queries, 4);
    }

    // Choices in the dialog outlive its closing; only the pickers return to the clock's date at
    // each Open.
    void choicesCarryOverWhilePickersResetToToday()
    {
        Open();
        Click(Child<QCheckBox>("NoDateRangeCB"));
        QVERIFY(!Child<QDateTimeEdit>("FromDateTimePicker")->isEnabled() && !Child<QDateTimeEdit>("ToDateTimePicker")->isEnabled());
        Click(Child<QAbstractButton>("ReportGroupingRGItem0"));
        // The changed date and the ticked box are left in place when the dialog closes.
        Child<QDateTimeEdit>("FromDateTimePicker")->setDate(QDate(2024, 1, 2));
        Click(Child<QAbstractButton>("ClosePrintGB"));
        QVERIFY(!ReportSelectHV->isVisible());

        // A day later: the pickers must show the new day, not 2 January, while the tick and the
        // grouping stay.
        Clock::Fix(Now.addDays(1));
        Open();
        QVERIFY(Child<QCheckBox>("NoDateRangeCB")->isChecked());
        QVERIFY(!Child<QDateTimeEdit>("FromDateTimePicker")->isEnabled() && !Child<QDateTimeEdit>("ToDateTimePicker")->isEnabled());
        QCOMPARE(ReportSelectHV->ReportGroupingRGItemIndex(), 0);
        QVERIFY(Visibility().downloadGroup && Visibility().navigator);
        QCOMPARE(Child<QDateTimeEdit>("FromDateTimePicker")->date(), Now.date().addDays(1));

        Click(Child<QCheckBox>("NoDateRangeCB"));
        QVERIFY(Child<QDateTimeEdit>("FromDateTimePicker")->isEnabled() && Child<QDateTimeEdit>("ToDateTimePicker")->isEnabled());
    }

    // "Print" runs the chosen report on what the dialog shows and leaves the dialog open.
    void printRunsTheChosenReport_data()
    {
        QTest::addColumn<int>("grouping");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("printDownloadDate");
        QTest::newRow("by download") << 0 << QString::fromLatin1(ReportQueries::DownloadReportName) << 1;
        QTest::newRow("all units") << 1 << QString::fromLatin1(ReportQueries::AllUnitsReportName) << 0;
    }
    void printRunsTheChosenReport()
    {
        QFETCH(int, grouping);
        QFETCH(QString, name);
        QFETCH(int, printDownloadDate);
        ReportFixture::SelectDownload(4);
        ReportSelectHV->SetReportGroupingRGItemIndex(grouping);
        Open();
        if (grouping == 0)
            Click(Child<QAbstractButton>("DBAdvGlowNavigator1Prior"));
        // Ticked, so FromDate goes to the report as 0.
        Click(Child<QCheckBox>("NoDateRangeCB"));
        Click(Child<QAbstractButton>("PrintGB"));
        const RecordingReport &report = m_setup->report;
        // The first call loads the chosen template from the program folder and the last shows it;
        // what lies between is not checked here.
        QCOMPARE(report.calls.first(), QStringLiteral("LoadFromFile ") + m_setup->appPath + name);
        QCOMPARE(report.calls.last(), QStringLiteral("ShowReport"));
        QCOMPARE(report.variables.value(QStringLiteral("PrintDownloadDate")).toInt(), printDownloadDate);
        QCOMPARE(report.variables.value(QStringLiteral("FromDate")), QVariant(0));
        if (grouping == 0) {
            QCOMPARE(report.seen.value(QStringLiteral("DownLoadEventQueryDataSet")).count, qint64(1));
            QCOMPARE(dmDataBase->L3DownLoadEventQuery->FieldByName(QStringLiteral("DownLoad"))->AsInteger(), 3);
            QCOMPARE(report.seen.value(QStringLiteral("EventQueryDataSet")).count, qint64(2));
        }
        QVERIFY(ReportSelectHV->isVisible());
    }
};

QTEST_MAIN(TestReportSelect)
#include "tst_reportselect.moc"
