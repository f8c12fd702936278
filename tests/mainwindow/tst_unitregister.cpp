// The unit register: adding units through the serial-number dialog (cancel, duplicate, new, empty,
// too long), deleting with the navigator's question, descriptions posted by leaving the row,
// edits limited to their column's length, and writes that fail while another program holds the
// database's write lock.
#include "clearrecords/ProgramWindows.h"
#include "mainwindow/EditSerial.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "mainwindow/ViewerPage.h"
#include "platform/Dialogs.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "store/datawidgets/DBNavigator.h"
#include "support/DatabaseFixture.h"
#include "support/EarlierSerialTables.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <memory>

using DataAccess::Connection;
using DataAccess::DataSet;
using DataAccess::Table;

namespace {

// Looks up a child of the serial-number dialog by object name and type, returning null when there
// is none, so SerialNumberFRM must already exist; init creates it before each test.
template <typename T>
T *DialogChild(const char *name)
{
    return SerialNumberFRM->findChild<T *>(QLatin1String(name));
}

// The dialog's text field that every insert types its serial number into.
QLineEdit *SerialEdit()
{
    return DialogChild<QLineEdit>("SerialNumEDT");
}

// After init, row 0 of this grid holds unit 1000 and row 1 holds unit 1002, in the order they were
// seeded.
QTableView *Grid()
{
    return Child<QTableView>("UnitRegisterSG");
}

// Navigator buttons are named by appending the action to the navigator's name, so "Insert" finds
// "UnitRegisterNavigatorInsert". An unknown action gives null, which gridShowsTheRegister checks
// for each of the seven actions.
QToolButton *NavButton(const char *name)
{
    return MainFrm->findChild<QToolButton *>(QStringLiteral("UnitRegisterNavigator") + QLatin1String(name));
}

// The program's own equipment dataset. Its current record and state can differ from what
// StoredUnits reads while a row is being edited.
Table *Units()
{
    return dmDataBase->L3EquipmentTbl;
}

// The serial numbers and descriptions as the file holds them, in the table's order.
QStringList StoredUnits()
{
    // A separate Table opened on the program's connection reads the stored rows rather than the
    // pending buffer of Units(). That is why the tests can see "Loader One" here while the dataset
    // is in dsEdit with new text.
    Table stored(dmDataBase->L3ADOConnection);
    stored.SetTableName(QStringLiteral("EquipmentTable"));
    stored.Open();
    QStringList rows;
    // Each row becomes "serial=description". A new unit with no description gives "2000=", and an
    // empty serial with no description gives "=".
    for (; !stored.Eof(); stored.Next())
        rows << stored.FieldByName(QStringLiteral("SerialNumber"))->AsString() + QLatin1Char('=')
                    + stored.FieldByName(QStringLiteral("Description"))->AsString();
    return rows;
}

// This reads the dataset's current record, so it follows navigation and inserts even before
// anything is posted.
QString CurrentSerial()
{
    return Units()->FieldByName(QStringLiteral("SerialNumber"))->AsString();
}

// Presses "Insert" and answers the dialog: "Add" or "Cancel" after typing text, or closes it.
void InsertThroughDialog(const QString &text, const QString &answer)
{
    // The dialog is modal, so clicking Insert blocks inside its event loop. The zero timer queues
    // the answer to run once that loop is up. Using SerialNumberFRM as the context drops the timer
    // if the dialog is deleted first. A failing QVERIFY here leaves only the lambda, but the
    // failure is still recorded.
    QTimer::singleShot(0, SerialNumberFRM, [text, answer] {
        QVERIFY(QApplication::activeModalWidget() == SerialNumberFRM);
        SerialEdit()->setText(text);
        // "close" shuts the window without pressing either button; the test data expects this to
        // behave exactly like Cancel.
        if (answer == QLatin1String("close"))
            SerialNumberFRM->close();
        else
            QTest::mouseClick(answer == QLatin1String("Add") ? DialogChild<QPushButton>("AddTestGB")
                                                             : DialogChild<QPushButton>("CancelAddGB"),
                              Qt::LeftButton);
    });
    // This click returns only after the queued lambda has answered the dialog and the program has
    // handled the insert or refused it.
    QTest::mouseClick(NavButton("Insert"), Qt::LeftButton);
}

// Another program in a write transaction on the database: the program's writes wait, then fail.
struct WriteLock {
    // A second connection to the same file, standing in for the other program.
    Connection other;
    // Opening a second connection and beginning a transaction on it creates the conflict. The
    // program's busy timeout is cut to 50 so its writes give up quickly instead of holding the
    // test.
    explicit WriteLock(const QString &file)
    {
        other.SetConnectionString(TdmDataBase::ConnectionStringFor(file));
        other.Open();
        other.BeginTransaction();
        dmDataBase->L3ADOConnection->SetBusyTimeout(50);
    }
    // Rolling back ends the other connection's transaction, so the same press can write
    // afterwards. It must be called before the retry in failedWriteIsShownAndTheInputStays.
    void Release()
    {
        other.RollbackTransaction();
        other.Close();
    }
};

} // namespace

