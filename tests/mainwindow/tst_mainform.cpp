// The main window's creation, show and close handlers: database search, backup folder,
// dormant controls, version texts and the shut-down notice; a database loaded after a start
// without one.
#include "mainwindow/MainForm.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/ShutDown.h"
#include "mainwindow/FileListControls.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/Volumes.h"
#include "store/L3Data.h"
#include "support/DatabaseFixture.h"
#include "platform/VersionInfo.h"
#include "store/L3Registry.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The user's documents folder. The tests expect the program's HalverinLogger folder, and its
// __backup subfolder, under this folder, and cleanup deletes that folder after every test.
QString Documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The trailing slash lets callers append a file name directly, as in ProgramFolder() + m_dbName.
// It is also the exact form that createMakesBackupFolderAndSetsTheWindowUp compares against
// MainFrm->AppPath.
QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

// Counts the show and hide events of a window.
class ShowHideCounter : public QObject {
public:
    int shows = 0;
    int hides = 0;
    // Returning false passes every event on to the watched window, so counting never swallows the
    // notice's own show or hide.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        else if (e->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

} // namespace

// QtTest runs init before each private slot and cleanup after it, so every test gets a fresh
// TMainFrm in the global MainFrm. Tests that make a data module put it in the global dmDataBase,
// and cleanup frees it.
class TestMainForm : public QObject {
    Q_OBJECT
    // Unique per run: the program folder is shared with the other tests.
    const QString m_dbName = QStringLiteral("hvsearch-%1.mdb").arg(QCoreApplication::applicationPid());
    // Per-run folder written to ivDATABASEPATH by init, so the form's first search place is a
    // folder that no other run shares. cleanup deletes it recursively.
    QString m_settingsFolder;
    // Its path is handed to UseMountTable and PushMountTable as the mount point of a USB drive.
    // The form is expected to show that folder in DirectoryListBox.
    QTemporaryDir m_stick;

private slots:
    // Runs once before all tests. The registry path and the device query set here stay in force
    // for every test.
    void initTestCase()
    {
        Info->RegPath = QLatin1String(ProgramRegPath);
        m_settingsFolder = QDir::tempPath() + QStringLiteral("/hvsettings-%1").arg(QCoreApplication::applicationPid());
        // Only mounts whose source starts with /dev/sdb report bus type 7; every other mount
        // reports 0. The stick tests rely on that difference to make the form see exactly one USB
        // drive.
        Volumes::VolumeMonitor::Instance().SetDeviceQuery([](const Volumes::MountEntry &m) {
            Volumes::DeviceInfo info;
            info.busType = m.source.startsWith(QLatin1String("/dev/sdb")) ? 7 : 0;
            return info;
        });
        // Every stick test uses this directory's path, so an invalid temporary directory fails the
        // run here rather than later.
        QVERIFY(m_stick.isValid());
    }
    // Name and path are reset before each test because FormCreate can overwrite ivDATABASEPATH
    // with the folder it found. An empty mount table means no USB drive at start.
    void init()
    {
        Info->SetVariable(ivDATABASENAME, m_dbName);
        Info->SetVariable(ivDATABASEPATH, m_settingsFolder);
        UseMountTable(QString());
        // Only the constructor runs here. Most tests call FormCreate themselves, but
        // statusBarPanels and timersSwitchThemselvesOff check the window straight after
        // construction.
        MainFrm = new TMainFrm();
    }
    // Both globals go back to nullptr so the next test starts without a data module. The deleted
    // files and folders are the ones the tests create, so later searches and the backup-folder
    // check start clean.
    void cleanup()
    {
        delete dmDataBase;
        dmDataBase = nullptr;
        delete MainFrm;
        MainFrm = nullptr;
        QFile::remove(ProgramFolder() + m_dbName);
        QDir(m_settingsFolder).removeRecursively();
        QDir(Documents() + QStringLiteral("/HalverinLogger")).removeRecursively();
    }

