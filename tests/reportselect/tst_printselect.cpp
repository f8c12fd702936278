// The main window's report part: "&Print" opens the report dialog modally on now, handing it the
// window's report component and program folder; the component carries the built-in definition
// from its creation and writes what the engine skips to the error log.
#include "mainwindow/MainForm.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "reportqueries/ReportFixture.h"
#include "reports/ReportSelHV_DB.h"
#include "reports/engine/ReportPreview.h"
#include "reports/frxReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// A fixed moment with 700 milliseconds, so the checks against 14:20:05 show that the dialog keeps
// whole seconds and drops the fraction.
const QDateTime Now(QDate(2024, 3, 15), QTime(14, 20, 5, 700));

QString LogPath()
{
    // The error log under the user's documents folder; tests remove it and read its entries back,
    // so each test sees only what it caused.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
           + QStringLiteral("/HalverinLogger/HalverinLog Error.log");
}

// An error log that "Log Errors" writes from now on, empty.
void FreshErrorLog()
{
    // The folder is made first so the log can be created even where it never existed.
    QVERIFY(QDir().mkpath(QFileInfo(LogPath()).path()));
    QFile::remove(LogPath());
    // The tests that call this turn the setting off again at their end, so it does not stay on for
    // later tests.
    Info->SetVariable(ivLOGFILE, true);
}

