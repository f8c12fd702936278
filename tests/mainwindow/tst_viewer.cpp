// The database viewer: the downloads grid after start-up, the navigator, row clicks, the unit
// description and batch count, the dormant batch view with its float format, and the version box.
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/ViewerPage.h"
#include "platform/Dialogs.h"
#include "platform/Volumes.h"
#include "reports/engine/ReportPreview.h"
#include "reports/frxReport.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "store/dataaccess/DataSetModel.h"
#include "support/DatabaseFixture.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

using DataAccess::Connection;
using DataAccess::Table;

namespace {

// Looks up a descendant of the global MainFrm by object name and type. findChild returns null when
// nothing matches, so callers that dereference the result depend on the name existing. MainFrm is
// only set between init() and cleanup().
template <typename T = QWidget>
T *Child(const QString &name)
{
    return MainFrm->findChild<T *>(name);
}

// Both the downloads view and the batch view are read through this one grid, so its model and
// column count change when the view is switched.
QTableView *Grid()
{
    return Child<QTableView>(QStringLiteral("EventDBGrid"));
}

// The batch-count label as shown, compared as text such as "7".
QString NumEvents()
{
    return Child<QLabel>(QStringLiteral("NumEvents"))->text();
}

// Record position of the downloads table. The tests compare it with zero-based grid rows, so the
// third download is 2.
qint64 CurrentRow()
{
    return dmDataBase->L3DownLoadTbl->RecNo();
}

void ClickCell(int row, int column)
{
    // visualRect is in viewport coordinates, so the click goes to the viewport at the cell centre.
    // An empty rect means the cell has no on-screen area, and a click there would miss.
    const QRect cell = Grid()->visualRect(Grid()->model()->index(row, column));
    QVERIFY(!cell.isEmpty());
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center());
}

void Press(const QString &button)
{
    // Navigator buttons are named by appending the action to "MainDBNav", as in "MainDBNavLast".
    QTest::mouseClick(Child<QToolButton>(QStringLiteral("MainDBNav") + button), Qt::LeftButton);
}

void Register(const QString &serial, const QString &description)
{
    // Appends and posts one unit. The viewer shows its Description for a download whose DovraID
    // equals SerialNumber, but only once the page refreshes.
    Table *units = dmDataBase->L3EquipmentTbl;
    units->Append();
    units->FieldByName(QStringLiteral("SerialNumber"))->SetAsString(serial);
    units->FieldByName(QStringLiteral("Description"))->SetAsString(description);
    units->Post();
}

} // namespace

// Each test gets a fresh database, main form and data module from init() and loses them in
// cleanup(). m_dialogs records the message boxes raised in between, so tests can check their text,
// type and buttons.
class TestViewer : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;

    // Three downloads of units 1000, 1001 and 1002; 1001 is not registered. The newest download
    // holds its two batches out of start order, 12.5 t the later one.
    static QStringList Rows()
    {
        // Seven batch rows over three downloads: 3 for download 1, 2 for download 2 and 2 for
        // download 3. The count label shows all 7, not the current download's 2.
        return {"INSERT INTO DownloadReqTable (DownLoad, DovraID, DateTime) VALUES "
                "(1, '1000', '2024-01-01 08:00:00'), (2, '1001', '2024-01-02 08:00:00'), "
                "(3, '1002', '2024-01-03 08:00:00')",
                "INSERT INTO EventTable (DownLoad, DateTime, TotalWeight, TruckID, Product, NoOfBuckets) VALUES "
                "(1, '2024-01-01 09:00:00', 3, 'T1', 'SAND', 1), (1, '2024-01-01 10:00:00', 4, 'T1', 'SAND', 2), "
                "(1, '2024-01-01 11:00:00', 5, 'T1', 'SAND', 3), (2, '2024-01-02 09:00:00', 6, 'T2', 'SAND', 1), "
                "(2, '2024-01-02 10:00:00', 6, 'T2', 'SAND', 1), (3, '2024-01-03 10:00:00', 12.5, 'T3', 'GRIT', 4), "
                "(3, '2024-01-03 09:00:00', 7, 'T3', 'GRIT', 2)",
                "INSERT INTO EquipmentTable (SerialNumber, Description) VALUES "
                "('1000', 'Loader One'), ('1002', 'Loader Three')"};
    }

