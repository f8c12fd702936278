// Start-up: one instance at a time across real processes, the creation order of the windows,
// and the splash around it.
#include "mainwindow/EditSerial.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/ShutDown.h"
#include "mainwindow/SplashScr.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "reports/ClearRecords.h"
#include "reports/ReportSelHV_DB.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "support/DatabaseFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QtTest>
#include <csignal>

namespace {

QString ProgramPath()
{
    return qEnvironmentVariable("HV_BUILD_DIR") + QStringLiteral("/bin/qzHalverinLogUSB");
}

// Starts the program with its dialogs printed to stdout and answered with their default button.
void StartProgram(QProcess &process)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HV_DIALOGS_TO_STDOUT"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(ProgramPath(), {});
}

// The first dialog line shows the program got past the instance check into its start-up.
QByteArray FirstLine(QProcess &process)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(30000))
            return QByteArray();
    }
    return process.readLine().trimmed();
}

const QByteArray kRefused = "ApplicationMessageBox|Halverin Loader Data Logger|Program already running|48";

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // No database where the settings point: the start-up shows its dialogs (next to the
        // program, where the settings point by default, the build has put one).
        Info->RegPath = QLatin1String(ProgramRegPath);
        Info->SetVariable(ivDATABASEPATH, QDir::tempPath() + QStringLiteral("/hv-no-database"));
    }

    void secondInstanceIsRefusedUntilTheFirstEnds()
    {
        if (!QFile::exists(ProgramPath()))
            QSKIP("program not built");
        QProcess first;
        StartProgram(first);
        const QByteArray firstLine = FirstLine(first);
        QVERIFY2(!firstLine.isEmpty() && firstLine != kRefused, firstLine.constData());

        const QByteArray registryBefore = [] {
            QFile f(TRegistry::StorePath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QProcess second;
        StartProgram(second);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardOutput().trimmed(), kRefused);
        QFile registry(TRegistry::StorePath());
        QVERIFY(registry.open(QIODevice::ReadOnly));
        QCOMPARE(registry.readAll(), registryBefore);
        QCOMPARE(first.state(), QProcess::Running);

        // A crashed instance leaves nothing that blocks the next start.
        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(30000));
        QProcess third;
        StartProgram(third);
        const QByteArray thirdLine = FirstLine(third);
        QVERIFY2(!thirdLine.isEmpty() && thirdLine != kRefused, thirdLine.constData());
        third.kill();
        QVERIFY(third.waitForFinished(30000));
    }

    void windowsAreCreatedInOrderBehindTheSplash()
    {
        struct Seen {
            bool mainFrm, dataModule, clearRecrds, splashVisible;
            QString regPath;
        };
        QList<Seen> seen;
        Dialogs::SetResponder([&](const DialogRecord &) {
            seen.append({MainFrm != nullptr, dmDataBase != nullptr, ClearRecrds != nullptr, fSplashScreen && fSplashScreen->isVisible(),
                         Info->RegPath});
            return int(mrCancel);
        });
        CreateForms();
        Dialogs::SetResponder(nullptr);

        // The database search asks from inside the main window's creation: the main window is
        // already in its global, the later windows are not made yet, the splash is up.
        QVERIFY(!seen.isEmpty());
        QVERIFY(seen[0].mainFrm);
        QVERIFY(!seen[0].dataModule);
        QVERIFY(!seen[0].clearRecrds);
        QVERIFY(seen[0].splashVisible);
        QCOMPARE(seen[0].regPath, QStringLiteral("\\software\\Korvane\\HalverinLoggerUSB"));

        // The data module's own question about the missing file comes after the window's search.
        QVERIFY(seen.size() >= 2);
        QVERIFY(seen.last().dataModule && !seen.last().clearRecrds && seen.last().splashVisible);
        QVERIFY(MainFrm && dmDataBase && ClearRecrds && ReportSelectHV && SerialNumberFRM && fShutDown);
        QVERIFY(!fSplashScreen);
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("qzHalverinLogUSB"));
        QCOMPARE(MainFrm->windowTitle(), QStringLiteral("Halverin Loader Data Logger (USB Stick)"));
        QVERIFY(!MainFrm->isVisible());

        ScriptedResponder dialogs;
        ShowMainForm();
        QVERIFY(MainFrm->isVisible());
        QCOMPARE(MainFrm->StatusPanelText(2), QStringLiteral("V1.0.0.4"));
        DestroyForms();
        QVERIFY(!MainFrm && !dmDataBase && !fShutDown);
    }

    // The windows made at start-up are wired to each other: a clearing of records shows the new
    // batch count in the main window.
    void clearedRecordsRefreshTheMainWindowsCount()
    {
        const QString file = DatabaseFixture::MakeProgramDatabase();
        DatabaseFixture::Fill(file, 2, 5);
        Info->SetVariable(ivDATABASEPATH, QFileInfo(file).absolutePath());
        Info->SetVariable(ivDATABASENAME, QFileInfo(file).fileName());
        ScriptedResponder dialogs;
        CreateForms();
        auto *count = MainFrm->findChild<QLabel *>(QStringLiteral("NumEvents"));
        count->setText(QString());
        emit ClearRecrds->BatchCountChanged();
        QCOMPARE(count->text(), QStringLiteral("5"));
        DestroyForms();
    }

    void splashTexts()
    {
        TfSplashScreen splash;
        splash.FormCreate();
        QCOMPARE(splash.findChild<QLabel *>("Line1Lbl")->text(), QStringLiteral("Halverin Logger - USB Stick"));
        QCOMPARE(splash.findChild<QLabel *>("Line2Lbl")->text(), QStringLiteral("Data"));
        QCOMPARE(splash.findChild<QLabel *>("Line3Lbl")->text(), QStringLiteral("Viewing"));
        QCOMPARE(splash.findChild<QLabel *>("Line4Lbl")->text(), QStringLiteral("Package"));
        QCOMPARE(splash.findChild<QWidget *>("SplashPanel")->size(), QSize(357, 264));
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