    // Each row gives where the database file is created, the answer given to the form's dialog,
    // the folder that the question names, and whether that folder ends up stored. For example,
    // "documents before program" puts the file in both places, but only the documents folder is
    // offered.
    void databaseSearch_data()
    {
        QTest::addColumn<QStringList>("places");  // where the file lies: settings, documents, program
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("offered");     // the folder named in the question, empty for none
        QTest::addColumn<bool>("stores");
        QTest::addColumn<bool>("found");
        QTest::newRow("settings path: nothing asked") << QStringList{"settings", "documents"} << int(mrOk) << "" << false << true;
        QTest::newRow("documents, OK") << QStringList{"documents"} << int(mrOk) << "documents" << true << true;
        QTest::newRow("documents, Cancel") << QStringList{"documents"} << int(mrCancel) << "documents" << false << true;
        QTest::newRow("documents before program") << QStringList{"documents", "program"} << int(mrOk) << "documents" << true << true;
        QTest::newRow("program, OK") << QStringList{"program"} << int(mrOk) << "program" << true << true;
        QTest::newRow("program, Cancel") << QStringList{"program"} << int(mrCancel) << "program" << false << true;
        // With no file anywhere, no question is asked. The form reports the program folder path as
        // missing instead.
        QTest::newRow("nowhere") << QStringList{} << int(mrOk) << "" << false << false;
    }
    void databaseSearch()
    {
        QFETCH(QStringList, places);
        QFETCH(int, answer);
        QFETCH(QString, offered);
        QFETCH(bool, stores);
        QFETCH(bool, found);
        const QString documentsFolder = Documents() + QStringLiteral("/HalverinLogger/");
        const QMap<QString, QString> folders{{"settings", m_settingsFolder + QLatin1Char('/')},
                                             {"documents", documentsFolder},
                                             {"program", ProgramFolder()}};
        // An empty place list creates nothing, which gives the "nowhere" case.
        for (const QString &place : places)
            Touch(folders[place] + m_dbName);

        // The responder records each dialog the form raises and answers it with the row's answer,
        // so FormCreate runs without a user.
        ScriptedResponder dialogs;
        dialogs.Answer(answer);
        MainFrm->FormCreate();

        QList<DialogRecord> search;
        for (const DialogRecord &r : dialogs.Records())
            search.append(r);
        // There are three outcomes. A folder offered gives one OK/Cancel confirmation defaulting
        // to Cancel; found without an offer gives no dialog; not found gives one error with OK
        // only.
        if (!offered.isEmpty()) {
            QCOMPARE(search.size(), 1);
            QCOMPARE(search[0].text, QStringLiteral("Database Found in :- ") + folders[offered] + m_dbName
                                         + QStringLiteral(" Update Registry?"));
            QCOMPARE(search[0].type, MsgDlgType::Confirmation);
            QCOMPARE(search[0].buttons, mbOKCancel);
            QCOMPARE(search[0].defaultButton, mbCancel);
        } else if (found) {
            QVERIFY(search.isEmpty());
        } else {
            QCOMPARE(search.size(), 1);
            QCOMPARE(search[0].text, QStringLiteral("Database Filename doesn't exist :- ") + ProgramFolder() + m_dbName);
            QCOMPARE(search[0].type, MsgDlgType::Error);
            QCOMPARE(search[0].buttons, MsgDlgButtons(mbOK));
        }
        // The offered folder is stored only when the row accepts. Otherwise, as in "documents,
        // Cancel", the path stays the settings folder set by init.
        QCOMPARE(Info->ReturnVariable(ivDATABASEPATH).toString(), stores ? folders[offered] : m_settingsFolder);
        QCOMPARE(Info->ReturnVariable(ivDATABASENAME).toString(), m_dbName);
        // The form opens on the database viewer only when a file was found; otherwise it opens on
        // the unit register page.
        QCOMPARE(Pages()->currentWidget(), Child(found ? "DBViewerSHT" : "UnitRegisterSHT"));
        // These members exist after FormCreate whatever the search outcome.
        QVERIFY(MainFrm->Ms1 && MainFrm->Ms2 && MainFrm->slProgNames);
    }