// The error log's entries, by their class lines.
QStringList LoggedClasses()
{
    QFile log(LogPath());
    // A log that was never written reads as no entries at all.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList classes;
    // An entry counts by its "Error Class: " line alone; trimming drops a trailing carriage
    // return, so two errors give e.g. {"Error Class: EReportError", "Error Class:
    // EDatabaseError"}.
    for (const QString &line : QString::fromUtf8(log.readAll()).split(u'\n'))
        if (line.startsWith(QLatin1String("Error Class: ")))
            classes << line.trimmed();
    return classes;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate replaces a file left by an earlier row; the file is closed when f leaves scope,
    // before the caller loads it.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray ShippedTemplate(const char *name)
{
    // With HV_SOURCE_DIR unset or the file missing the result is empty, which the data function's
    // size check catches.
    QFile f(qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/resources/reports/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows of numbers 1..count under the field "N"; reading fails, as a lost database would, once
// failing is set.
class FailingRows : public Report::RowSource {
public:
    explicit FailingRows(int count) : m_count(count) {}
    // Public so a test can turn failures on after preparing and off again; First, Next, Value and
    // Seek check it, while Eof, Position and HasField never fail.
    bool failing = false;
    // The name the templates use, as in DataSet="Rows" and [Rows."N"].
    QString UserName() const override { return QStringLiteral("Rows"); }
    void First() override { Check(); m_pos = 0; }
    void Next() override { Check(); ++m_pos; }
    bool Eof() const override { return m_pos >= m_count; }
    bool HasField(const QString &f) const override { return f.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0; }
    // Past the end the value is empty, otherwise it is the position plus one: after First and two
    // calls of Next it is 3.
    QVariant Value(const QString &) const override { Check(); return Eof() ? QVariant() : QVariant(m_pos + 1); }
    qint64 Position() const override { return m_pos; }
    // Check runs before the move, so a failing seek leaves the position where it was.
    void Seek(qint64 p) override { Check(); m_pos = int(p); }

private:
    void Check() const
    {
        // This text is what the error box shows, compared word for word in
        // aPageThatFailsToDrawIsToldOnce.
        if (failing)
            throw EDatabaseError(QStringLiteral("disk I/O error"));
    }
    int m_count;
    int m_pos = 0;
};

} // namespace

// Each test gets a new main window and report dialog in init, held in the globals MainFrm and
// ReportSelectHV, and loses both in cleanup.
class TestPrintSelect : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;
    std::unique_ptr<ReportFixture::Setup> m_setup;

private slots:
    void init()
    {
        Clock::Fix(Now);
        m_dialogs = std::make_unique<ScriptedResponder>();
        m_setup = std::make_unique<ReportFixture::Setup>();
        MainFrm = new TMainFrm();
        // The program folder comes from the fixture, which is why m_setup is made before the
        // window.
        MainFrm->AppPath = m_setup->appPath;
        ReportSelectHV = new TReportSelectHV();
    }
    void cleanup()
    {
        // Torn down in the reverse order of init: dialog, window, fixture, responder, then the
        // clock.
        delete ReportSelectHV;
        ReportSelectHV = nullptr;
        delete MainFrm;
        MainFrm = nullptr;
        m_setup.reset();
        m_dialogs.reset();
        Clock::Release();
    }

    void printOpensTheDialogModallyOnNow()
    {
        // Pickers left elsewhere by an earlier opening are set to now again.
        ReportSelectHV->SetDateRange(Now.addDays(-20), Now.addDays(-10));
        bool seen = false;
        // A zero timer fires inside the modal loop the click starts, so these checks run while the
        // dialog is open, and closing it lets the click return.
        QTimer::singleShot(0, [&] {
            seen = QApplication::activeModalWidget() == ReportSelectHV;
            const ReportQueries::Choice choice = ReportSelectHV->CurrentChoice();
            // The pickers were set 20 and 10 days back above, yet read now to the whole second:
            // 14:20:05.700 becomes 14:20:05.
            QCOMPARE(choice.From, QDateTime(Now.date(), QTime(14, 20, 5)));
            QCOMPARE(choice.To, QDateTime(Now.date(), QTime(14, 20, 5)));
            QCOMPARE(ReportSelectHV->ReportOutput().Report, static_cast<ReportComponent *>(MainFrm->frxReport1));
            QCOMPARE(ReportSelectHV->ReportOutput().AppPath, m_setup->appPath);
            ReportSelectHV->ClosePrintGBClick();
        });
        QTest::mouseClick(MainFrm->findChild<QAbstractButton *>(QStringLiteral("PrintBtn")), Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(!ReportSelectHV->isVisible());
        QVERIFY(m_dialogs->Records().isEmpty());
    }

    void reportComponentCarriesTheBuiltInDefinition()
    {
        TfrxReport *report = MainFrm->frxReport1;
        QVERIFY(report);
        QCOMPARE(report->objectName(), QStringLiteral("frxReport1"));
        const Report::Definition &def = report->Engine().GetDefinition();
        QCOMPARE(def.pages.size(), 1);
        QCOMPARE(def.pages.first().leftMargin, 5.0);
        QStringList texts;
        // get_if skips every object whose view is not a memo.
        for (const Report::Band &band : def.pages.first().bands)
            for (const Report::Object &object : band.objects)
                if (const auto *memo = std::get_if<Report::Memo>(&object.view))
                    texts << memo->text;
        QVERIFY(texts.contains(QStringLiteral("Halverin Loader Log Report")));
        QCOMPARE(def.dataSets.size(), 6);
        QCOMPARE(report->Variables().Count(), 0);
    }

    // What the engine skips in a template reaches the error log when "Log Errors" is on.
    void skippedTemplateContentIsLogged()
    {
        QVERIFY(QDir().mkpath(QFileInfo(LogPath()).path()));
        QFile::remove(LogPath());
        Info->SetVariable(ivLOGFILE, true);
        const QString path = m_setup->folder + QStringLiteral("/odd.fr3");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A title band holding a TfrxGaugeView, the object the log must name.
        f.write(R"(<?xml version="1.0"?><TfrxReport><TfrxReportPage Name="P"><TfrxReportTitle Name="T" Height="20">)"
                R"(<TfrxGaugeView Name="G1"/></TfrxReportTitle></TfrxReportPage></TfrxReport>)");
        f.close();
        // Loading alone must log; the report is neither prepared nor shown.
        MainFrm->frxReport1->LoadFromFile(path);
        QFile log(LogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY2(text.contains("Error Class: EReportError") && text.contains("TfrxGaugeView"), text.constData());
        Info->SetVariable(ivLOGFILE, false);
    }

    // A print that fails is shown to the operator in one error box that names the cause, and
    // logged once; no preview comes.
    void aFailedPrintIsShownAndLogged_data()
    {
        QTest::addColumn<QByteArray>("templateBytes");
        QTest::addColumn<bool>("unitsClosed");
        QTest::addColumn<QString>("shown");   // the box's text begins so; %1 the template's path
        QTest::addColumn<QString>("errorClass");
        const QByteArray shipped = ShippedTemplate(ReportQueries::AllUnitsReportName);
        QVERIFY(shipped.size() > 1000);
        const QString unreadable = QStringLiteral("The report template \"%1\" cannot be read: ");
        // Half the bytes ends the XML inside it: a 4000-byte template keeps its first 2000.
        QTest::newRow("template cut short") << shipped.left(shipped.size() / 2) << false << unreadable << "EReportError";
        QTest::newRow("template not XML") << QByteArray("This is no report template, nor XML.\n") << false << unreadable
                                          << "EReportError";
        // A sound template over a closed equipment table; the expected text begins with the
        // table's name, not the template path.
        QTest::newRow("unit table closed") << shipped << true
                                           << "L3EquipmentTbl: Cannot perform this operation on a closed dataset"
                                           << "EDatabaseError";
    }
    void aFailedPrintIsShownAndLogged()
    {
        QFETCH(QByteArray, templateBytes);
        QFETCH(bool, unitsClosed);
        QFETCH(QString, shown);
        QFETCH(QString, errorClass);
        FreshErrorLog();
        // The file Print loads for the all-units report, the program folder followed by its name,
        // as printRunsTheChosenReport shows.
        const QString path = m_setup->appPath + QLatin1String(ReportQueries::AllUnitsReportName);
        WriteFile(path, templateBytes);
        if (unitsClosed)
            dmDataBase->L3EquipmentTbl->Close();
        // The main window's real component replaces the fixture's recording output for this print.
        ReportSelectHV->SetReportOutput({MainFrm->frxReport1, m_setup->appPath});
        ReportSelectHV->SetReportGroupingRGItemIndex(1);
        ReportSelectHV->findChild<QAbstractButton *>(QStringLiteral("NoDateRangeCB"))->setChecked(true);
        bool previewed = false;
        // Should a preview open, the timer rejects it so the click still returns, and previewed
        // shows that it came.
        QTimer::singleShot(0, [&] {
            if (auto *preview = qobject_cast<Report::ReportPreview *>(QApplication::activeModalWidget())) {
                previewed = true;
                preview->reject();
            }
        });
        ReportSelectHV->findChild<QAbstractButton *>(QStringLiteral("PrintGB"))->click();
        QVERIFY(!previewed);
        // After the unit check's notes on unit 1001, when it ran.
        QVERIFY2(m_dialogs->Records().size() == (unitsClosed ? 1 : 4), qPrintable(m_dialogs->Texts().join(u'\n')));
        QVERIFY2(m_dialogs->Records().last().type == MsgDlgType::Error, qPrintable(m_dialogs->Texts().join(u'\n')));
        const QString text = m_dialogs->Records().last().text;
        // %1 takes the path, so a cut-short row expects The report template "<folder>/<name>"
        // cannot be read: followed by the cause.
        QVERIFY2(text.startsWith(shown.arg(path)), qPrintable(text));
        QCOMPARE(LoggedClasses(), QStringList{QStringLiteral("Error Class: ") + errorClass});
        Info->SetVariable(ivLOGFILE, false);
    }

    // A page that cannot be drawn is told once, in one box and one log line, however often the
    // preview repaints; another page still draws, and coming back tries the page again.
    void aPageThatFailsToDrawIsToldOnce()
    {
        FreshErrorLog();
        const QString path = m_setup->folder + QStringLiteral("/rows.fr3");
        WriteFile(path, R"(<?xml version="1.0"?>
<TfrxReport EngineOptions.DoublePass="True">
  <TfrxReportPage Name="P" PaperWidth="100" PaperHeight="100" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxMasterData Name="Master" Top="1" Height="37.8" DataSet="Rows"><TfrxMemoView Name="M" Left="0" Top="0" Width="200" Height="37.8" Text="Row [Rows.&quot;N&quot;]"/></TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)");
        TfrxReport *report = MainFrm->frxReport1;
        // 40 rows fill more than two of these small pages, which NextPage below needs.
        FailingRows rows(40);
        report->LoadFromFile(path, true);
        report->AddDataSet(&rows);
        QVERIFY(report->PrepareReport());
        QVERIFY(report->Engine().PageCount() > 2);
        std::unique_ptr<QDialog> dialog(report->CreatePreview(nullptr));
        auto *preview = qobject_cast<Report::ReportPreview *>(dialog.get());
        // Otherwise closing the preview would delete it while the unique_ptr still owns it.
        preview->setAttribute(Qt::WA_DeleteOnClose, false);
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QWidget *page = preview->findChild<QWidget *>(QStringLiteral("PreviewPage"));
        // Turned on after preparing, so the pages exist and only their drawing meets the error.
        rows.failing = true;
        // Five synchronous repaints with events processed after each; the checks expect one box
        // and one log line, not five.
        for (int i = 0; i < 5; ++i) {
            page->repaint();
            QCoreApplication::processEvents();
        }
        QCOMPARE(m_dialogs->Texts(), QStringList{QStringLiteral("disk I/O error")});
        QCOMPARE(m_dialogs->Records()[0].type, MsgDlgType::Error);
        QCOMPARE(LoggedClasses(), QStringList{QStringLiteral("Error Class: EDatabaseError")});
        // The preview's own actions fail the same way: one box, one log line.
        m_dialogs->Clear();
        // A folder that does not exist, so the export cannot write its file.
        preview->SetPdfFileForTests(m_setup->folder + QStringLiteral("/no such folder/out.pdf"));
        preview->ExportToPdf();
        QCOMPARE(m_dialogs->Records().size(), 1);
        // The export's entry joins the drawing's: two in all.
        QCOMPARE(LoggedClasses().size(), 2);
        // Drawn again once the rows can be read and the page is shown anew.
        m_dialogs->Clear();
        rows.failing = false;
        preview->NextPage();
        preview->FirstPage();
        page->repaint();
        QCoreApplication::processEvents();
        QVERIFY(m_dialogs->Records().isEmpty());
        // rows lives only in this test while the report lives until cleanup, so it is taken out
        // before it goes out of scope.
        report->RemoveDataSet(&rows);
        Info->SetVariable(ivLOGFILE, false);
    }
};

QTEST_MAIN(TestPrintSelect)
#include "tst_printselect.moc"
