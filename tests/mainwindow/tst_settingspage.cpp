// The settings page and its live parts: the settings grid before and after login, Save, the only
// editable cell, the login's password matches, the two file check boxes, "&Load Database File",
// "Clear Old Records", and the recent-files list that the log viewer feeds.
#include "clearrecords/ProgramWindows.h"
#include "mainwindow/LogImportPage.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "mainwindow/SettingsPage.h"
#include "mainwindow/ViewerPage.h"
#include "mainwindow/adpMRU.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "reportqueries/RecordingReport.h"
#include "reports/ClearRecords.h"
#include "reports/ReportQueries.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "support/DatabaseFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <memory>

#include <sys/stat.h>

namespace {

// Returns the settings grid, found by its object name, so each call sees the grid as it is now.
QTableWidget *SettingsGrid()
{
    return Child<QTableWidget>("RegisterStrGrid");
}

QString Cell(int column, int row)
{
    const QTableWidgetItem *item = SettingsGrid()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// Opens the key without creating it, so a missing key counts as "not stored". It reports only
// whether the value exists, not what it holds, so tests can tell whether the code under test wrote
// anything.
bool Stored(const char *name)
{
    TRegistry reg;
    if (!reg.OpenKey(Info->RegPath, false))
        return false;
    const bool exists = reg.ValueExists(QLatin1String(name));
    reg.CloseKey();
    return exists;
}

// Opens the key with creation allowed, so the first write after init's wipe of the store still
// succeeds, and then writes the value as a string.
void Store(const char *name, const QString &value)
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(Info->RegPath, true));
    reg.WriteString(QLatin1String(name), value);
    reg.CloseKey();
}

// When the key cannot be opened there is nothing to delete and nothing is done, so this helper can
// run on an empty store.
void Forget(const char *name)
{
    TRegistry reg;
    if (reg.OpenKey(Info->RegPath, false)) {
        reg.DeleteValue(QLatin1String(name));
        reg.CloseKey();
    }
}

// The supervisor logs in with the master password, as typed at the page.
void LogIn()
{
    // The edit is cleared first so leftover text cannot join the typed password. keyClicks types
    // one character at a time, so the edit's change handling runs after each key, as it does for a
    // person typing. The final check expects 2, the value these tests also set directly for a
    // logged-in supervisor.
    auto *edit = Child<QLineEdit>("PasswordEDT");
    edit->clear();
    QTest::keyClicks(edit, Info->ReturnMasterPassword());
    QTest::mouseClick(Child<QPushButton>("SetPswrdBtn"), Qt::LeftButton);
    QCOMPARE(LogInState, std::uint8_t(2));
}

// The label's text is compared as a string. For example, the database made in init gives "3".
QString NumEvents()
{
    return Child<QLabel>("NumEvents")->text();
}

// A database with so many batch rows under one download of unit serial.
QString MakeDatabase(const QString &folder, const QString &name, int batches, const QString &serial)
{
    // Makes one DownloadReqTable row with DownLoad 1 and the given serial, then `batches`
    // EventTable rows, each under download 1. For example, init passes 3 and serial "1000", so
    // NumEvents() later reads "3".
    const QString file = DatabaseFixture::MakeDatabase(folder + QLatin1Char('/') + name);
    DatabaseFixture::Exec(file, QStringLiteral("INSERT INTO DownloadReqTable (DownLoad, DovraID, DateTime) "
                                               "VALUES (1, '%1', '2024-01-01 08:00:00')")
                                    .arg(serial));
    for (int i = 0; i < batches; ++i)
        DatabaseFixture::Exec(file, QStringLiteral("INSERT INTO EventTable (DownLoad, DateTime) VALUES "
                                                   "(1, '2024-01-01 09:00:00')"));
    return file;
}

// Answers RegistryBrowse once it runs: chooses file, or cancels when file is empty; reports
// the folder and file name the dialog started with and its filter.
struct BrowseAnswer {
    // Filled in by the queued callback while the dialog is open, and read by the test after
    // trigger() returns.
    QString startFolder, startName, filter;
};
void AnswerBrowse(const QString &file, BrowseAnswer &seen)
{
    // A zero-delay single shot runs only once the event loop turns. That happens inside the modal
    // dialog's own loop, so the dialog is already showing. `seen` is captured by reference, so the
    // BrowseAnswer must outlive the trigger call; each test keeps it on its stack across that
    // call. MainFrm as context drops the callback if the form is gone.
    QTimer::singleShot(0, MainFrm, [file, &seen] {
        QFileDialog *dialog = MainFrm->RegistryBrowse;
        QVERIFY(dialog->isVisible());
        seen.startFolder = dialog->directory().absolutePath();
        // value(0) gives an empty string when nothing is preselected, and then the recorded start
        // name is empty too.
        seen.startName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        seen.filter = dialog->nameFilters().join(QLatin1Char(';'));
        if (file.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(file);
            // The cast reaches accept() through QDialog's public slot; the call is virtual, so
            // QFileDialog's own accept still runs and finishes the selection.
            static_cast<QDialog *>(dialog)->accept();
        }
    });
}

} // namespace

