// The "Log File List" page: the folders it shows with and without a stick, the page control's
// change handler (run by the operator's page changes only), the file list's pop-up menu and
// "Load File from Directory".
#include "mainwindow/FileListControls.h"
#include "mainwindow/FileListPage.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Volumes.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "support/DatabaseFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

// Look up the page's controls by object name on each call, so every test sees the controls of its
// own newly created form.
TCheckFileListBoxEx *List() { return Child<TCheckFileListBoxEx>("CheckFileListBox"); }
TDriveComboBoxEx *Drives() { return Child<TDriveComboBoxEx>("DriveComboBox"); }
TDirectoryListBoxEx *Folders() { return Child<TDirectoryListBoxEx>("DirectoryListBox"); }
// findChild returns null when no action has this name.
QAction *Action(const char *name) { return MainFrm->findChild<QAction *>(QLatin1String(name)); }

QString Documents()
{
    // Base folder when no stick is present. Cleanup deletes it after every test, so each test
    // starts without logger folders.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The operator's click on a page's tab.
void ClickTab(const char *page)
{
    QTabBar *bar = Pages()->tabBar();
    const int index = Pages()->indexOf(Child(page));
    // A hidden tab fails here. Being a void helper, the failure only leaves ClickTab; the calling
    // test keeps running.
    QVERIFY(Pages()->isTabVisible(index));
    // Clicks the centre of the tab's rectangle, as the operator would, so the page change counts
    // as operator input.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(Pages()->currentIndex(), index);
}

QStringList Items()
{
    // Texts in list order, for comparison against an expected order.
    QStringList names;
    for (int i = 0; i < List()->count(); ++i)
        names << List()->item(i)->text();
    return names;
}

} // namespace

class TestFileListPage : public QObject {
    Q_OBJECT
    QString m_stick;

    static void ShowTab()
    {
        // Makes the tab visible directly, without changing the current page; callers then click
        // it.
        Pages()->setTabVisible(Pages()->indexOf(Child("LogFileListSHT")), true);
    }
    void Start(bool stick)
    {
        // An empty path gives a mount table without the stick; otherwise the stick folder is
        // offered as mounted. USBAttached later reflects which one was used.
        UseMountTable(stick ? m_stick : QString());
        // Held while the form is created, so any dialog raised during start-up goes to it instead
        // of waiting.
        ScriptedResponder quiet;
        MainFrm = new TMainFrm();
        MainFrm->FormCreate();
        MainFrm->show();
        // Clicks and key presses on the tab bar need the window on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
    }