    // Unset, "DataBase Path" is the program's own folder, where the build puts the database: a
    // file declined in the documents folder leaves the data module looking there.
    void defaultPathIsTheProgramFolder()
    {
        // Removing the stored registry file leaves "DataBase Path" unset, so only the name set on
        // the next line is known.
        QFile::remove(TRegistry::StorePath());
        Info->SetVariable(ivDATABASENAME, m_dbName);
        Touch(Documents() + QStringLiteral("/HalverinLogger/") + m_dbName);
        ScriptedResponder dialogs;
        dialogs.Answer(mrCancel);
        MainFrm->FormCreate();
        dmDataBase = new TdmDataBase();
        dmDataBase->DataModuleCreate(dmDataBase);

        // The first text is the question about the documents folder, which is declined. The second
        // comes from DataModuleCreate looking in the program folder.
        QCOMPARE(dialogs.Texts().size(), 2);
        QCOMPARE(dialogs.Texts()[1], QStringLiteral("Database Filename doesn't exist :- ") + ProgramFolder() + m_dbName);
        QCOMPARE(Info->ReturnVariable(ivDATABASEPATH).toString(), QCoreApplication::applicationDirPath());
    }

    // After a start that found no database, "Load Database File" shows the chosen file's
    // downloads and batch count at once, and the viewer's later visits find its tables open.
    void loadedDatabaseShowsAtOnceAfterAStartWithoutOne()
    {
        // Fill is called with 20 and 60, and the grid later holds 20 rows while NumEvents reads
        // 60.
        const QString file = DatabaseFixture::TempDir() + QStringLiteral("/Site.mdb");
        DatabaseFixture::MakeDatabase(file);
        DatabaseFixture::Fill(file, 20, 60);
        const QString log = Documents() + QStringLiteral("/HalverinLogger/HalverinLog Error.log");
        // Error logging is turned on so that any failure while loading writes the log file that
        // the final check requires to be absent.
        Info->SetVariable(ivLOGFILE, true);
        ScriptedResponder dialogs;
        MainFrm->FormCreate();
        dmDataBase = new TdmDataBase();
        dmDataBase->DataModuleCreate(dmDataBase);
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
        // With no file in either folder, the start raises three dialogs: program folder missing,
        // settings folder missing, and a failed connection. They are cleared so the load is
        // checked on its own.
        QCOMPARE(dialogs.Texts(), (QStringList{QStringLiteral("Database Filename doesn't exist :- ") + ProgramFolder() + m_dbName,
                                               QStringLiteral("Database Filename doesn't exist :- ") + m_settingsFolder
                                                   + QLatin1Char('/') + m_dbName,
                                               QStringLiteral("Connection to DataBase Failed")}));
        dialogs.Clear();

        // A zero-delay timer fires only once an event loop runs, here inside the browse dialog
        // opened by the menu item. It picks the file and accepts without a user.
        QTimer::singleShot(0, MainFrm, [file] {
            MainFrm->RegistryBrowse->selectFile(file);
            static_cast<QDialog *>(MainFrm->RegistryBrowse)->accept();
        });
        auto *grid = Child<QTableView>("EventDBGrid");
        grid->setFocus();
        // F10 on the grid is expected to open the DataBase1 menu. The menu appears asynchronously,
        // hence QTRY_VERIFY, and L picks "Load Database File".
        QTest::keyClick(grid, Qt::Key_F10);
        auto *menu = Child<QMenu>("DataBase1");
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_L);