// Each test gets a fresh settings store, a temporary folder with its own database, fresh program
// windows and a fresh dialog responder, all built in init() and taken down in cleanup().
class TestSettingsPage : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;
    QString m_folder;

private slots:
    void initTestCase()
    {
        // Points the Store/Stored/Forget helpers at the same key the program reads and writes.
        Info->RegPath = QLatin1String(ProgramRegPath);
        UseMountTable(QString());
    }
    void init()
    {
        // Deleting the store file means each test starts with no stored settings, so values
        // created by the program can be seen with Stored().
        QFile::remove(TRegistry::StorePath());
        m_folder = DatabaseFixture::TempDir();
        m_dialogs = std::make_unique<ScriptedResponder>();
        // Reset before the windows come up, so no test inherits a login from an earlier one.
        LogInState = 0;
        // The tests rely on this database: its folder is m_folder and its name is
        // "HVLLoggerDB.mdb" (shown in the grid and at the browse dialog), and it has 3 batches of
        // unit "1000".
        ProgramWindowsUp(MakeDatabase(m_folder, QStringLiteral("HVLLoggerDB.mdb"), 3, QStringLiteral("1000")));
        // Start-up shows no box, so any record a test checks comes from its own actions.
        QVERIFY(m_dialogs->Records().isEmpty());
    }
    void cleanup()
    {
        // The responder is dropped only after the windows are down, so it is still in place while
        // they close.
        ProgramWindowsDown();
        m_dialogs.reset();
    }

    // Before login the password is hidden and not even read, so a missing one is not created.
    void gridFill_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("storedPassword");  // "<none>": no value
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("passwordStoredAfter");
        // Logged out, the grid shows six asterisks whatever is stored, and a missing password is
        // still missing afterwards.
        QTest::newRow("nobody, none stored") << false << "<none>" << "******" << false;
        QTest::newRow("nobody, one stored") << false << "abc" << "******" << true;
        // Logged in with nothing stored, the fill shows "tavur" and stores it: passwordStoredAfter
        // is true.
        QTest::newRow("supervisor, none stored: the default") << true << "<none>" << "tavur" << true;
        QTest::newRow("supervisor, one stored") << true << "S3cret!" << "S3cret!" << true;
    }
    void gridFill()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, storedPassword);
        QFETCH(QString, shown);
        QFETCH(bool, passwordStoredAfter);
        if (storedPassword == QLatin1String("<none>"))
            Forget("Supervisor Password");
        else
            Store("Supervisor Password", storedPassword);
        Forget("Log Errors");
        // The state is set directly instead of through LogIn(), so only the fill is under test.
        LogInState = loggedIn ? 2 : 0;

        MainFrm->SettingsPart().UpDateRegistrySettings();

        // There are eight rows: heading row 0 plus seven settings, each with a name column and a
        // value column.
        QCOMPARE(SettingsGrid()->rowCount(), 8);
        QCOMPARE(SettingsGrid()->columnCount(), 2);
        QCOMPARE(Cell(0, 0), QStringLiteral("Parameter"));
        QCOMPARE(Cell(1, 0), QStringLiteral("Setting"));
        const QStringList names{"DataBase Path", "DataBase Name", "Supervisor Password", "Log Errors",
                                "Suppress Warnings", "Delete On Read", "Backup On Read"};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(Cell(0, i + 1), names[i]);
        // The path shown equals m_folder because init() opened the database there.
        QCOMPARE(Cell(1, 1), m_folder);
        QCOMPARE(Cell(1, 2), QStringLiteral("HVLLoggerDB.mdb"));
        QCOMPARE(Cell(1, 3), shown);
        QCOMPARE(Cell(1, 4), QStringLiteral("False"));  // the missing value is created by the fill
        QCOMPARE(Cell(1, 7), QStringLiteral("True"));
        QVERIFY(Stored("Log Errors"));
        QCOMPARE(Stored("Supervisor Password"), passwordStoredAfter);
        // Column 0 is fixed at 120 and column 1 takes the rest less 130. For example, a grid 640
        // wide gives column 1 a width of 510.
        QCOMPARE(SettingsGrid()->columnWidth(0), 120);
        QCOMPARE(SettingsGrid()->columnWidth(1), SettingsGrid()->width() - 130);
        QVERIFY(SettingsGrid()->width() > 500);  // as wide as the page it fills
    }

    // Every cell is asked; only the password's value cell says yes.
    void onlyThePasswordCellIsEditable()
    {
        // Logged in, so the grid is filled and the password row can be edited.
        LogInState = 2;
        MainFrm->SettingsPart().UpDateRegistrySettings();
        // All 16 cells are asked. Only row 3, column 1, the Supervisor Password's value, may
        // answer yes.
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 2; ++column) {
                bool canEdit = false;
                SettingsPage::RegisterStrGridCanEditCell(row, column, canEdit);
                const bool expected = row == 3 && column == 1;
                QCOMPARE(canEdit, expected);
                // The item's flags must agree with the answer, so the table widget itself lets
                // only that one cell be edited.
                QCOMPARE(bool(SettingsGrid()->item(row, column)->flags() & Qt::ItemIsEditable), expected);
                // Passing true in shows that the function only ever sets the flag and never clears
                // it.
                bool already = true;
                SettingsPage::RegisterStrGridCanEditCell(row, column, already);
                QVERIFY(already);  // a yes is never taken back
            }
        }
    }

    // Save writes all seven settings from the grid; the booleans go as "True" / "False" and come
    // back as booleans.
    void saveWritesTheGrid()
    {
        // Logs in first. Grid, Save, Reload and Browse are disabled while logged out (see
        // pageStartsLoggedOutWheneverItComesToTheFront).
        LogIn();
        // The texts are in row order, rows 1 to 7; the last four are the booleans Log Errors,
        // Suppress Warnings, Delete On Read and Backup On Read.
        const QStringList texts{"/data/site/", "Site.mdb", "n3w", "True", "False", "True", "False"};
        for (int i = 0; i < 7; ++i)
            SettingsGrid()->item(i + 1, 1)->setText(texts[i]);
        QTest::mouseClick(Child<QPushButton>("SaveBtn"), Qt::LeftButton);

        QCOMPARE(Info->ReturnVariable(ivDATABASEPATH).toString(), texts[0]);
        QCOMPARE(Info->ReturnVariable(ivDATABASENAME).toString(), texts[1]);
        QCOMPARE(Info->ReturnVariable(ivSUPERVISORPASSWORD).toString(), texts[2]);
        const bool expected[4] = {true, false, true, false};
        // Relies on ivLOGFILE to ivBACKUPONREADLOGFILE being four consecutive ids in grid order.
        // For example, ivLOGFILE + 2 is compared with expected[2], which is true for Delete On
        // Read.
        for (unsigned i = ivLOGFILE; i <= ivBACKUPONREADLOGFILE; ++i) {
            const QVariant value = Info->ReturnVariable(i);
            // The stored "True"/"False" text must come back as a bool QVariant, not as a string.
            QCOMPARE(value.typeId(), int(QMetaType::Bool));
            QCOMPARE(value.toBool(), expected[i - ivLOGFILE]);
        }
        // Reloaded: the grid shows what was stored.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(Cell(1, i + 1), texts[i]);
    }

    void loginButtonFollowsThePassword_data()
    {
        QTest::addColumn<QString>("stored");     // "Supervisor Password"
        QTest::addColumn<QString>("master");     // "Master Password"; "<none>": the default
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        // With no Master Password stored, a built-in master is accepted, and the match is
        // case-sensitive (next row).
        QTest::newRow("master password") << "abc" << "<none>" << "pelix7" << true;
        QTest::newRow("master in other case") << "abc" << "<none>" << "Pelix7" << false;
        QTest::newRow("stored password") << "S3cret" << "<none>" << "S3cret" << true;
        QTest::newRow("stored in other case") << "S3cret" << "<none>" << "s3cret" << false;
        QTest::newRow("part of it") << "S3cret" << "<none>" << "S3cre" << false;
        // A stored Master Password replaces the built-in one, which is then refused (next row).
        QTest::newRow("master from its own value") << "abc" << "Site-Master" << "Site-Master" << true;
        QTest::newRow("default no longer accepted") << "abc" << "Site-Master" << "pelix7" << false;
    }
    void loginButtonFollowsThePassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, master);
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        // Both passwords are set before typing because the button is re-evaluated on every change
        // of the edit.
        Store("Supervisor Password", stored);
        if (master != QLatin1String("<none>"))
            Store("Master Password", master);
        else
            Forget("Master Password");
        auto *edit = Child<QLineEdit>("PasswordEDT");
        // QLineEdit emits textChanged only when the text differs, so setting "x" first guarantees
        // the typed value counts as a change, even when the edit already held it.
        edit->setText(QStringLiteral("x"));
        edit->setText(typed);
        QCOMPARE(Child("SetPswrdBtn")->isEnabled(), enabled);
        // Reading the master password on each change must not write it into the store when it was
        // missing.
        QVERIFY(!Stored("Master Password") || master != QLatin1String("<none>"));  // reading creates nothing
    }

    // With an empty stored password, a change that leaves the edit empty enables "&Login".
    void emptyStoredPasswordMatchesAnEmptyEdit()
    {
        Store("Supervisor Password", QString());
        auto *edit = Child<QLineEdit>("PasswordEDT");
        // Typing "a" first makes the following clear a real change, so the match against the empty
        // stored password is evaluated again.
        edit->setText(QStringLiteral("a"));
        QVERIFY(!Child("SetPswrdBtn")->isEnabled());
        edit->clear();
        QVERIFY(Child("SetPswrdBtn")->isEnabled());
    }

    void loginShowsThePassword()
    {
        // The four widgets are disabled first, so the checks at the end show that the login itself
        // turned them on.
        Store("Supervisor Password", QStringLiteral("S3cret"));
        for (const char *name : {"RegisterStrGrid", "ReloadBtn", "SaveBtn", "BrowseBtn"})
            Child(name)->setEnabled(false);
        Child<QLineEdit>("PasswordEDT")->setText(QStringLiteral("S3cret"));
        QTest::mouseClick(Child<QPushButton>("SetPswrdBtn"), Qt::LeftButton);

        QCOMPARE(LogInState, std::uint8_t(2));
        // A successful login empties the edit, so the password does not stay on screen.
        QVERIFY(Child<QLineEdit>("PasswordEDT")->text().isEmpty());
        QVERIFY(!Child("SetPswrdBtn")->isEnabled());  // the empty edit matches neither password
        for (const char *name : {"RegisterStrGrid", "ReloadBtn", "SaveBtn", "BrowseBtn"})
            QVERIFY2(Child(name)->isEnabled(), name);
        // After login, row 3 shows the real stored password instead of asterisks.
        QCOMPARE(Cell(1, 3), QStringLiteral("S3cret"));
        MainFrm->SettingsPart().CheckLogIn();  // does nothing
        QCOMPARE(LogInState, std::uint8_t(2));
    }

    // Each click stores both boxes as they end up; at most one stays ticked.
    void fileBoxes_data()
    {
        QTest::addColumn<bool>("deleteBefore");
        QTest::addColumn<bool>("backupBefore");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("deleteAfter");
        QTest::addColumn<bool>("backupAfter");
        // Two start states per box times two clicks gives eight rows. For example, delete ticked,
        // backup unticked, click backup: deleteAfter = (b ? d : false) = false and backupAfter =
        // !b = true.
        for (const bool d : {false, true}) {
            for (const bool b : {false, true}) {
                const QString name = QStringLiteral("delete %1, backup %2, click ").arg(d).arg(b);
                // The clicked box toggles; ticked, it unticks the other one.
                QTest::newRow(qPrintable(name + QStringLiteral("delete"))) << d << b << "DeleteOnReadCB" << !d
                                                                            << (d ? b : false);
                QTest::newRow(qPrintable(name + QStringLiteral("backup"))) << d << b << "BackupOnReadCB"
                                                                            << (b ? d : false) << !b;
            }
        }
    }
    void fileBoxes()
    {
        QFETCH(bool, deleteBefore);
        QFETCH(bool, backupBefore);
        QFETCH(QString, clicked);
        QFETCH(bool, deleteAfter);
        QFETCH(bool, backupAfter);
        // Both values are removed so the Stored() check two lines below can catch any write made
        // by setChecked.
        Forget("Delete On Read");
        Forget("Backup On Read");
        auto *deleteBox = Child<QCheckBox>("DeleteOnReadCB");
        auto *backupBox = Child<QCheckBox>("BackupOnReadCB");
        // Ticks set by code store nothing.
        deleteBox->setChecked(deleteBefore);
        backupBox->setChecked(backupBefore);
        QVERIFY(!Stored("Delete On Read") && !Stored("Backup On Read"));
        // The click reloads: the batch count follows a row added meanwhile.
        DatabaseFixture::Exec(dmDataBase->L3ADOConnection->FileName(),
                              QStringLiteral("INSERT INTO EventTable (DownLoad) VALUES (1)"));
        // The open event table is closed, so the "4" at the end (3 from init plus the row just
        // added) can only come from a reload caused by the click.
        dmDataBase->L3HalvernEventTbl->Close();

        Child("LogFileGB")->setVisible(true);
        QTest::mouseClick(Child<QCheckBox>(qPrintable(clicked)), Qt::LeftButton);

        QCOMPARE(deleteBox->isChecked(), deleteAfter);
        QCOMPARE(backupBox->isChecked(), backupAfter);
        // The stored settings must match the boxes after the click, for both boxes and not only
        // the clicked one.
        QCOMPARE(Info->ReturnVariable(ivDELETEONREADLOGFILE).toBool(), deleteAfter);
        QCOMPARE(Info->ReturnVariable(ivBACKUPONREADLOGFILE).toBool(), backupAfter);
        QCOMPARE(NumEvents(), QStringLiteral("4"));
    }

    // However the page comes to the front, nobody is logged in on it: "&Login" waits for the
    // password, the grid and its buttons rest, the password is hidden. A supervisor who logged in
    // before and left the page logs in again.
    void pageStartsLoggedOutWheneverItComesToTheFront_data()
    {
        QTest::addColumn<bool>("byItsTab");
        QTest::newRow("set by the program") << false;
        QTest::newRow("by its tab, the page change running") << true;
    }
    void pageStartsLoggedOutWheneverItComesToTheFront()
    {
        QFETCH(bool, byItsTab);
        Store("Supervisor Password", QStringLiteral("S3cret"));
        auto *edit = Child<QLineEdit>("PasswordEDT");
        auto *settings = Child("SettingsSHT");
        // Brings the page forward in one of two ways. Program code sets the current widget
        // directly. The tab route first makes the tab visible, since a hidden tab has no area to
        // click, and then clicks the centre of the tab's rectangle.
        const auto bringForward = [&] {
            if (!byItsTab) {
                Pages()->setCurrentWidget(settings);
                return;
            }
            const int index = Pages()->indexOf(settings);
            Pages()->setTabVisible(index, true);
            QTabBar *bar = Pages()->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        };
        const auto expectLoggedOut = [&] {
            QCOMPARE(Pages()->currentWidget(), settings);
            QCOMPARE(LogInState, std::uint8_t(0));
            QVERIFY(edit->text().isEmpty());
            QVERIFY(!Child("SetPswrdBtn")->isEnabled());
            for (const char *name : {"RegisterStrGrid", "ReloadBtn", "SaveBtn", "BrowseBtn"})
                QVERIFY2(!Child(name)->isEnabled(), name);
            // Hidden, or never shown when the grid was never filled.
            QVERIFY2(Cell(1, 3) == QLatin1String("******") || Cell(1, 3) == QLatin1String("<none>"),
                     qPrintable(Cell(1, 3)));
        };

        // First visit: the login must work from the logged-out state. The "left over" text typed
        // afterwards checks that the next visit empties the edit again.
        bringForward();
        expectLoggedOut();
        QTest::keyClicks(edit, QStringLiteral("S3cret"));
        QVERIFY(Child("SetPswrdBtn")->isEnabled());
        QTest::mouseClick(Child<QPushButton>("SetPswrdBtn"), Qt::LeftButton);
        QCOMPARE(LogInState, std::uint8_t(2));
        QCOMPARE(Cell(1, 3), QStringLiteral("S3cret"));
        QTest::keyClicks(edit, QStringLiteral("left over"));

        // Switching to the viewer page first makes the return to the settings page a real page
        // change.
        Pages()->setCurrentWidget(Child("DBViewerSHT"));
        bringForward();
        expectLoggedOut();
        // "S3cre" alone does not match. The T key without modifiers types a lowercase "t", giving
        // "S3cret", which matches the stored value; this also shows the leftover text was cleared.
        QTest::keyClicks(edit, QStringLiteral("S3cre"));
        QVERIFY(!Child("SetPswrdBtn")->isEnabled());
        QTest::keyClick(edit, Qt::Key_T);
        QVERIFY(Child("SetPswrdBtn")->isEnabled());
    }

    // A settings file that refuses the write: the operator reads which file, and the boxes and the
    // grid show what is stored, which is what the import follows.
    void refusedWriteIsToldAndTheStoredSettingsShown_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("backupBefore");   // the delete box starts unticked
        // The window's first state: both boxes unticked, whatever is stored.
        QTest::newRow("Delete DataFile on Read ticked") << "DeleteOnReadCB" << false;
        QTest::newRow("Backup DataFile on Read unticked") << "BackupOnReadCB" << true;
        QTest::newRow("Save of the settings grid") << "SaveBtn" << false;
    }
    void refusedWriteIsToldAndTheStoredSettingsShown()
    {
        QFETCH(QString, clicked);
        QFETCH(bool, backupBefore);
        // Stored starting state: delete off, backup on, password "S3cret". The refused write must
        // leave exactly this in place.
        Info->SetVariable(ivDELETEONREADLOGFILE, false);
        Info->SetVariable(ivBACKUPONREADLOGFILE, true);
        Store("Supervisor Password", QStringLiteral("S3cret"));
        LogIn();
        Child("LogFileGB")->setVisible(true);
        auto *deleteBox = Child<QCheckBox>("DeleteOnReadCB");
        auto *backupBox = Child<QCheckBox>("BackupOnReadCB");
        // Delete starts unticked, and backup as the row says. The click therefore ticks delete or
        // unticks backup, and either change would need a write.
        deleteBox->setChecked(false);
        backupBox->setChecked(backupBefore);
        // The grid's password is edited so that Save would change it if the write were allowed.
        SettingsGrid()->item(3, 1)->setText(QStringLiteral("n3w"));
        const QByteArray store = QFile::encodeName(TRegistry::StorePath());
        // 0444 makes the settings file read-only, so the program's write fails; chmod returns 0 on
        // success. The permissions are restored right after the click and before any check, so a
        // failing check, which returns early, cannot leave the file read-only.
        QCOMPARE(::chmod(store.constData(), 0444), 0);

        QTest::mouseClick(Child<QAbstractButton>(qPrintable(clicked)), Qt::LeftButton);
        ::chmod(store.constData(), 0600);

        // Exactly one error box, even though Save tries to write several settings.
        QCOMPARE(m_dialogs->Records().size(), 1);
        QCOMPARE(m_dialogs->Records()[0].type, MsgDlgType::Error);
        // The message is the fixed text, the store's path with native separators, a carriage
        // return, and then the reason, which must mention "read-only".
        const QString prefix = QStringLiteral("Settings could not be stored in the settings file :- ")
                               + QDir::toNativeSeparators(TRegistry::StorePath()) + u'\r';
        QVERIFY2(m_dialogs->Records()[0].text.startsWith(prefix), qPrintable(m_dialogs->Records()[0].text));
        QVERIFY(m_dialogs->Records()[0].text.contains(QStringLiteral("read-only")));
        QVERIFY(!Info->ReturnVariable(ivDELETEONREADLOGFILE).toBool());
        QVERIFY(Info->ReturnVariable(ivBACKUPONREADLOGFILE).toBool());
        QCOMPARE(Info->ReturnVariable(ivSUPERVISORPASSWORD).toString(), QStringLiteral("S3cret"));
        if (clicked != QLatin1String("SaveBtn")) {
            QVERIFY(!deleteBox->isChecked());
            QVERIFY(backupBox->isChecked());
        }
        // The grid is reloaded from the store: the password is back to "S3cret", Delete On Read
        // (row 6) reads "False" and Backup On Read (row 7) reads "True".
        QCOMPARE(Cell(1, 3), QStringLiteral("S3cret"));
        QCOMPARE(Cell(1, 6), QStringLiteral("False"));
        QCOMPARE(Cell(1, 7), QStringLiteral("True"));
    }

    void loadDatabaseFile_data()
    {
        QTest::addColumn<QString>("choice");  // "other", "cancel", "broken", "foreign", "partial"
        QTest::addColumn<QString>("reason");  // the end of the error box's text
        QTest::newRow("another database") << "other" << QString();
        QTest::newRow("Cancel") << "cancel" << QString();
        QTest::newRow("a file that is no database") << "broken" << "Unrecognized database format '%1'.";
        QTest::newRow("a database of another program")
            << "foreign" << "It is not a logger database: it has no table DownloadReqTable, EquipmentTable, EventTable.";
        QTest::newRow("a database without the unit table")
            << "partial" << "It is not a logger database: it has no table EquipmentTable.";
    }
    void loadDatabaseFile()
    {
        QFETCH(QString, choice);
        QFETCH(QString, reason);
        // Log Errors is turned on; the failing rows then check the error log file at the end.
        Info->SetVariable(ivLOGFILE, true);
        const QString otherFolder = DatabaseFixture::TempDir();
        // The file in use is kept so the failing rows can show the connection never moved off it.
        const QString inUse = dmDataBase->L3ADOConnection->FileName();
        QString file;
        if (choice == QLatin1String("other")) {
            file = MakeDatabase(otherFolder, QStringLiteral("Site.mdb"), 5, QStringLiteral("2000"));
        } else if (choice == QLatin1String("broken")) {
            // 4096 bytes of 'x' make a file with no database header at all.
            file = otherFolder + QStringLiteral("/Broken.mdb");
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        } else if (choice == QLatin1String("foreign")) {
            // A database whose only table is Contacts, so all three logger tables are missing. For
            // "cancel", `file` stays empty, which makes AnswerBrowse reject the dialog.
            file = otherFolder + QStringLiteral("/Broken.mdb");
            DatabaseFixture::Exec(file, QStringLiteral("CREATE TABLE Contacts (Name TEXT, Phone TEXT)"));
        } else if (choice == QLatin1String("partial")) {
            // A full logger database with only EquipmentTable dropped, so the reason names just
            // that table.
            file = MakeDatabase(otherFolder, QStringLiteral("Broken.mdb"), 2, QStringLiteral("2000"));
            DatabaseFixture::Exec(file, QStringLiteral("DROP TABLE EquipmentTable"));
        }
        // Registers unit "1000" in the file in use, so the viewer's label has "Old Site" to keep
        // or lose.
        DatabaseFixture::Exec(dmDataBase->L3ADOConnection->FileName(),
                              QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) VALUES ('1000', 'Old Site')"));
        MainFrm->ViewerPart().DBGridDataSetRGClick();
        QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), QStringLiteral("Old Site"));
        BrowseAnswer seen;
        AnswerBrowse(file, seen);
        Child<QAction>("LoadDatabaseFile1")->trigger();

        // The dialog opens at the current database's folder and file name with the mdb filter,
        // whatever the choice.
        QCOMPARE(seen.startFolder, QDir(m_folder).absolutePath());
        QCOMPARE(seen.startName, QStringLiteral("HVLLoggerDB.mdb"));
        QCOMPARE(seen.filter, QStringLiteral("Microsoft Database (*.mdb)"));
        auto *grid = Child<QTableView>("EventDBGrid");
        if (choice == QLatin1String("other")) {
            QVERIFY(m_dialogs->Records().isEmpty());
            // The path is stored with a trailing '/'. For example, a folder "/tmp/abc" is stored
            // as "/tmp/abc/".
            QCOMPARE(Info->ReturnVariable(ivDATABASEPATH).toString(), otherFolder + QLatin1Char('/'));
            QCOMPARE(Info->ReturnVariable(ivDATABASENAME).toString(), QStringLiteral("Site.mdb"));
            // Five batches and unit "2000" come from the database made for "other". Column 2 of
            // the grid's first row shows the serial.
            QCOMPARE(NumEvents(), QStringLiteral("5"));
            QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("2000"));
            QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), QString());  // unit 2000 is not registered there
            return;
        }
        // Cancel and every failure leave the stored path and name unchanged.
        QCOMPARE(Info->ReturnVariable(ivDATABASEPATH).toString(), m_folder);
        QCOMPARE(Info->ReturnVariable(ivDATABASENAME).toString(), QStringLiteral("HVLLoggerDB.mdb"));
        if (choice == QLatin1String("cancel")) {
            QVERIFY(m_dialogs->Records().isEmpty());
            QCOMPARE(NumEvents(), QStringLiteral("3"));
            QCOMPARE(grid->model()->rowCount(), 1);
            return;
        }
        // The operator is told which file could not be used and why; the error log has it too.
        QCOMPARE(m_dialogs->Records().size(), 1);
        QCOMPARE(m_dialogs->Records()[0].type, MsgDlgType::Error);
        QCOMPARE(m_dialogs->Records()[0].text,
                 QStringLiteral("Database file could not be opened :- ") + file + u'\r'
                     + QString(reason).replace(QStringLiteral("%1"), file));
        // The grid still shows the rejected folder and name, while the stored settings checked
        // above kept the old ones.
        QCOMPARE(Cell(1, 1), otherFolder + QLatin1Char('/'));
        QCOMPARE(Cell(1, 2), QStringLiteral("Broken.mdb"));
        // The file in use stays in use, with what the viewer showed of it.
        QVERIFY(dmDataBase->L3ADOConnection->Connected());
        QCOMPARE(dmDataBase->L3ADOConnection->FileName(), inUse);
        // Reload and a fresh viewer refresh must still show the old file's three batches, its
        // single grid row and its unit label.
        MainFrm->SettingsPart().Reload();
        MainFrm->ViewerPart().DBGridDataSetRGClick();
        QCOMPARE(NumEvents(), QStringLiteral("3"));
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), QStringLiteral("Old Site"));
        // The error log is read from the user's Documents folder.
        QFile log(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                  + QStringLiteral("/HalverinLogger/HalverinLog Error.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Error Class: EDatabaseError"));
    }

    // The all-units report runs right after another file is loaded: its unit check reads the
    // unit table, which stayed closed after the loading.
    void allUnitsReportRightAfterLoadingAnotherFile()
    {
        const QString otherFolder = DatabaseFixture::TempDir();
        const QString file = MakeDatabase(otherFolder, QStringLiteral("Site.mdb"), 2, QStringLiteral("2000"));
        // Registers unit 2000 in the loaded file, so the report's unit check finds it there.
        DatabaseFixture::Exec(file, QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) "
                                                   "VALUES ('2000', 'Site Loader')"));
        BrowseAnswer seen;
        AnswerBrowse(file, seen);
        Child<QAction>("LoadDatabaseFile1")->trigger();
        QVERIFY(m_dialogs->Records().isEmpty());
        // An empty file with the report's name is placed in the folder that is passed to the
        // report. RecordingReport records calls instead of printing, so the file needs no content.
        const QString appPath = otherFolder + QStringLiteral("/program/");
        QVERIFY(QDir().mkpath(appPath));
        QFile empty(appPath + QLatin1String(ReportQueries::AllUnitsReportName));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        RecordingReport report;
        ReportQueries::ReportAllData(*dmDataBase, {true, QDateTime(), QDateTime(), QString()}, {&report, appPath});
        // Unit 2000 is registered in the loaded file: no "not Setup" box, and its batches print.
        QVERIFY2(m_dialogs->Records().isEmpty(), qPrintable(m_dialogs->Texts().join(u'\n')));
        // ShowReport must be the last call, so the report reached its end.
        QCOMPARE(report.calls.value(report.calls.size() - 1), QStringLiteral("ShowReport"));
        // The two batches MakeDatabase put under unit 2000 in the loaded file.
        QCOMPARE(report.seen.value(QStringLiteral("EventQueryDataSet")).count, qint64(2));
    }

    // "Clear Old Records" shows the clearing dialog, then reloads whatever it did.
    void clearOldRecordsReloadsAfterTheDialog()
    {
        // Empties EventTable directly and closes the open table, so the "0" after the dialog can
        // only come from a reload.
        DatabaseFixture::Exec(dmDataBase->L3ADOConnection->FileName(), QStringLiteral("DELETE FROM EventTable"));
        dmDataBase->L3HalvernEventTbl->Close();
        bool shown = false;
        // Runs once the dialog's modal loop turns. It records whether the clearing dialog is the
        // active modal widget and closes it, so that trigger() returns.
        QTimer::singleShot(0, ClearRecrds, [&shown] {
            shown = QApplication::activeModalWidget() == ClearRecrds;
            ClearRecrds->close();
        });
        Child<QAction>("ClearOldRecords")->trigger();
        QVERIFY(shown);
        QCOMPARE(NumEvents(), QStringLiteral("0"));
        // The settings grid is refilled too, so the reload covers the settings page as well as the
        // batch count.
        QCOMPARE(Cell(0, 1), QStringLiteral("DataBase Path"));
    }

    // The log viewer's file goes to the top of the window's recent-files list, which stays in memory.
    void fileLoadLogsAddsItsFileToTheRecentList()
    {
        const QString file = m_folder + QStringLiteral("/capture.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("line\n");
        f.close();
        // The list holds at most 20 files.
        QCOMPARE(MainFrm->adpMRU1->MaxItems(), 20u);
        MainFrm->OpenDialogFileName = m_folder + QStringLiteral("/missing.txt");
        // A file that does not exist adds nothing to the list.
        MainFrm->ImportPart().FileLoadLogs();
        QVERIFY(MainFrm->adpMRU1->Items().isEmpty());
        MainFrm->OpenDialogFileName = file;
        MainFrm->ImportPart().FileLoadLogs();
        QCOMPARE(MainFrm->adpMRU1->Items(), QStringList{file});
        // Nothing is written under "MRU1" in the store.
        QVERIFY(!Stored("MRU1"));
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before the test object, whose slots create widgets. qExec
    // runs each test slot with init() before it and cleanup() after it.
    TApplication app(argc, argv);
    TestSettingsPage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingspage.moc"