private slots:
    // Runs once. It sets the registry path and gives the volume monitor a one-line mount table
    // with a single root mount, so no test reads the host's mounts.
    void initTestCase()
    {
        Info->RegPath = QLatin1String(ProgramRegPath);
        const QByteArray mounts = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
        Volumes::VolumeMonitor::Instance().SetMountTableSource([mounts] { return mounts; });
    }
    void init()
    {
        // Each test builds its own database file in a fresh temporary folder, so rows a test posts
        // never reach the next test.
        const QString folder = DatabaseFixture::TempDir();
        const QString file = DatabaseFixture::MakeDatabase(folder + QStringLiteral("/HVLLoggerDB.mdb"));
        for (const QString &sql : Rows())
            DatabaseFixture::Exec(file, sql);
        Info->SetVariable(ivDATABASEPATH, folder);
        Info->SetVariable(ivDATABASENAME, QStringLiteral("HVLLoggerDB.mdb"));

        // The responder is created before the form and data module, so dialogs raised during
        // start-up are recorded. The check below fails and lists their texts if any appeared.
        m_dialogs = std::make_unique<ScriptedResponder>();
        MainFrm = new TMainFrm();
        MainFrm->FormCreate();
        dmDataBase = new TdmDataBase();
        // DataModuleCreate receives the module itself and opens the database named by the two Info
        // variables. The form already exists by then.
        dmDataBase->DataModuleCreate(dmDataBase);
        MainFrm->show();
        QVERIFY2(m_dialogs->Records().isEmpty(), qPrintable(m_dialogs->Texts().join(QLatin1Char('\n'))));
    }
    void cleanup()
    {
        // The data module is deleted before the form. Both globals are cleared so no dangling
        // pointer is left between tests.
        delete dmDataBase;
        dmDataBase = nullptr;
        delete MainFrm;
        MainFrm = nullptr;
        m_dialogs.reset();
    }

    void startUpShowsTheDownloadsWithTheNewestCurrent()
    {
        QAbstractItemModel *model = Grid()->model();
        // Four columns: a fixed column 0 with an empty title, then DownLoad, Plant ID (the
        // DovraID) and the date, with widths 20, 70, 250 and 200.
        QCOMPARE(model->columnCount(), 4);
        QCOMPARE(model->rowCount(), 3);
        const QStringList titles{"", "DownLoad", "Plant ID", "DownloadDateTime"};
        const int widths[4] = {20, 70, 250, 200};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(model->headerData(i, Qt::Horizontal).toString(), titles[i]);
            QCOMPARE(Grid()->columnWidth(i), widths[i]);
        }
        QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("3"));
        QCOMPARE(model->index(2, 2).data().toString(), QStringLiteral("1002"));
        QVERIFY(model->index(2, 0).data().toString().isEmpty());

        // Start-up leaves the newest download current. Row 2 is download 3, unit 1002, registered
        // as Loader Three, and the label adds the prefix "Unit Description : ".
        QCOMPARE(CurrentRow(), 2);
        QCOMPARE(Grid()->currentIndex().row(), 2);
        QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), QStringLiteral("Loader Three"));
        QCOMPARE(Child<QLabel>(QStringLiteral("DownloadLBL"))->text(), QStringLiteral("Unit Description : Loader Three"));
        QCOMPARE(NumEvents(), QStringLiteral("7"));
        QVERIFY(Child(QStringLiteral("MainDBNav"))->isVisible());
        // In this view the grid's data source is bound to the downloads table.
        QCOMPARE(MainFrm->MainDBGridDS->GetDataSet(), dmDataBase->L3DownLoadTbl);
    }

    // The table check creates the missing batch table; the window then shows the downloads at once.
    void startWithoutBatchTableShowsTheDownloads()
    {
        // Drops the objects init() built, so start-up can be repeated on a database without
        // EventTable. The database name keeps the value init() set, and the framework's cleanup()
        // later deletes the new objects.
        cleanup();
        const QString folder = DatabaseFixture::TempDir();
        const QString file = DatabaseFixture::MakeDatabase(folder + QStringLiteral("/HVLLoggerDB.mdb"));
        for (const QString &sql : Rows())
            DatabaseFixture::Exec(file, sql);
        DatabaseFixture::Exec(file, QStringLiteral("DROP TABLE EventTable"));
        Info->SetVariable(ivDATABASEPATH, folder);

        m_dialogs = std::make_unique<ScriptedResponder>();
        MainFrm = new TMainFrm();
        MainFrm->FormCreate();
        dmDataBase = new TdmDataBase();
        // Creating the data module is where the missing table is found and created. This raises
        // the "Created table" message checked below.
        RunHandler([] { dmDataBase->DataModuleCreate(dmDataBase); });
        MainFrm->show();

        QVERIFY(m_dialogs->Texts().contains(QStringLiteral("Created table :-  EventTable")));
        QCOMPARE(Grid()->model()->rowCount(), 3);
        QCOMPARE(MainFrm->MainDBGridDS->GetDataSet(), dmDataBase->L3DownLoadTbl);
        QCOMPARE(Grid()->currentIndex().row(), 2);
        QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), QStringLiteral("Loader Three"));
        // The new table is empty, so the count is 0 while all three downloads remain.
        QCOMPARE(NumEvents(), QStringLiteral("0"));
        QVERIFY(!MainFrm->StatusBarRed());
    }

    // Tab and Shift+Tab leave the grid with the current download where it was; Ctrl+Tab changes
    // pages from inside the grid; F10 opens the menu.
    void keyboardLeavesTheGrid_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier);
        // Shift+Tab arrives as Key_Backtab with the Shift modifier, so that pair is what is sent.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
    }
    void keyboardLeavesTheGrid()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // Focus only takes effect in the active window, so the test waits for activation before
        // focusing the grid.
        MainFrm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainFrm));
        Grid()->setFocus();
        QVERIFY(Grid()->hasFocus());
        QTest::keyClick(Grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!Grid()->hasFocus());
        // Leaving the grid must not move the download. The record, the grid row and the label all
        // stay on download 3.
        QCOMPARE(CurrentRow(), 2);
        QCOMPARE(Grid()->currentIndex().row(), 2);
        QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), QStringLiteral("Loader Three"));
    }
    void ctrlTabChangesPagesFromTheGrid()
    {
        MainFrm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainFrm));
        auto *pages = Child<QTabWidget>(QStringLiteral("PageCtrl"));
        QCOMPARE(pages->currentWidget(), Child(QStringLiteral("DBViewerSHT")));
        Grid()->setFocus();
        // Ctrl+Tab from the grid moves PageCtrl on to the unit register page. Ctrl+Shift+Tab from
        // that page comes back.
        QTest::keyClick(Grid(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(pages->currentWidget(), Child(QStringLiteral("UnitRegisterSHT")));
        QTest::keyClick(pages->currentWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pages->currentWidget(), Child(QStringLiteral("DBViewerSHT")));
    }
    void f10OpensTheMenu()
    {
        MainFrm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainFrm));
        Grid()->setFocus();
        QTest::keyClick(Grid(), Qt::Key_F10);
        auto *menu = Child<QMenu>(QStringLiteral("DataBase1"));
        // The menu opens through the event loop, so the check is retried until it shows or times
        // out.
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(Child<QMenuBar>(QStringLiteral("MainMenu"))->activeAction(), menu->menuAction());
        // Closed before cleanup() deletes the form.
        menu->close();
    }

    void navigatorMovesAndRefreshes_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("description");
        // Every row starts from download 3 (row 2). Row 1 is download 2 of unit 1001, which has no
        // equipment row and therefore an empty description.
        QTest::newRow("First") << QStringList{"First"} << 0 << "Loader One";
        QTest::newRow("Prior: unit not registered") << QStringList{"Prior"} << 1 << "";
        QTest::newRow("First, Next") << QStringList{"First", "Next"} << 1 << "";
        QTest::newRow("First, Last") << QStringList{"First", "Last"} << 2 << "Loader Three";
        // Next on the last row and Prior on the first leave the position unchanged.
        QTest::newRow("Next at the end stays") << QStringList{"Next"} << 2 << "Loader Three";
        QTest::newRow("Prior at the start stays") << QStringList{"First", "Prior"} << 0 << "Loader One";
    }
    void navigatorMovesAndRefreshes()
    {
        QFETCH(QStringList, buttons);
        QFETCH(int, row);
        QFETCH(QString, description);
        // A batch row added since start-up: every press shows the count of all batch rows.
        Table *batches = dmDataBase->L3HalvernEventTbl;
        // Appending to download 1 makes 8 batch rows. The label must show 8 after any press, so
        // each press shows the current count rather than the 7 from start-up.
        batches->Append();
        batches->FieldByName(QStringLiteral("DownLoad"))->SetAsInteger(1);
        batches->Post();

        for (const QString &button : buttons)
            Press(button);

        QCOMPARE(CurrentRow(), row);
        QCOMPARE(Grid()->currentIndex().row(), row);
        QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), description);
        QCOMPARE(NumEvents(), QStringLiteral("8"));
        // The refresh after each press keeps the column layout: four columns, with 250 for Plant
        // ID.
        QCOMPARE(Grid()->model()->columnCount(), 4);
        QCOMPARE(Grid()->columnWidth(2), 250);
    }

    void registeredUnitShowsAfterRefresh_data()
    {
        QTest::addColumn<bool>("navigator");
        QTest::newRow("returning to the page") << false;
        QTest::newRow("navigator presses") << true;
    }
    void registeredUnitShowsAfterRefresh()
    {
        QFETCH(bool, navigator);
        // Row 1, column 2 selects download 2, whose unit 1001 is not yet registered.
        ClickCell(1, 2);
        QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), QString());

        Register(QStringLiteral("1001"), QStringLiteral("Loader Two"));
        // Registering the unit does not update the label by itself. One of the two refreshes below
        // is needed.
        QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), QString());
        if (navigator) {
            // Prior then Next ends on row 1 again and reads the description on the way back.
            Press(QStringLiteral("Prior"));
            Press(QStringLiteral("Next"));
        } else {
            // Re-runs the view switch with the downloads choice still selected.
            MainFrm->ViewerPart().DBGridDataSetRGClick();
        }
        QCOMPARE(CurrentRow(), 1);
        QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), QStringLiteral("Loader Two"));
    }

    void cellClickSelectsThatDownload_data()
    {
        QTest::addColumn<QList<QPoint>>("clicks");  // (column, row); row -1 is the header
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("description");
        QTest::newRow("key column") << QList<QPoint>{{1, 0}} << 0 << "Loader One";
        QTest::newRow("fixed column") << QList<QPoint>{{0, 0}} << 0 << "Loader One";
        QTest::newRow("date column, unregistered unit") << QList<QPoint>{{3, 1}} << 1 << "";
        QTest::newRow("same row twice") << QList<QPoint>{{2, 0}, {3, 0}} << 0 << "Loader One";
        // Clicking a header section after a cell leaves the current download unchanged.
        QTest::newRow("header keeps the current row") << QList<QPoint>{{2, 0}, {1, -1}} << 0 << "Loader One";
    }
    void cellClickSelectsThatDownload()
    {
        QFETCH(QList<QPoint>, clicks);
        QFETCH(int, row);
        QFETCH(QString, description);
        for (const QPoint &click : clicks) {
            if (click.y() < 0) {
                QHeaderView *header = Grid()->horizontalHeader();
                // Centre of the column's header section in header-viewport coordinates. For column
                // 1, with widths 20 and 70 and no scrolling, x = 20 + 70/2 = 55.
                const int x = header->sectionViewportPosition(click.x()) + header->sectionSize(click.x()) / 2;
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
            } else {
                ClickCell(click.y(), click.x());
            }
        }
        QCOMPARE(CurrentRow(), row);
        QCOMPARE(Grid()->currentIndex().row(), row);
        QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), description);
    }

    // A serial number is data, never part of the statement: a quote in it finds its unit.
    void serialNumberWithQuotesFindsItsUnit()
    {
        const QString serial = QStringLiteral("1\"0' OR \"1\"=\"1");
        Table *downloads = dmDataBase->L3DownLoadTbl;
        downloads->Append();
        downloads->FieldByName(QStringLiteral("DovraID"))->SetAsString(serial);
        downloads->Post();
        Register(serial, QStringLiteral("Quoted Loader"));

        // Last moves to the appended download, which is row 3 after the three fixture rows. Its
        // serial holds both kinds of quote, yet the lookup must still find the unit.
        Press(QStringLiteral("Last"));
        QCOMPARE(CurrentRow(), 3);
        QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), QStringLiteral("Quoted Loader"));
    }

    void eventViewListsTheBatchesOfTheCurrentDownload()
    {
        // Checking the button only sets its state. The switch to batch data is made by calling the
        // handler afterwards.
        Child<QRadioButton>(QStringLiteral("DBGridDataSetRGEventData"))->setChecked(true);
        MainFrm->ViewerPart().DBGridDataSetRGClick();

        QAbstractItemModel *model = Grid()->model();
        // In batch view the navigator is hidden, and the grid is bound to the download-event
        // query, which lists only download 3's two batches.
        QVERIFY(Child(QStringLiteral("MainDBNav"))->isHidden());
        QCOMPARE(MainFrm->MainDBGridDS->GetDataSet(), dmDataBase->L3DownLoadEventQuery);
        QCOMPARE(model->columnCount(), 6);
        QCOMPARE(model->rowCount(), 2);
        const int widths[6] = {20, 147, 170, 170, 80, 80};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(Grid()->columnWidth(i), widths[i]);
        // In order of batch start; the total weight with two decimals and "t".
        QCOMPARE(model->index(0, 5).data().toString(), QStringLiteral("7.00t"));
        QCOMPARE(model->index(1, 5).data().toString(), QStringLiteral("12.50t"));
        // Column 2 is the truck and column 4 the bucket count of the 10:00 batch.
        QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("T3"));
        QCOMPARE(model->index(1, 4).data().toString(), QStringLiteral("4"));
        // The count label still shows all 7 batch rows, not the 2 listed.
        QCOMPARE(NumEvents(), QStringLiteral("7"));

        // Cell clicks do nothing here.
        ClickCell(0, 1);
        // The downloads table stays on row 2 after the click.
        QCOMPARE(CurrentRow(), 2);
    }

    void floatFormat_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("format");
        // Only column 5, the total weight, gets "%.2ft". Other columns return the format passed in
        // unchanged.
        QTest::newRow("total weight") << 5 << "%.2ft";
        QTest::newRow("another column keeps the grid's") << 4 << "%2.2ft";
        QTest::newRow("download key column") << 1 << "%2.2ft";
    }
    void floatFormat()
    {
        QFETCH(int, column);
        QFETCH(QString, format);
        bool isFloat = true;
        QString floatFormat = QStringLiteral("%2.2ft");
        // The column and the format go in, and the format may be replaced in place. isFloat is
        // expected to come back still true.
        ViewerPage::EventDBGridGetFloatFormat(column, 1, isFloat, floatFormat);
        QCOMPARE(floatFormat, format);
        QVERIFY(isFloat);
    }

    void versionMessageWithoutOpenDatabase()
    {
        // The old module is deleted first. The replacement skips DataModuleCreate, so it has no
        // open database.
        delete dmDataBase;
        dmDataBase = new TdmDataBase();  // no database file opened
        m_dialogs->Clear();
        Child<QAction>(QStringLiteral("ShowDatabaseVersion1"))->trigger();
        // A single information box with OK only, showing the connection library's version text and
        // the 2.8 minimum.
        QCOMPARE(m_dialogs->Texts(), QStringList{QStringLiteral("ADO Version is ") + Connection::Version()
                                                 + QStringLiteral(" (Should be at least 2.8)")});
        QCOMPARE(m_dialogs->Records()[0].type, MsgDlgType::Information);
        QCOMPARE(m_dialogs->Records()[0].buttons, MsgDlgButtons(mbOK));

        // With no data module at all, the handler raises no message, so the count stays at the one
        // from before.
        delete dmDataBase;
        dmDataBase = nullptr;
        MainFrm->ViewerPart().ShowVersion1Click();
        QCOMPARE(m_dialogs->Records().size(), 1);
    }

    void printWithoutTemplateWarns()
    {
        m_dialogs->Clear();
        MainFrm->ViewerPart().DBPrintBtnClick();
        // AppPath is joined directly to the template name, so it must carry its trailing
        // separator.
        const QString name = MainFrm->AppPath + QStringLiteral("HalverinUSB Event All_Report.fr3");
        // The warning splits its text with carriage returns and quotes the full template path.
        QCOMPARE(m_dialogs->Texts(), QStringList{QStringLiteral("Report Framework\r\"") + name
                                                 + QStringLiteral("\"\rfile Not found!")});
        QCOMPARE(m_dialogs->Records()[0].type, MsgDlgType::Warning);
        // The batch query is left active even when the template is missing.
        QVERIFY(dmDataBase->L3EventQuery->Active());
    }

    // With the all-units template beside the program, the report component lays out every batch
    // row and shows its preview.
    void printWithTemplateShowsThePreview()
    {
        QTemporaryDir folder;
        // The trailing slash matters because the template path is AppPath followed directly by the
        // file name.
        const QString appPath = folder.path() + u'/';
        // HV_SOURCE_DIR must point at the source tree that holds resources/reports.
        QVERIFY(QFile::copy(qEnvironmentVariable("HV_SOURCE_DIR")
                                + QStringLiteral("/resources/reports/HalverinUSB Event All_Report.fr3"),
                            appPath + QStringLiteral("HalverinUSB Event All_Report.fr3")));
        const QString kept = MainFrm->AppPath;
        MainFrm->AppPath = appPath;
        // The guard restores AppPath on any exit from this test, including a failed check.
        auto restore = qScopeGuard([&] { MainFrm->AppPath = kept; });

        m_dialogs->Clear();
        int pages = 0;
        // DBPrintBtnClick does not return while the preview is the active modal widget. A 10 ms
        // timer therefore polls from inside that modal loop, records the report engine's page
        // count and rejects the preview so the call can return.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto *preview = qobject_cast<Report::ReportPreview *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            poll.stop();
            pages = MainFrm->frxReport1->Engine().PageCount();
            preview->reject();
        });
        poll.start();
        MainFrm->ViewerPart().DBPrintBtnClick();
        // No dialog means the template was found and the report ran.
        QVERIFY2(m_dialogs->Records().isEmpty(), qPrintable(m_dialogs->Texts().join(u'\n')));
        QVERIFY(pages >= 1);
        // After printing, the batch query selects every row of EventTable, not just the current
        // download's rows.
        QCOMPARE(dmDataBase->L3EventQuery->SQL().Text().trimmed(), QStringLiteral("select * from EventTable"));
    }
};

int main(int argc, char **argv)
{
    // TApplication is built before the test object, so the widgets created in init() have an
    // application.
    TApplication app(argc, argv);
    TestViewer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer.moc"