        QVERIFY2(dialogs.Records().isEmpty(), qPrintable(dialogs.Texts().join(u'\n')));
        QCOMPARE(Info->ReturnVariable(ivDATABASENAME).toString(), QStringLiteral("Site.mdb"));
        QCOMPARE(grid->model()->rowCount(), 20);
        QCOMPARE(grid->model()->columnCount(), 4);
        QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Plant ID"));
        QCOMPARE(Child<QLabel>("NumEvents")->text(), QStringLiteral("60"));

        // Leaving the viewer and coming back must keep the loaded tables; the 20-row count is
        // checked again after the visit.
        QTabBar *tabs = Pages()->tabBar();
        for (const char *page : {"UnitRegisterSHT", "DBViewerSHT"})
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(Pages()->indexOf(Child(page))).center());
        QCOMPARE(grid->model()->rowCount(), 20);
        // If a log was written, its contents become the failure message.
        QVERIFY2(!QFileInfo::exists(log), qPrintable(QString::fromUtf8(DatabaseFixture::FileBytes(log))));
    }

    void createMakesBackupFolderAndSetsTheWindowUp()
    {
        // Relies on cleanup having removed this folder after the previous test, so FormCreate must
        // create it itself.
        QVERIFY(!QDir(Documents() + QStringLiteral("/HalverinLogger")).exists());
        ScriptedResponder dialogs;
        MainFrm->FormCreate();
        QVERIFY(QDir(Documents() + QStringLiteral("/HalverinLogger/__backup")).exists());
        QCOMPARE(MainFrm->windowTitle(), QStringLiteral("Halverin Loader Data Logger (USB Stick)"));
        QCOMPARE(MainFrm->AppPath, ProgramFolder());
        QCOMPARE(MainFrm->DvrIDPos, std::uint16_t(1026));
        QCOMPARE(Child("PrintBtn")->pos(), QPoint(111, 52));
        QCOMPARE(Child<QPushButton>("SaveToDataBaseGB")->text(), QStringLiteral("Database Disabled"));
        // Without a USB drive the log file list stays out of reach.
        QVERIFY(!TabShown("LogFileListSHT"));
        QVERIFY(!MainFrm->USBAttached);
    }

    // The first four controls must be both hidden and disabled; the rest are hidden but left
    // enabled.
    void dormantControlsHidden_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("disabled");
        for (const char *name : {"ConnectBtn", "DisconnectBtn", "DownloadBtn", "StopDownLoadBTN"})
            QTest::newRow(name) << name << true;
        for (const char *name : {"GetDovraIDBtn", "DBGridDataSetRG", "SuppressWarningsCB", "Title1", "Panel1",
                                 "DataListView", "CopyFirmwareBTN", "DBCtrls1Panel", "TxMemo", "LogFileGB"})
            QTest::newRow(name) << name << false;
    }
    void dormantControlsHidden()
    {
        QFETCH(QString, name);
        QFETCH(bool, disabled);
        ScriptedResponder dialogs;
        MainFrm->FormCreate();
        auto *widget = MainFrm->findChild<QWidget *>(name);
        QVERIFY(widget);
        QVERIFY(widget->isHidden());
        QCOMPARE(!widget->isEnabled(), disabled);
    }

    // Dormant menu items and the settings and calibration pages stay out of view, while database
    // loading, record clearing and the two main pages remain.
    void dormantMenusAndPagesHidden()
    {
        ScriptedResponder dialogs;
        MainFrm->FormCreate();
        auto action = [](const char *name) { return MainFrm->findChild<QAction *>(QLatin1String(name)); };
        QVERIFY(!action("ClearDisplayUnit")->isVisible() && !action("ClearDisplayUnit")->isEnabled());
        QVERIFY(!action("N2")->isVisible() && !action("ShowDatabaseVersion1")->isVisible());
        QVERIFY(action("ClearOldRecords")->isVisible() && action("LoadDatabaseFile1")->isVisible());
        QVERIFY(!TabShown("SettingsSHT"));
        QVERIFY(!TabShown("CalDataSHT"));
        QVERIFY(TabShown("DBViewerSHT") && TabShown("UnitRegisterSHT"));
        QVERIFY(Child<QRadioButton>("DBGridDataSetRGDownLoads")->isChecked());
        QVERIFY(!Child("DownloadGB")->isHidden() && !Child("PrintBtn")->isHidden());
    }

    // No data module is created, so show finds no database and raises exactly one warning.
    void showFillsVersionTextsAndWarnsWithoutDatabase()
    {
        ScriptedResponder dialogs;
        MainFrm->FormCreate();
        // Clearing drops the start-up dialogs so that only those raised by show are compared.
        dialogs.Clear();
        MainFrm->show();
        MainFrm->show();  // a second show runs nothing again
        QCOMPARE(MainFrm->StatusPanelText(2), QStringLiteral("V1.0.0.4"));
        QCOMPARE(MainFrm->StatusPanelText(4), QStringLiteral("Ver: ") + VersionInfo::Comments());
        QCOMPARE(Child<QLabel>("Title2")->text(), QStringLiteral("Halverin Logger (USB)"));
        QCOMPARE(Child<QLabel>("NumEvents")->text(), QStringLiteral("0"));
        QCOMPARE(Pages()->currentWidget(), Child("DBViewerSHT"));
        QCOMPARE(dialogs.Texts(), QStringList{QStringLiteral("Connection to DataBase Failed")});
        QCOMPARE(dialogs.Records()[0].type, MsgDlgType::Warning);
        QVERIFY(MainFrm->isVisible());
        QVERIFY(!Child("DownloadGB")->isHidden() && Child("MainDBNav")->isEnabled());
    }

    // Runs without FormCreate: the constructor alone already creates StatusPanel0 to StatusPanel4
    // in the status bar.
    void statusBarPanels()
    {
        for (int i = 0; i < 5; ++i)
            QVERIFY(Child<QStatusBar>("StatusBar")->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(i)));
        MainFrm->SetStatusPanel(0, QStringLiteral("Not all Tables Found!"));
        MainFrm->SetStatusBarRed(true);
        QCOMPARE(MainFrm->StatusPanelText(0), QStringLiteral("Not all Tables Found!"));
        QVERIFY(MainFrm->StatusBarRed());
    }

    // The constructor starts all three timers. The query and clear-log timers must stop within
    // QTRY_VERIFY's default timeout, and the connect timer within 10 seconds.
    void timersSwitchThemselvesOff()
    {
        for (QTimer *timer : {MainFrm->USBConnectTimer, MainFrm->USBQueryTimer, MainFrm->ClrLogTimer})
            QVERIFY(timer->isActive());
        QCOMPARE(MainFrm->USBConnectTimer->interval(), 2000);
        QCOMPARE(MainFrm->USBQueryTimer->interval(), 150);
        QCOMPARE(MainFrm->ClrLogTimer->interval(), 150);
        QTRY_VERIFY(!MainFrm->USBQueryTimer->isActive() && !MainFrm->ClrLogTimer->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!MainFrm->USBConnectTimer->isActive(), 10000);
    }

    // Closing must show the shut-down notice once and hide it again before close returns. It also
    // frees slProgNames but keeps Ms1.
    void closeShowsAndHidesTheShutDownNotice()
    {
        ScriptedResponder dialogs;
        MainFrm->FormCreate();
        // cleanup does not touch fShutDown, so this test deletes it and resets the global at the
        // end.
        fShutDown = new TfShutDown();
        QCOMPARE(fShutDown->findChild<QLabel *>("ShutDownText")->text(), QStringLiteral("Shutting down......"));
        ShowHideCounter counter;
        fShutDown->installEventFilter(&counter);
        MainFrm->show();
        MainFrm->close();
        QCOMPARE(counter.shows, 1);
        QCOMPARE(counter.hides, 1);
        QVERIFY(!fShutDown->isVisible());
        QVERIFY(!MainFrm->slProgNames);
        QVERIFY(MainFrm->Ms1);  // freed only when the window is destroyed
        delete fShutDown;
        fShutDown = nullptr;
    }
    void usbDriveAtStartShowsTheLogFileList_data()
    {
        QTest::addColumn<bool>("stick");
        QTest::newRow("no USB drive") << false;
        QTest::newRow("one USB drive") << true;
    }
    void usbDriveAtStartShowsTheLogFileList()
    {
        QFETCH(bool, stick);
        // The mount table is set before FormCreate so that the start itself sees the drive.
        UseMountTable(stick ? m_stick.path() : QString());
        ScriptedResponder dialogs;
        MainFrm->FormCreate();
        QCOMPARE(TabShown("LogFileListSHT"), stick);
        QCOMPARE(MainFrm->USBAttached, stick);
    }

    // PushMountTable reaches the form asynchronously, hence QTRY_VERIFY. Arrival maps the stick to
    // drive D; removal sets USBDrv to "-" and the drive box back to C.
    void volumeArrivalAndRemovalFollowTheStick()
    {
        ScriptedResponder dialogs;
        MainFrm->FormCreate();
        QVERIFY(!TabShown("LogFileListSHT"));

        Volumes::VolumeMonitor::Instance().PushMountTable(MountTable(m_stick.path()));
        QTRY_VERIFY(MainFrm->USBAttached);
        QVERIFY(TabShown("LogFileListSHT"));
        QCOMPARE(MainFrm->USBDrv, QStringLiteral("D"));
        QCOMPARE(Child<TDriveComboBoxEx>("DriveComboBox")->Drive(), QChar(QLatin1Char('D')));
        QCOMPARE(Child<TDirectoryListBoxEx>("DirectoryListBox")->Directory(), m_stick.path());

        Volumes::VolumeMonitor::Instance().PushMountTable(MountTable(QString()));
        QTRY_VERIFY(!MainFrm->USBAttached);
        QVERIFY(!TabShown("LogFileListSHT"));
        QCOMPARE(MainFrm->USBDrv, QStringLiteral("-"));
        QCOMPARE(Child<TDriveComboBoxEx>("DriveComboBox")->Drive(), QChar(QLatin1Char('C')));
    }

    // Fill is called with 3 and 7 and returns the first download's number. After show, the
    // download table must sit on the third download: with a first download of 100 it must read
    // 102.
    void showWithOpenDatabaseCountsBatches()
    {
        const QString folder = DatabaseFixture::TempDir();
        DatabaseFixture::MakeDatabase(folder + QLatin1Char('/') + m_dbName);
        const qint64 firstDownload = DatabaseFixture::Fill(folder + QLatin1Char('/') + m_dbName, 3, 7);
        // Pointing the path at the fixture folder lets the search succeed at the first place
        // checked, so no dialog is raised.
        Info->SetVariable(ivDATABASEPATH, folder);

        ScriptedResponder dialogs;
        MainFrm->FormCreate();
        dmDataBase = new TdmDataBase();
        dmDataBase->DataModuleCreate(dmDataBase);
        MainFrm->show();

        QVERIFY2(dialogs.Records().isEmpty(), qPrintable(dialogs.Texts().join(QLatin1Char('\n'))));
        QCOMPARE(Child<QLabel>("NumEvents")->text(), QStringLiteral("7"));
        QCOMPARE(dmDataBase->L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger(), firstDownload + 2);
        QCOMPARE(Pages()->currentWidget(), Child("DBViewerSHT"));
    }
};

int main(int argc, char **argv)
{
    // A TApplication is built instead of using QTEST_MAIN so that the form runs under the
    // program's own application object. qExec then runs every private slot.
    TApplication app(argc, argv);
    TestMainForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainform.moc"
