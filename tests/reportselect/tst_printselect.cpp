// The main window's report part: "&Print" opens the report dialog modally on now, handing it the
// window's report component and program folder; the component carries the built-in definition
// from its creation and writes what the engine skips to the error log.
#include "mainwindow/MainForm.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "reportqueries/ReportFixture.h"
#include "reports/ReportSelHV_DB.h"
#include "reports/engine/frxReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

const QDateTime Now(QDate(2024, 3, 15), QTime(14, 20, 5, 700));

QString LogPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
           + QStringLiteral("/HalverinLogger/HalverinLog Error.log");
}

} // namespace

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
        MainFrm->AppPath = m_setup->appPath;
        ReportSelectHV = new TReportSelectHV();
    }
    void cleanup()
    {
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
        QTimer::singleShot(0, [&] {
            seen = QApplication::activeModalWidget() == ReportSelectHV;
            const ReportQueries::Choice choice = ReportSelectHV->CurrentChoice();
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
        for (const Report::Band &band : def.pages.first().bands)
            for (const Report::Object &object : band.objects)
                texts << object.text;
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
        f.write(R"(<?xml version="1.0"?><TfrxReport><TfrxReportPage Name="P"><TfrxReportTitle Name="T" Height="20">)"
                R"(<TfrxGaugeView Name="G1"/></TfrxReportTitle></TfrxReportPage></TfrxReport>)");
        f.close();
        MainFrm->frxReport1->LoadFromFile(path);
        QFile log(LogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY2(text.contains("Error Class: EReportError") && text.contains("TfrxGaugeView"), text.constData());
        Info->SetVariable(ivLOGFILE, false);
    }
};

QTEST_MAIN(TestPrintSelect)
#include "tst_printselect.moc"
