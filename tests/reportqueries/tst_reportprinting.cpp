// Printing end to end: the report dialog's print operations on a small database, through the
// real report component with the shipped templates, to the pages of the preview and a PDF.
#include "engine/PageTexts.h"
#include "platform/Dialogs.h"
#include "reportqueries/ReportFixture.h"
#include "reports/engine/ReportPreview.h"
#include "reports/frxReport.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// The program folder of the fixture gets the shipped templates in place of its empty files.
void InstallShippedTemplates(const QString &appPath)
{
    const QString shipped = qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/resources/reports/");
    for (const char *name : {ReportQueries::DownloadReportName, ReportQueries::AllUnitsReportName}) {
        QFile::remove(appPath + QLatin1String(name));
        QVERIFY(QFile::copy(shipped + QLatin1String(name), appPath + QLatin1String(name)));
    }
}

// Runs print; when the preview comes up modally, hands it to look and closes it. false when no
// preview came.
bool WithPreview(const std::function<void()> &print, const std::function<void(Report::ReportPreview &)> &look)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<Report::ReportPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        poll.stop();
        seen = true;
        look(*preview);
        preview->reject();
    });
    poll.start();
    print();
    return seen;
}

// Weights as the templates show them; the fixture's batch of download n weighs a whole number.
QString Weight(double w) { return QString::number(w, 'f', 2) + u't'; }

// One batch per weight of shown, none of left.
void ShowsBatches(const QStringList &texts, const QStringList &shown, const QStringList &left)
{
    QCOMPARE(texts.count(QStringLiteral("Strt:")), shown.size());
    for (const QString &w : shown)
        QVERIFY2(texts.contains(w), qPrintable(w));
    for (const QString &w : left)
        QVERIFY2(!texts.contains(w), qPrintable(w));
}

} // namespace

class TestReportPrinting : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;
    std::unique_ptr<ReportFixture::Setup> m_setup;
    std::unique_ptr<TfrxReport> m_report;
    QStringList m_log;

    ReportQueries::Output Output() { return {m_report.get(), m_setup->appPath}; }
    static ReportQueries::Choice Range(bool all)
    {
        return {all, ReportFixture::From, ReportFixture::To, QString()};
    }