// QtTest runs each private slot. init and cleanup wrap every test, so each one starts on a new
// database holding units 1000 and 1002 with the register page shown.
class TestUnitRegister : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;

private slots:
    // Runs once, before any test's init.
    void initTestCase()
    {
        Info->RegPath = QLatin1String(ProgramRegPath);
        UseMountTable(QString());
    }
    void init()
    {
        // Two seeded units give the grid two rows and leave 1000 as the first, current unit.
        const QString file = DatabaseFixture::MakeProgramDatabase();
        DatabaseFixture::Exec(file, QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) VALUES "
                                                   "('1000', 'Loader One'), ('1002', 'Loader Three')"));
        // The responder is created before the windows come up, so boxes shown during startup are
        // captured too; the check at the end requires that there are none.
        m_dialogs = std::make_unique<ScriptedResponder>();
        // The dialog lives for one test. Its text therefore carries between uses within a test, as
        // dialogKeepsItsTextBetweenUses relies on, but not from one test to the next.
        SerialNumberFRM = new TSerialNumberFRM();
        ProgramWindowsUp(file);
        // Selects the register tab and then runs the form's page-change handling by hand.
        // duplicateIgnoresLetterCase repeats the same pair after reopening the windows.
        Pages()->setCurrentWidget(Child("UnitRegisterSHT"));
        MainFrm->PageCtrlChange();
        QVERIFY(m_dialogs->Records().isEmpty());
    }
    void cleanup()
    {
        // The windows come down before the dialog they may use is deleted. The responder goes
        // last, so it is still in place while the windows close.
        ProgramWindowsDown();
        delete SerialNumberFRM;
        SerialNumberFRM = nullptr;
        m_dialogs.reset();
    }

    void gridShowsTheRegister()
    {
        QAbstractItemModel *model = Grid()->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->columnCount(), 3);
        // The first column is 20 wide, and only columns 1 and 2 have their data checked. All three
        // headers are empty.
        const int widths[3] = {20, 120, 450};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(Grid()->columnWidth(i), widths[i]);
            QCOMPARE(model->headerData(i, Qt::Horizontal).toString(), QString());
        }
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("1002"));
        QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("Loader Three"));
        // Masking to the horizontal bits keeps any vertical alignment flag from affecting the
        // comparison with Qt::AlignRight.
        QCOMPARE(model->index(1, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        QCOMPARE(Child<QLineEdit>("DBAdvEdit1")->text(), QStringLiteral("Loader One"));
        QCOMPARE(Child<QLabel>("DBAdvEdit1LBL")->text(), QStringLiteral("Unit Description"));
        for (const char *name : {"First", "Prior", "Next", "Last", "Insert", "Delete", "Post"})
            QVERIFY2(NavButton(name), name);
        QVERIFY(!NavButton("Post")->isEnabled());
    }

    void insertThroughTheDialog_data()
    {
        // Columns: text typed, how the dialog is left, rows stored afterwards, warning texts in
        // order, and serial of the current unit.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("current");
        const QStringList before{"1000=Loader One", "1002=Loader Three"};
        // Cancel and closing the window both leave the store as it was, with 1000 still current.
        QTest::newRow("Cancel") << "3000" << "Cancel" << before << QStringList() << "1000";
        QTest::newRow("window closed") << "3000" << "close" << before << QStringList() << "1000";
        // A duplicate adds no row but still moves the current record to the existing unit, here
        // 1002.
        QTest::newRow("registered number: the unit becomes current")
            << "1002" << "Add" << before << QStringList{"Duplicate Unit Serial Number"} << "1002";
        // A new unit is appended with an empty description and becomes current.
        QTest::newRow("new number") << "2000" << "Add" << (before + QStringList{"2000="}) << QStringList() << "2000";
        QTest::newRow("empty text is looked up like any other")
            << "" << "Add" << (before + QStringList{"="}) << QStringList() << "";
        // 15 characters is the boundary. "ABCDEFGHIJKLMNO" is stored, while one more letter brings
        // a warning, stores nothing, and leaves 1000 current.
        QTest::newRow("15 characters fit") << "ABCDEFGHIJKLMNO" << "Add"
                                           << (before + QStringList{"ABCDEFGHIJKLMNO="}) << QStringList()
                                           << "ABCDEFGHIJKLMNO";
        QTest::newRow("16 characters are refused")
            << "ABCDEFGHIJKLMNOP" << "Add" << before
            << QStringList{"Unit Serial Number longer than 15 characters"} << "1000";
    }
    void insertThroughTheDialog()
    {
        QFETCH(QString, text);
        QFETCH(QString, answer);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, messages);
        QFETCH(QString, current);

        InsertThroughDialog(text, answer);

        // Compared in order; an empty list means no box was shown at all.
        QCOMPARE(m_dialogs->Texts(), messages);
        // In every row of this data, each box shown is a warning with only OK.
        for (const DialogRecord &record : m_dialogs->Records()) {
            QCOMPARE(record.type, MsgDlgType::Warning);
            QCOMPARE(record.buttons, MsgDlgButtons(mbOK));
        }
        QCOMPARE(StoredUnits(), stored);
        QCOMPARE(CurrentSerial(), current);
        // The grid shows the rows at once, with the current unit selected.
        QCOMPARE(Grid()->model()->rowCount(), stored.size());
        // The grid's current row must equal the dataset's record number, so the selection follows
        // the record the insert or duplicate made current.
        QCOMPARE(Grid()->currentIndex().row(), int(Units()->RecNo()));
        QCOMPARE(Grid()->model()->index(Grid()->currentIndex().row(), 1).data().toString(), current);
        // Back in browse after every outcome, so a refused or cancelled insert leaves no half-made
        // record.
        QCOMPARE(Units()->GetState(), DataSet::dsBrowse);
    }

    // The duplicate check and the viewer's unit look-up compare serial numbers without regard to
    // letter case, also in a file made before they did (rebuilt when the program opened it).
    void duplicateIgnoresLetterCase_data()
    {
        QTest::addColumn<bool>("earlierFile");
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("duplicate");
        // Each case pair runs against both a new file and an earlier file. "abc" against "abd" is
        // the case that must not match.
        for (const bool earlier : {false, true}) {
            const char *file = earlier ? "earlier file" : "new file";
            QTest::addRow("%s, abc registered, ABC typed", file) << earlier << "abc" << "ABC" << true;
            QTest::addRow("%s, ABC registered, abc typed", file) << earlier << "ABC" << "abc" << true;
            QTest::addRow("%s, aB12 registered, Ab12 typed", file) << earlier << "aB12" << "Ab12" << true;
            QTest::addRow("%s, abc registered, abd typed", file) << earlier << "abc" << "abd" << false;
        }
    }
    void duplicateIgnoresLetterCase()
    {
        QFETCH(bool, earlierFile);
        QFETCH(QString, registered);
        QFETCH(QString, typed);
        QFETCH(bool, duplicate);
        // init has already opened the windows on its own file, so they come down here before a
        // different file is built. cleanup brings these down again at the end.
        ProgramWindowsDown();
        const QString file = DatabaseFixture::MakeProgramDatabase();
        // For an earlier file, the statements from EarlierSerialTables are run on the new database
        // before any units are inserted.
        for (const QString &sql : earlierFile ? EarlierSerialTables::Statements() : QStringList())
            DatabaseFixture::Exec(file, sql);
        DatabaseFixture::Exec(file, QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) VALUES "
                                                   "('1000', 'Loader One'), ('%1', 'Unit')").arg(registered));
        // A download whose DovraID is the typed spelling, so the viewer's lookup meets the same
        // case pair as the duplicate check.
        DatabaseFixture::Exec(file, QStringLiteral("INSERT INTO DownloadReqTable (DovraID) VALUES ('%1')").arg(typed));
        ProgramWindowsUp(file);
        // The viewer shows the newest download's unit, looked up by the same rule.
        QCOMPARE(MainFrm->ViewerPart().DownloadLBLData(), duplicate ? QStringLiteral("Unit") : QString());
        Pages()->setCurrentWidget(Child("UnitRegisterSHT"));
        MainFrm->PageCtrlChange();

        // This insert comes only after the viewer check, so the viewer result reflects startup
        // alone.
        InsertThroughDialog(typed, QStringLiteral("Add"));

        const QStringList before{"1000=Loader One", registered + QStringLiteral("=Unit")};
        QCOMPARE(m_dialogs->Texts(), duplicate ? QStringList{"Duplicate Unit Serial Number"} : QStringList());
        // Without a match, the typed spelling is stored as a row of its own, for example "abd=".
        QCOMPARE(StoredUnits(), duplicate ? before : before + QStringList{typed + u'='});
        // On a match, the registered spelling becomes current. Typing "ABC" with "abc" registered
        // leaves "abc" current.
        QCOMPARE(CurrentSerial(), duplicate ? registered : typed);
    }

    // The first empty insert stores a "=" row, making three. The second finds that row, warns, and
    // leaves the count at three.
    void secondEmptyTextIsADuplicate()
    {
        InsertThroughDialog(QString(), QStringLiteral("Add"));
        InsertThroughDialog(QString(), QStringLiteral("Add"));
        QCOMPARE(m_dialogs->Texts(), QStringList{"Duplicate Unit Serial Number"});
        QCOMPARE(StoredUnits().size(), 3);
    }

    void dialogKeepsItsTextBetweenUses()
    {
        // Cancel leaves "4711" in the field. The next opening shows it, and reject closes that
        // opening the same way Cancel would.
        InsertThroughDialog(QStringLiteral("4711"), QStringLiteral("Cancel"));
        QString shown;
        // The capture by reference is read only after the click returns, and by then the queued
        // lambda has run inside the dialog's loop.
        QTimer::singleShot(0, SerialNumberFRM, [&shown] {
            shown = SerialEdit()->text();
            SerialNumberFRM->reject();
        });
        QTest::mouseClick(NavButton("Insert"), Qt::LeftButton);
        QCOMPARE(shown, QStringLiteral("4711"));
        QCOMPARE(SerialNumberFRM->windowTitle(), QStringLiteral("Serial Number Entry"));
    }

    void deleteAsksFirst_data()
    {
        // The answer is the modal result the responder gives to the confirmation box.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("OK deletes the current unit") << int(mrOk) << QStringList{"1000=Loader One"};
        QTest::newRow("Cancel keeps it") << int(mrCancel) << QStringList{"1000=Loader One", "1002=Loader Three"};
    }
    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, stored);
        // Moving to the last record makes 1002 the one Delete acts on, leaving 1000 if it goes.
        QTest::mouseClick(NavButton("Last"), Qt::LeftButton);
        QCOMPARE(CurrentSerial(), QStringLiteral("1002"));
        // Set before pressing Delete, so the question receives this answer.
        m_dialogs->Answer(answer);
        QTest::mouseClick(NavButton("Delete"), Qt::LeftButton);

        QCOMPARE(m_dialogs->Texts(), QStringList{"Delete record?"});
        QCOMPARE(m_dialogs->Records()[0].type, MsgDlgType::Confirmation);
        QCOMPARE(m_dialogs->Records()[0].buttons, MsgDlgButtons(mbOKCancel));
        QCOMPARE(StoredUnits(), stored);
        // The grid's row count follows the store immediately after the delete, or after it is
        // declined.
        QCOMPARE(Grid()->model()->rowCount(), stored.size());
    }

    // Typing puts the row into editing (Post becomes usable); leaving the row, by the grid or by
    // the navigator, posts it.
    void descriptionIsPostedWhenTheRowIsLeft_data()
    {
        // Three ways to end the edit: clicking another grid row, the Next button, and the Post
        // button.
        QTest::addColumn<QString>("leave");
        QTest::newRow("grid row click") << "grid";
        QTest::newRow("navigator Next") << "Next";
        QTest::newRow("navigator Post") << "Post";
    }
    void descriptionIsPostedWhenTheRowIsLeft()
    {
        QFETCH(QString, leave);
        auto *edit = Child<QLineEdit>("DBAdvEdit1");
        // Once typing has started, the store still holds the old description while the grid
        // already shows the new one from the edit buffer.
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("Front Loader"));
        QCOMPARE(Units()->GetState(), DataSet::dsEdit);
        QVERIFY(NavButton("Post")->isEnabled());
        QCOMPARE(StoredUnits()[0], QStringLiteral("1000=Loader One"));
        QCOMPARE(Grid()->model()->index(0, 2).data().toString(), QStringLiteral("Front Loader"));

        if (leave == QLatin1String("grid")) {
            // Clicking the serial cell of row 1 moves the current record, and leaving row 0 posts
            // it.
            const QRect cell = Grid()->visualRect(Grid()->model()->index(1, 1));
            QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            QTest::mouseClick(NavButton(qPrintable(leave)), Qt::LeftButton);
        }

        QCOMPARE(Units()->GetState(), DataSet::dsBrowse);
        QVERIFY(!NavButton("Post")->isEnabled());
        QCOMPARE(StoredUnits(), (QStringList{"1000=Front Loader", "1002=Loader Three"}));
        QCOMPARE(Grid()->model()->index(0, 2).data().toString(), QStringLiteral("Front Loader"));
        // Post stays on unit 1000, so the field keeps "Front Loader". The grid click and Next move
        // to 1002, so the field shows its description.
        QCOMPARE(edit->text(), leave == QLatin1String("Post") ? QStringLiteral("Front Loader")
                                                              : QStringLiteral("Loader Three"));
    }

    // A cell edited in the grid waits for the row to be left.
    void gridEditIsPostedWhenTheRowIsLeft()
    {
        QAbstractItemModel *model = Grid()->model();
        QVERIFY(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
        // Setting data through the model edits the record buffer the same way typing into the
        // field below does.
        QVERIFY(model->setData(model->index(0, 2), QStringLiteral("Grid Loader")));
        QCOMPARE(Units()->GetState(), DataSet::dsEdit);
        QCOMPARE(StoredUnits()[0], QStringLiteral("1000=Loader One"));
        QCOMPARE(Child<QLineEdit>("DBAdvEdit1")->text(), QStringLiteral("Loader One"));  // shown after the post

        // Moving the current index to row 1 alone is enough to post row 0.
        Grid()->setCurrentIndex(model->index(1, 2));
        QCOMPARE(StoredUnits()[0], QStringLiteral("1000=Grid Loader"));
        QCOMPARE(Units()->GetState(), DataSet::dsBrowse);
    }

    void editsAreLimitedToTheirColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("length");
        // The serial-number column is limited to 15 characters and the description column to 50.
        QTest::newRow("serial number") << 1 << 15;
        QTest::newRow("description") << 2 << 50;
    }
    void editsAreLimitedToTheirColumn()
    {
        QFETCH(int, column);
        QFETCH(int, length);
        const QModelIndex index = Grid()->model()->index(0, column);
        Grid()->setCurrentIndex(index);
        // The editor is taken from the index widget, then from the focus widget, then from any
        // line edit in the viewport, using whichever first yields a QLineEdit.
        Grid()->edit(index);
        auto *editor = qobject_cast<QLineEdit *>(Grid()->indexWidget(index) ? Grid()->indexWidget(index)
                                                                             : QApplication::focusWidget());
        if (!editor)
            editor = Grid()->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->maxLength(), length);
        // The description field below the grid carries the same 50-character limit as the grid's
        // editor.
        if (column == 2)
            QCOMPARE(Child<QLineEdit>("DBAdvEdit1")->maxLength(), length);
    }

    // A unit added, a description changed or a unit deleted while another program holds the
    // write lock is not stored: a box names it and says why, and what was typed stays, so the
    // same press stores it once the lock is gone.
    void failedWriteIsShownAndTheInputStays_data()
    {
        // Columns: which press is made, the exact error box text, and the stored rows once the
        // retry succeeds.
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("stored");
        const QString locked = QStringLiteral("The database is in use by another program and could not be written "
                                              "(database is locked).");
        const QString description = QStringLiteral("Unit \"1000\" with the description \"Front Loader\" was not stored:\n")
                                    + locked + QStringLiteral("\nThe change is kept: press Post (\u2713) to try again.");
        const QStringList described{"1000=Front Loader", "1002=Loader Three"};
        // Add's message names the serial. The retry appends "0044=" after the two seeded rows.
        QTest::newRow("Add") << "Add" << QStringLiteral("Unit Serial Number \"0044\" was not stored:\n") + locked
                             << QStringList{"1000=Loader One", "1002=Loader Three", "0044="};
        // All three ways of leaving the row share one message, which names the unit and the
        // description.
        QTest::newRow("description, grid row clicked") << "grid" << description << described;
        QTest::newRow("description, navigator Next") << "Next" << description << described;
        QTest::newRow("description, navigator Post") << "Post" << description << described;
        // Delete shows its question and then the error. The retry removes 1002, leaving only 1000.
        QTest::newRow("Delete") << "Delete" << QStringLiteral("Unit \"1002\" was not deleted:\n") + locked
                                << QStringList{"1000=Loader One"};
    }
    void failedWriteIsShownAndTheInputStays()
    {
        QFETCH(QString, write);
        QFETCH(QString, text);
        QFETCH(QStringList, stored);
        // Taken before the lock, so each failed press can be checked against an unchanged store.
        const QStringList before = StoredUnits();
        auto *edit = Child<QLineEdit>("DBAdvEdit1");
        // The same press is used both for the failed attempt and for the retry. For Add, only the
        // dialog's Add button is clicked; the serial is already in the field and the dialog keeps
        // it.
        const auto press = [&] {
            if (write == QLatin1String("Add")) {
                QTimer::singleShot(0, SerialNumberFRM, [] {
                    QTest::mouseClick(DialogChild<QPushButton>("AddTestGB"), Qt::LeftButton);
                });
                QTest::mouseClick(NavButton("Insert"), Qt::LeftButton);
            } else if (write == QLatin1String("grid")) {
                const QRect cell = Grid()->visualRect(Grid()->model()->index(1, 1));
                QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center());
            } else {
                QTest::mouseClick(NavButton(qPrintable(write)), Qt::LeftButton);
            }
        };
        // Input is prepared before the lock, so only the write itself meets it. The Add serial is
        // typed straight into the dialog's field before the dialog is opened.
        if (write == QLatin1String("Add")) {
            SerialEdit()->clear();
            QTest::keyClicks(SerialEdit(), QStringLiteral("0044"));
        } else if (write == QLatin1String("Delete")) {
            QTest::mouseClick(NavButton("Last"), Qt::LeftButton);
        } else {
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("Front Loader"));
        }

        // The lock is opened on the program's own database file.
        WriteLock lock(dmDataBase->L3ADOConnection->FileName());
        press();
        const QStringList asked = write == QLatin1String("Delete") ? QStringList{"Delete record?"} : QStringList();
        // QTRY_COMPARE keeps processing events and retries the comparison until it matches or
        // times out, so the error box may arrive after the press returns.
        QTRY_COMPARE(m_dialogs->Texts(), asked + QStringList{text});
        // The last box is the error, coming after Delete's question where there is one.
        QCOMPARE(m_dialogs->Records().last().type, MsgDlgType::Error);
        QCOMPARE(StoredUnits(), before);
        // A failed Add keeps "0044" in the dialog with the dataset in browse. A failed description
        // keeps the edit, with Post enabled, still on unit 1000 at grid row 0, even when the press
        // was a click on row 1 or Next.
        if (write == QLatin1String("Add")) {
            QCOMPARE(SerialEdit()->text(), QStringLiteral("0044"));
            QCOMPARE(Units()->GetState(), DataSet::dsBrowse);
        } else if (write != QLatin1String("Delete")) {
            QCOMPARE(Units()->GetState(), DataSet::dsEdit);
            QCOMPARE(edit->text(), QStringLiteral("Front Loader"));
            QVERIFY(NavButton("Post")->isEnabled());
            QCOMPARE(CurrentSerial(), QStringLiteral("1000"));
            QCOMPARE(Grid()->currentIndex().row(), 0);
        }

        // Once the lock is released, clearing the records makes the retry's boxes checkable on
        // their own. Only Delete's question may appear, and the store must then match the expected
        // rows.
        lock.Release();
        m_dialogs->Clear();
        press();
        QCOMPARE(m_dialogs->Texts(), asked);
        QCOMPARE(StoredUnits(), stored);
        QCOMPARE(Units()->GetState(), DataSet::dsBrowse);
    }

    // A long typed description never reaches a post that the store refuses.
    void typedDescriptionStopsAtFiftyCharacters()
    {
        auto *edit = Child<QLineEdit>("DBAdvEdit1");
        edit->clear();
        // Sixty characters are typed, but the field takes only fifty, so Post stores fifty and no
        // box appears.
        QTest::keyClicks(edit, QString(60, QLatin1Char('x')));
        QTest::mouseClick(NavButton("Post"), Qt::LeftButton);
        QVERIFY(m_dialogs->Records().isEmpty());
        QCOMPARE(StoredUnits()[0], QStringLiteral("1000=") + QString(50, QLatin1Char('x')));
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before any widget is created; qExec then runs every
    // private slot with the command-line options.
    TApplication app(argc, argv);
    TestUnitRegister test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_unitregister.moc"