    // The operator's input on the page control: a click on tab target, or a step.
    static void OperatorInput(const QString &input, int target)
    {
        QTabBar *bar = Pages()->tabBar();
        if (input == QLatin1String("click")) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(target).center());
        } else if (input.startsWith(QLatin1String("wheel"))) {
            // The wheel event is aimed at the current tab, so no tab is clicked by it.
            const QPointF at = bar->tabRect(Pages()->currentIndex()).center();
            // 120 is one standard wheel step. "up" gives a positive delta, anything else a
            // negative one.
            const QPoint delta(0, input.endsWith(QLatin1String("up")) ? 120 : -120);
            // Sent straight to the tab bar, which handles the wheel by stepping tabs.
            QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &wheel);
        } else if (input == QLatin1String("right") || input == QLatin1String("left")) {
            // Arrow keys go to the tab bar; target is used by clicks only.
            QTest::keyClick(bar, input == QLatin1String("right") ? Qt::Key_Right : Qt::Key_Left);
        } else {
            // Every other input is Ctrl+Tab on the tab widget. An input containing "shift" becomes
            // Key_Backtab, which is how Shift+Tab arrives in Qt.
            const bool back = input.contains(QLatin1String("shift"));
            QTest::keyClick(Pages(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                            back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        }
    }

private slots:
    void initTestCase()
    {
        Info->RegPath = QLatin1String(ProgramRegPath);
        // Points the database at a temporary folder, so the form can open one without touching
        // real data.
        Info->SetVariable(ivDATABASEPATH, DatabaseFixture::TempDir());
        // Only mounts whose source begins with /dev/sdb report bus type 7; all others report 0.
        // The tests rely on this to tell the stick's mount apart.
        Volumes::VolumeMonitor::Instance().SetDeviceQuery([](const Volumes::MountEntry &m) {
            Volumes::DeviceInfo info;
            info.busType = m.source.startsWith(QLatin1String("/dev/sdb")) ? 7 : 0;
            return info;
        });
    }
    void init()
    {
        // A new temporary folder per test serves as the stick's mount point.
        m_stick = DatabaseFixture::TempDir();
    }
    void cleanup()
    {
        // The form is rebuilt by each test, and both folders are emptied so no files carry over.
        delete MainFrm;
        MainFrm = nullptr;
        QDir(Documents()).removeRecursively();
        QDir(m_stick).removeRecursively();
    }

    void folderAndMask_data()
    {
        QTest::addColumn<bool>("stick");
        QTest::addColumn<QStringList>("folders");   // made below the stick or the documents folder
        QTest::addColumn<QString>("shown");          // the folder the page shows
        QTest::addColumn<QChar>("drive");
        // With a stick the drive is D, and the page shows the stick's HALVERIN folder if it
        // exists, else the stick's root.
        QTest::newRow("stick with HALVERIN") << true << QStringList{"HALVERIN"} << "HALVERIN" << QChar('D');
        QTest::newRow("stick without HALVERIN") << true << QStringList{} << "" << QChar('D');
        // Without a stick the drive is C, and the folder is taken under the documents folder.
        QTest::newRow("no stick, logger HALVERIN") << false << QStringList{"HalverinLogger/HALVERIN"}
                                                   << "HalverinLogger/HALVERIN" << QChar('C');
        QTest::newRow("no stick, no HALVERIN") << false << QStringList{} << "HalverinLogger" << QChar('C');
    }
    void folderAndMask()
    {
        QFETCH(bool, stick);
        QFETCH(QStringList, folders);
        QFETCH(QString, shown);
        QFETCH(QChar, drive);
        // Folders are made under the stick or the documents folder, depending on the row.
        const QString base = stick ? m_stick : Documents();
        for (const QString &f : folders)
            QVERIFY(QDir().mkpath(base + QLatin1Char('/') + f));
        const QString folder = shown.isEmpty() ? base : base + QLatin1Char('/') + shown;
        // Only the names ending in hvs should be listed: "LOGHVS" has no dot and still passes,
        // while the text file and the backup do not.
        for (const char *name : {"HALV00042_240514.hvs", "LOGHVS", "notes.txt", "old.hv~"})
            Touch(folder + QLatin1Char('/') + QLatin1String(name));

        Start(stick);
        // The log page's tab is shown at start-up only when a stick is mounted.
        QCOMPARE(MainFrm->USBAttached, stick);
        QCOMPARE(TabShown("LogFileListSHT"), stick);
        ShowTab();   // without a stick "Load File from Directory" shows it
        ClickTab("LogFileListSHT");

        QCOMPARE(List()->Mask(), QStringLiteral("*hvs;"));
        QCOMPARE(Drives()->Drive(), drive);
        QCOMPARE(Folders()->Directory(), QDir::cleanPath(folder));
        QCOMPARE(Items(), (QStringList{"HALV00042_240514.hvs", "LOGHVS"}));
        // The log page shows the log-file group and hides the download group.
        QVERIFY(!Child("LogFileGB")->isHidden());
        QVERIFY(Child("DownloadGB")->isHidden());
    }

    void ticksFollowTheSettingsAndStoreNothing_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::addColumn<bool>("remove");
        QTest::newRow("backup only") << true << false;
        QTest::newRow("delete only") << false << true;
    }
    void ticksFollowTheSettingsAndStoreNothing()
    {
        QFETCH(bool, backup);
        QFETCH(bool, remove);
        // The settings decide the ticks; warnings are suppressed for this test only and restored
        // at its end.
        Info->SetVariable(ivBACKUPONREADLOGFILE, backup);
        Info->SetVariable(ivDELETEONREADLOGFILE, remove);
        Info->SetVariable(ivSUPPRESSWARNINGS, true);
        Start(false);
        auto *backupBox = Child<QCheckBox>("BackupOnReadCB");
        auto *deleteBox = Child<QCheckBox>("DeleteOnReadCB");
        // The boxes start opposite to the settings, so a match after the click proves the page set
        // them.
        backupBox->setChecked(!backup);
        deleteBox->setChecked(!remove);
        ShowTab();
        // Spies start after the setup ticks, so they count only what the page change does.
        QSignalSpy backupToggled(backupBox, &QCheckBox::toggled);
        QSignalSpy deleteToggled(deleteBox, &QCheckBox::toggled);

        ClickTab("LogFileListSHT");

        QCOMPARE(backupBox->isChecked(), backup);
        QCOMPARE(deleteBox->isChecked(), remove);
        QVERIFY(Child<QCheckBox>("SuppressWarningsCB")->isChecked());
        // The ticks are not the operator's: nothing hears of them, so nothing is stored.
        QCOMPARE(backupToggled.count(), 0);
        QCOMPARE(deleteToggled.count(), 0);
        // Info outlives the form, so the setting is put back for the tests that follow.
        Info->SetVariable(ivSUPPRESSWARNINGS, false);
    }

    void groupsFollowTheTabs()
    {
        Start(true);
        ClickTab("LogFileListSHT");
        // Each page shows its own group: the log page LogFileGB, the database viewer DownloadGB,
        // and the unit register neither.
        QVERIFY(!Child("LogFileGB")->isHidden() && Child("DownloadGB")->isHidden());
        ClickTab("UnitRegisterSHT");
        QVERIFY(Child("LogFileGB")->isHidden() && Child("DownloadGB")->isHidden());
        ClickTab("DBViewerSHT");
        QVERIFY(Child("LogFileGB")->isHidden() && !Child("DownloadGB")->isHidden());
    }

    void pagesSetByTheProgramRunNoChangeHandling()
    {
        Start(true);
        // At start-up, before any operator page change, the log-file group is hidden.
        QVERIFY(Child("LogFileGB")->isHidden());
        // A page set by the program does not run the change handler, so the group stays hidden.
        Pages()->setCurrentWidget(Child("LogFileListSHT"));
        QVERIFY(Child("LogFileGB")->isHidden());
        // The list shows log files only, before any page change too.
        QCOMPARE(List()->Mask(), QStringLiteral("*hvs;"));

        // A removal hides the tab in front; the page that comes forward runs nothing either.
        ClickTab("DBViewerSHT");
        ClickTab("LogFileListSHT");
        QVERIFY(!Child("LogFileGB")->isHidden());
        // Pushing an empty mount table acts as the stick's removal. QTRY_VERIFY keeps the event
        // loop running until the notification has been handled.
        Volumes::VolumeMonitor::Instance().PushMountTable(MountTable(QString()));
        QTRY_VERIFY(!MainFrm->USBAttached);
        QVERIFY(!TabShown("LogFileListSHT"));
        // After removal the drive box goes back to C.
        QCOMPARE(Drives()->Drive(), QChar('C'));
        QVERIFY(Pages()->currentWidget() != Child("LogFileListSHT"));
        // The page that comes forward ran no handler, so the groups are still those of the log
        // page.
        QVERIFY(!Child("LogFileGB")->isHidden() && Child("DownloadGB")->isHidden());
    }

    // The operator brings a page forward by its tab in several ways; each runs the change handler,
    // and the steps pass over hidden tabs (the settings and debug pages lie between these two).
    void operatorPageChangesRunTheHandler_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("from");
        QTest::newRow("left click on the tab") << "click" << "DBViewerSHT";
        QTest::newRow("wheel down over the tabs") << "wheel down" << "DBViewerSHT";
        QTest::newRow("wheel up over the tabs") << "wheel up" << "UnitRegisterSHT";
        QTest::newRow("right arrow on the tabs") << "right" << "DBViewerSHT";
        QTest::newRow("left arrow on the tabs") << "left" << "UnitRegisterSHT";
        QTest::newRow("Ctrl+Tab on the pages") << "ctrl+tab" << "DBViewerSHT";
        QTest::newRow("Ctrl+Shift+Tab on the pages") << "ctrl+shift+tab" << "UnitRegisterSHT";
    }
    void operatorPageChangesRunTheHandler()
    {
        QFETCH(QString, input);
        QFETCH(QString, from);
        Start(true);
        // Set by the program, so the handler has not run before the operator input.
        Pages()->setCurrentWidget(Child(from.toLatin1().constData()));
        const int target = Pages()->indexOf(Child("LogFileListSHT"));
        // The rows starting from the database viewer step forward to the log page, and those from
        // the unit register step back.
        OperatorInput(input, target);
        QCOMPARE(Pages()->currentIndex(), target);
        // The mask and groups are only right if the change handler ran.
        QCOMPARE(List()->Mask(), QStringLiteral("*hvs;"));
        QVERIFY(!Child("LogFileGB")->isHidden() && Child("DownloadGB")->isHidden());
    }

    // Without a stick only the first and the last tab are shown: steps go from one to the other,
    // Ctrl+Tab round the ends, the wheel and the arrows not past them.
    void hiddenPagesAreNeverSteppedOnto_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("to");
        QTest::newRow("wheel down") << "wheel down" << "UnitRegisterSHT";
        QTest::newRow("right arrow") << "right" << "UnitRegisterSHT";
        QTest::newRow("Ctrl+Tab") << "ctrl+tab" << "UnitRegisterSHT";
        QTest::newRow("Ctrl+Shift+Tab round the start") << "ctrl+shift+tab" << "UnitRegisterSHT";
        QTest::newRow("wheel up at the first tab") << "wheel up" << "DBViewerSHT";
        QTest::newRow("left arrow at the first tab") << "left" << "DBViewerSHT";
    }
    void hiddenPagesAreNeverSteppedOnto()
    {
        QFETCH(QString, input);
        QFETCH(QString, to);
        // Without a stick the log page's tab is hidden.
        Start(false);
        Pages()->setCurrentWidget(Child("DBViewerSHT"));
        // No row here clicks, so the target is not used.
        OperatorInput(input, -1);
        QCOMPARE(Pages()->currentWidget(), Child(to.toLatin1().constData()));
        // Whatever the step, the page in front always has a visible tab.
        QVERIFY(Pages()->isTabVisible(Pages()->currentIndex()));
    }

    // A right press on a tab changes no page, so a later page set by the program stays the program's.
    void rightPressOnATabLeavesProgramPagesAlone()
    {
        Start(true);
        QTabBar *bar = Pages()->tabBar();
        const int logFiles = Pages()->indexOf(Child("LogFileListSHT"));
        QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(logFiles).center());
        // A right press leaves the start page, the database viewer, in front.
        QCOMPARE(Pages()->currentWidget(), Child("DBViewerSHT"));
        // Set by the program after the right press, so the handler does not run and the group
        // stays hidden.
        Pages()->setCurrentIndex(logFiles);
        // The list shows log files only, before any page change too.
        QCOMPARE(List()->Mask(), QStringLiteral("*hvs;"));
        QVERIFY(Child("LogFileGB")->isHidden());
    }

    void arrivalShowsTheTabAndMovesTheDriveBox()
    {
        Start(false);
        QVERIFY(!TabShown("LogFileListSHT"));
        // Pushing the stick's mount table acts as an arrival.
        Volumes::VolumeMonitor::Instance().PushMountTable(MountTable(m_stick));
        QTRY_VERIFY(MainFrm->USBAttached);
        QVERIFY(TabShown("LogFileListSHT"));
        QCOMPARE(Drives()->Drive(), QChar('D'));
        // The stick has no HALVERIN folder, so its root is shown; the arrival does not change the
        // page in front.
        QCOMPARE(Folders()->Directory(), QDir::cleanPath(m_stick));
        QCOMPARE(Pages()->currentWidget(), Child("DBViewerSHT"));
    }

    void popupDeleteCaption_data()
    {
        QTest::addColumn<int>("ticked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("caption");
        // No ticks disable the action and leave its caption as it was; one tick gives the
        // singular, two or more the plural.
        QTest::newRow("none: caption kept") << 0 << false << "De&lete Selected Files";
        QTest::newRow("one") << 1 << true << "De&lete Selected File";
        QTest::newRow("two") << 2 << true << "De&lete Selected Files";
    }
    void popupDeleteCaption()
    {
        QFETCH(int, ticked);
        QFETCH(bool, enabled);
        QFETCH(QString, caption);
        Start(false);
        for (const char *name : {"a.hvs", "b.hvs", "c.hvs"})
            Touch(m_stick + QLatin1Char('/') + QLatin1String(name));
        // Sets the list's folder directly, without the drive and folder boxes.
        List()->SetDirectory(m_stick);
        // The caption of an earlier opening stays when nothing is ticked.
        Action("DeleteSelectedFile1")->setText(QStringLiteral("De&lete Selected Files"));
        for (int i = 0; i < ticked; ++i)
            List()->SetChecked(i, true);
        // Runs the menu's show handler without opening the menu.
        emit MainFrm->CheckFilePopupMenu->aboutToShow();
        QCOMPARE(Action("DeleteSelectedFile1")->isEnabled(), enabled);
        QCOMPARE(Action("DeleteSelectedFile1")->text(), caption);
        QVERIFY(Action("CheckAllFiles")->isEnabled() && Action("UnCheckAllFiles")->isEnabled());
        // The pop-up menu holds four actions.
        QCOMPARE(MainFrm->CheckFilePopupMenu->actions().size(), 4);
    }

    void selectAndDeselectAll_data()
    {
        QTest::addColumn<int>("files");
        // An empty list still gives both messages, with a count of 0.
        QTest::newRow("empty list") << 0;
        QTest::newRow("three files") << 3;
    }
    void selectAndDeselectAll()
    {
        QFETCH(int, files);
        Start(false);
        for (int i = 0; i < files; ++i)
            Touch(m_stick + QStringLiteral("/f%1.hvs").arg(i));
        List()->SetDirectory(m_stick);

        // Records the messages from both actions and answers each with OK.
        ScriptedResponder dialogs;
        Action("CheckAllFiles")->trigger();
        QCOMPARE(List()->CheckedCount(), files);
        // Checking all also selects only the first row, and no row when the list is empty.
        QCOMPARE(List()->selectedItems().size(), files ? 1 : 0);
        if (files)
            QVERIFY(List()->item(0)->isSelected());
        Action("UnCheckAllFiles")->trigger();
        QCOMPARE(List()->CheckedCount(), 0);

        QCOMPARE(dialogs.Texts(), (QStringList{QString::number(files) + " Files Selected",
                                               QString::number(files) + " Files De-Selected"}));
        for (const DialogRecord &r : dialogs.Records()) {
            QCOMPARE(r.type, MsgDlgType::Information);
            QCOMPARE(r.buttons, MsgDlgButtons(mbOK));
            QCOMPARE(r.defaultButton, mbOK);
        }
    }

    void deleteAsksForEachTickedFile()
    {
        Start(false);
        for (const char *name : {"a.hvs", "b.hvs", "c.hvs"})
            Touch(m_stick + QLatin1Char('/') + QLatin1String(name));
        List()->SetDirectory(m_stick);
        List()->SetChecked(0, true);
        List()->SetChecked(2, true);

        ScriptedResponder dialogs;
        // Answers are used in order: No for the first ticked file and Yes for the second, so only
        // c.hvs is deleted.
        dialogs.Answer(mrNo);
        dialogs.Answer(mrYes);
        Action("DeleteSelectedFile1")->trigger();

        // One confirmation is shown per ticked file, with the separator "\n\r" before the
        // question. The file that is not ticked is never asked about.
        QCOMPARE(dialogs.Texts(), (QStringList{"Delete :- a.hvs\n\rAre you sure?", "Delete :- c.hvs\n\rAre you sure?"}));
        for (const DialogRecord &r : dialogs.Records()) {
            QCOMPARE(r.type, MsgDlgType::Confirmation);
            QCOMPARE(r.buttons, mbYesNo);
            QCOMPARE(r.defaultButton, mbNo);
        }
        // The file is gone both from disk and from the list.
        QCOMPARE(QDir(m_stick).entryList(QDir::Files), (QStringList{"a.hvs", "b.hvs"}));
        QCOMPARE(Items(), (QStringList{"a.hvs", "b.hvs"}));
    }

    void loadFileFromDirectory_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("shown");
        // SORV_NEL is shown when it exists; otherwise its parent logger folder is shown.
        QTest::newRow("SORV_NEL") << "SorvaneldLogger/SORV_NEL" << "SorvaneldLogger/SORV_NEL";
        QTest::newRow("no SORV_NEL") << "SorvaneldLogger" << "SorvaneldLogger";
    }
    void loadFileFromDirectory()
    {
        QFETCH(QString, made);
        QFETCH(QString, shown);
        const QString folder = Documents() + QLatin1Char('/') + shown;
        QVERIFY(QDir().mkpath(Documents() + QLatin1Char('/') + made));
        Touch(folder + QStringLiteral("/HALV00042_240514.hvs"));
        Touch(folder + QStringLiteral("/readme.txt"));
        // The settings are opposite to the ticks set after start-up, so the menu's handler must
        // reset the boxes from the settings.
        Info->SetVariable(ivBACKUPONREADLOGFILE, false);
        Info->SetVariable(ivDELETEONREADLOGFILE, true);
        Start(false);
        Child<QCheckBox>("BackupOnReadCB")->setChecked(true);
        Child<QCheckBox>("DeleteOnReadCB")->setChecked(false);
        QSignalSpy backupToggled(Child<QCheckBox>("BackupOnReadCB"), &QCheckBox::toggled);

        Action("LoadFilefromDirectory1")->trigger();

        QVERIFY(TabShown("LogFileListSHT"));
        QCOMPARE(Pages()->currentWidget(), Child("LogFileListSHT"));
        QVERIFY(!Child("LogFileGB")->isHidden() && Child("DownloadGB")->isHidden());
        // Without a stick the drive stays C, and the page is brought forward and shown.
        QCOMPARE(Drives()->Drive(), QChar('C'));
        QCOMPARE(Folders()->Directory(), QDir::cleanPath(folder));
        // Only log files are listed, and the boxes show what the import will do, storing nothing.
        QCOMPARE(Items(), QStringList{"HALV00042_240514.hvs"});
        QVERIFY(!Child<QCheckBox>("BackupOnReadCB")->isChecked());
        QVERIFY(Child<QCheckBox>("DeleteOnReadCB")->isChecked());
        QCOMPARE(backupToggled.count(), 0);
        Info->SetVariable(ivDELETEONREADLOGFILE, false);
    }

    // A missing folder is never replaced by a drive's root: the lists are empty and the operator
    // reads which folder is missing.
    void missingFolderShowsAnEmptyListAndSaysWhy_data()
    {
        QTest::addColumn<bool>("viaMenu");
        QTest::addColumn<QString>("missing");
        QTest::newRow("Load File from Directory") << true << "SorvaneldLogger";
        QTest::newRow("Log File List tab without a stick") << false << "HalverinLogger";
    }
    void missingFolderShowsAnEmptyListAndSaysWhy()
    {
        QFETCH(bool, viaMenu);
        QFETCH(QString, missing);
        Start(false);
        // Removed after start-up, so the missing folder is met when the page is opened.
        QDir(Documents() + QStringLiteral("/HalverinLogger")).removeRecursively();
        ScriptedResponder dialogs;
        if (viaMenu) {
            // Calls the menu handler directly rather than through the action.
            MainFrm->FileListPart().LoadFilefromDirectory1Click();
        } else {
            ShowTab();
            ClickTab("LogFileListSHT");
        }
        // Both lists are left empty rather than showing some other folder.
        QCOMPARE(Folders()->Directory(), QString());
        QCOMPARE(Folders()->count(), 0);
        QCOMPARE(List()->Directory(), QString());
        QCOMPARE(List()->count(), 0);
        // The warning names the missing folder's full path, under the documents folder.
        QCOMPARE(dialogs.Texts(), QStringList{QStringLiteral("The folder \"%1\" does not exist, so no log files are listed.")
                                                  .arg(Documents() + QLatin1Char('/') + missing)});
        QCOMPARE(dialogs.Records().at(0).type, MsgDlgType::Warning);
    }
};

int main(int argc, char **argv)
{
    // The test object is run under the program's TApplication, built before it, instead of through
    // QTEST_MAIN.
    TApplication app(argc, argv);
    TestFileListPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filelistpage.moc"