private slots:
    void init()
    {
        m_dialogs = std::make_unique<ScriptedResponder>();
        m_setup = std::make_unique<ReportFixture::Setup>();
        InstallShippedTemplates(m_setup->appPath);
        m_log.clear();
        m_report = std::make_unique<TfrxReport>(nullptr, [this](const QString &line) { m_log << line; });
    }
    void cleanup()
    {
        m_report.reset();
        m_setup.reset();
        m_dialogs.reset();
    }

    void oneDownloadShowsItsBatches_data()
    {
        QTest::addColumn<bool>("noDateRange");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("left");
        // Download 1: the batch of the From day's first second and the one late on the To day
        // are in the range; the one of the day before and the one of the day after are not.
        QTest::newRow("range") << false << QStringList{Weight(3), Weight(4)} << QStringList{Weight(2), Weight(5)};
        QTest::newRow("all dates") << true << QStringList{Weight(2), Weight(3), Weight(4), Weight(5)} << QStringList{};
    }
    void oneDownloadShowsItsBatches()
    {
        QFETCH(bool, noDateRange);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, left);
        ReportFixture::SelectDownload(1);
        ReportQueries::Choice choice = Range(noDateRange);
        choice.DownloadId = QStringLiteral("1");
        QStringList texts;
        const QString pdf = m_setup->folder + QStringLiteral("/download.pdf");
        QVERIFY(WithPreview([&] { ReportQueries::ReportByDownload(*dmDataBase, choice, Output()); },
                            [&](Report::ReportPreview &preview) {
                                texts = ReportTexts(m_report->Engine());
                                preview.SetPdfFileForTests(pdf);
                                preview.ExportToPdf();
                            }));
        QVERIFY(m_dialogs->Records().isEmpty());
        QVERIFY(texts.contains(QStringLiteral("Halverin Loader Log Report - One Download")));
        ShowsBatches(texts, shown, left);
        // The download's unit comes from the unit query; the variables reach the template.
        QVERIFY(texts.contains(QStringLiteral("Loader One")));
        QCOMPARE(texts.contains(QStringLiteral("All dates")), noDateRange);
        QCOMPARE(texts.filter(QStringLiteral("Page 1 of 1")).size(), 1);
        QVERIFY(DatabaseFixture::FileBytes(pdf).startsWith("%PDF-"));
        QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join(u'\n')));
    }

    void allUnitsShowRegisteredUnitsOnly_data()
    {
        QTest::addColumn<bool>("noDateRange");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("left");
        // Downloads of unit 1001 (2, 4, 5) are not registered; in the range download 1 keeps two
        // batches and download 3 both of its own.
        QTest::newRow("range") << false << QStringList{Weight(3), Weight(4), Weight(7), QStringLiteral("12.50t")}
                               << QStringList{Weight(2), Weight(5), Weight(6), Weight(8)};
        QTest::newRow("all dates") << true
                                   << QStringList{Weight(2), Weight(3), Weight(4), Weight(5), Weight(7),
                                                  QStringLiteral("12.50t")}
                                   << QStringList{Weight(6), Weight(8)};
    }
    void allUnitsShowRegisteredUnitsOnly()
    {
        QFETCH(bool, noDateRange);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, left);
        QStringList texts;
        QVERIFY(WithPreview([&] { ReportQueries::ReportAllData(*dmDataBase, Range(noDateRange), Output()); },
                            [&](Report::ReportPreview &) { texts = ReportTexts(m_report->Engine()); }));
        // One box per download of the unregistered unit, before the report.
        QCOMPARE(m_dialogs->Records().size(), 3);
        ShowsBatches(texts, shown, left);
        QVERIFY(texts.contains(QStringLiteral("Loader One")));
        QVERIFY(texts.contains(QStringLiteral("Loader Three")));
        QVERIFY(!texts.contains(QStringLiteral("1001")));
        // Rows in the statement's order (unit, download, start time), as drawn page by page.
        if (noDateRange) {
            QStringList weights = texts.filter(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\dt$")));
            weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
            QCOMPARE(weights, (QStringList{Weight(2), Weight(3), Weight(4), Weight(5), Weight(7), Weight(12),
                                           QStringLiteral("12.50t")}));
        }
        QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join(u'\n')));
    }

    // "Loader Number :" shows the download's own unit number, whether the unit is registered or not.
    void loaderNumberIsTheDownloadsUnit_data()
    {
        QTest::addColumn<int>("download");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("description");
        QTest::newRow("registered unit") << 1 << "1000" << "Loader One";
        QTest::newRow("unit not registered") << 2 << "1001" << "";
    }
    void loaderNumberIsTheDownloadsUnit()
    {
        QFETCH(int, download);
        QFETCH(QString, unit);
        QFETCH(QString, description);
        ReportFixture::SelectDownload(download);
        ReportQueries::Choice choice = Range(true);
        choice.DownloadId = QString::number(download);
        QStringList texts;
        QVERIFY(WithPreview([&] { ReportQueries::ReportByDownload(*dmDataBase, choice, Output()); },
                            [&](Report::ReportPreview &) { texts = ReportTexts(m_report->Engine()); }));
        const qsizetype label = texts.indexOf(QStringLiteral("Loader Number :"));
        QVERIFY(label >= 0);
        QCOMPARE(texts.value(label + 1), unit);
        QCOMPARE(texts.contains(QStringLiteral("Loader One")), !description.isEmpty());
    }

    // The preview opens with the page, not the zoom box, taking the keys; Home and End turn to
    // the first and the last page (also where the zoom box has the focus), and the zoom stays.
    void homeAndEndTurnToTheFirstAndLastPage_data()
    {
        QTest::addColumn<bool>("inZoomBox");
        QTest::newRow("as the preview opens") << false;
        QTest::newRow("in the zoom box") << true;
    }
    void homeAndEndTurnToTheFirstAndLastPage()
    {
        QFETCH(bool, inZoomBox);
        // Enough batches for several pages.
        DatabaseFixture::Exec(m_setup->folder + QStringLiteral("/HVLLoggerDB.mdb"),
                              QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
                                             "INSERT INTO EventTable (DownLoad, DateTime, EndDateTime, TotalWeight, "
                                             "StartWeight, TruckID, Product, NoOfBuckets) SELECT 1, '2024-03-11 10:00:00', "
                                             "'2024-03-11 10:10:00', 1, 1, 'T1', 'SAND', 1 FROM n"));
        ReportFixture::SelectDownload(1);
        ReportQueries::Choice choice = Range(true);
        choice.DownloadId = QStringLiteral("1");
        QVERIFY(WithPreview([&] { ReportQueries::ReportByDownload(*dmDataBase, choice, Output()); },
                            [&](Report::ReportPreview &preview) {
                                auto *zoom = preview.findChild<QComboBox *>(QStringLiteral("ZoomBox"));
                                QWidget *focus = preview.focusWidget();
                                QVERIFY(focus);
                                QCOMPARE(focus->objectName(), QStringLiteral("PreviewScroll"));
                                QWidget *keys = inZoomBox ? zoom : focus;
                                const int zoomIndex = zoom->currentIndex();
                                // End waits for the count; the expected last page must not be read before it.
                                QTRY_VERIFY(m_report->Engine().PageCountKnown());
                                const int last = m_report->Engine().PageCount() - 1;
                                QVERIFY(last >= 2);
                                const struct {
                                    Qt::Key key;
                                    Qt::KeyboardModifiers modifiers;
                                    int page;
                                } steps[] = {{Qt::Key_End, Qt::NoModifier, last},
                                             {Qt::Key_Home, Qt::NoModifier, 0},
                                             {Qt::Key_PageDown, Qt::NoModifier, 1},
                                             {Qt::Key_End, Qt::ControlModifier, last},
                                             {Qt::Key_PageUp, Qt::NoModifier, last - 1},
                                             {Qt::Key_Home, Qt::ControlModifier, 0}};
                                for (const auto &step : steps) {
                                    QTest::keyClick(keys, step.key, step.modifiers);
                                    QCOMPARE(preview.CurrentPage(), step.page);
                                }
                                QCOMPARE(zoom->currentIndex(), zoomIndex);
                            }));
    }

    // Each print lays the report out from its own template: the second one shows nothing of the first.
    void printingAgainReloadsTheTemplate()
    {
        QStringList first, second;
        QVERIFY(WithPreview([&] { ReportQueries::ReportAllData(*dmDataBase, Range(true), Output()); },
                            [&](Report::ReportPreview &) { first = ReportTexts(m_report->Engine()); }));
        ReportFixture::SelectDownload(3);
        ReportQueries::Choice choice = Range(true);
        choice.DownloadId = QStringLiteral("3");
        QVERIFY(WithPreview([&] { ReportQueries::ReportByDownload(*dmDataBase, choice, Output()); },
                            [&](Report::ReportPreview &) { second = ReportTexts(m_report->Engine()); }));
        QVERIFY(first.filter(QStringLiteral("One Download")).isEmpty());
        QVERIFY(second.contains(QStringLiteral("Halverin Loader Log Report - One Download")));
        QCOMPARE(second.count(QStringLiteral("Strt:")), 2);
        QVERIFY(!second.contains(QStringLiteral("Loader One")));
    }
};

QTEST_MAIN(TestReportPrinting)
#include "tst_reportprinting.moc"
