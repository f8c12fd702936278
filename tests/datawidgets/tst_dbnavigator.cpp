// The data-aware controls on a real database file: the navigator's buttons, actions, handlers,
// delete question and Post state; the field edit and the grid's cell editors with their lengths.
#include "platform/Dialogs.h"
#include "store/dataaccess/DataSetModel.h"
#include "store/dataaccess/DataSource.h"
#include "store/dataaccess/Table.h"
#include "store/datawidgets/DBEdit.h"
#include "store/datawidgets/DBNavigator.h"
#include "store/datawidgets/GridView.h"
#include "support/DatabaseFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

using DataAccess::Connection;
using DataAccess::DataSet;
using DataAccess::DataSetModel;
using DataAccess::DataSource;
using DataAccess::Table;
using enum DataAccess::FieldType;

namespace {

// The unit table with three units, behind a data source, as the unit register uses it.
struct Units {
    // Declared before the table, so it is constructed first and the table's pointer to it is valid
    // from the start.
    Connection connection;
    Table table{&connection};
    DataSource source;
    explicit Units(int rows = 3)
    {
        // Each Units builds a fresh database file in the fixture's temporary folder, so rows from
        // an earlier test never carry over.
        const QString file = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/u.mdb"));
        // Row i gets serial "i" and description "Unit i": with the default of three rows the
        // serials are "0", "1" and "2", which is what Current() reports at the first, middle and
        // last row.
        for (int i = 0; i < rows; ++i)
            DatabaseFixture::Exec(file, QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) "
                                                       "VALUES ('%1', 'Unit %1')")
                                            .arg(i));
        // The connection must point at the new file before the table opens.
        connection.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file);
        table.setObjectName(QStringLiteral("L3EquipmentTbl"));
        table.SetTableName(QStringLiteral("EquipmentTable"));
        // The sizes given here are what the edit and the grid's cell editors take as their maximum
        // length: 15 for the serial, 50 for the description.
        table.AddField(QStringLiteral("SerialNumber"), ftString, 15);
        table.AddField(QStringLiteral("Description"), ftString, 50);
        table.Open();
        source.SetDataSet(&table);
    }
    // Reads the current row's serial, which the tests use to tell where the table stands.
    QString Current() { return table.FieldByName(QStringLiteral("SerialNumber"))->AsString(); }
};

// All seven buttons; Navigator shows these unless it is given others.
const QList<DBNavigator::NavigateBtn> AllButtons{DBNavigator::nbFirst,  DBNavigator::nbPrior,  DBNavigator::nbNext,
                                                 DBNavigator::nbLast,   DBNavigator::nbInsert, DBNavigator::nbDelete,
                                                 DBNavigator::nbPost};

// A navigator whose presses run their actions, as a form connects it.
struct Navigator {
    DBNavigator nav;
    explicit Navigator(DataSource *source, const QList<DBNavigator::NavigateBtn> &buttons = AllButtons)
    {
        nav.setObjectName(QStringLiteral("Nav"));
        // Only the buttons listed here get a widget; the naming test shows Button returns null for
        // one left out.
        nav.SetVisibleButtons(buttons);
        nav.SetDataSource(source);
        // Routing Pressed to Click on the same navigator makes a press run the button's action or
        // handler and then report Clicked, which the tests spy on.
        QObject::connect(&nav, &DBNavigator::Pressed, &nav, &DBNavigator::Click);
    }
    // Finds the button by its object name, the navigator's name followed by the button's: "Nav"
    // and "Last" give "NavLast". A name that matches no button gives a null widget.
    void Press(const char *name) { QTest::mouseClick(nav.findChild<QToolButton *>(QStringLiteral("Nav") + QLatin1String(name)), Qt::LeftButton); }
};

} // namespace

class TestDBNavigator : public QObject {
    Q_OBJECT

private slots:
    void buttonsAreNamedAfterTheNavigator()
    {
        DBNavigator nav;
        nav.SetVisibleButtons({DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext, DBNavigator::nbLast});
        // The name is set after the buttons exist, so their names must follow a later rename.
        nav.setObjectName(QStringLiteral("MainDBNav"));  // as the layout loader does, after construction
        QStringList names;
        for (QToolButton *button : nav.findChildren<QToolButton *>())
            names << button->objectName();
        // Only the four visible buttons are children, named in the order they were given.
        QCOMPARE(names, (QStringList{"MainDBNavFirst", "MainDBNavPrior", "MainDBNavNext", "MainDBNavLast"}));
        // A button left out has no widget, so Button returns null.
        QVERIFY(!nav.Button(DBNavigator::nbPost));
        QCOMPARE(nav.Button(DBNavigator::nbLast)->toolTip(), QStringLiteral("Last record"));
    }

    void buttonsMoveAndReport_data()
    {
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("current");
        // Three rows with serials 0 to 2; each row of data lists the presses and the serial of the
        // row they end on.
        QTest::newRow("Last") << QStringList{"Last"} << "2";
        QTest::newRow("Next, Next") << QStringList{"Next", "Next"} << "2";
        QTest::newRow("Next at the end stays") << QStringList{"Last", "Next"} << "2";
        QTest::newRow("Last, Prior") << QStringList{"Last", "Prior"} << "1";
        // Prior on the first row keeps the table at "0".
        QTest::newRow("Prior at the start stays") << QStringList{"Prior"} << "0";
        QTest::newRow("Last, First") << QStringList{"Last", "First"} << "0";
    }
    void buttonsMoveAndReport()
    {
        QFETCH(QStringList, presses);
        QFETCH(QString, current);
        Units units;
        Navigator n(&units.source);
        // Counts every Clicked the navigator reports.
        QSignalSpy clicked(&n.nav, &DBNavigator::Clicked);
        for (const QString &press : presses)
            n.Press(qPrintable(press));
        QCOMPARE(units.Current(), current);
        QCOMPARE(clicked.size(), presses.size());  // reported also where the move goes nowhere
    }

    void closedDataSetNeitherActsNorReports()
    {
        Units units;
        Navigator n(&units.source);
        QSignalSpy clicked(&n.nav, &DBNavigator::Clicked);
        // With the table closed, a press on Last must neither move the table nor report.
        units.table.Close();
        n.Press("Last");
        // Disabling the source before reopening the table covers the second case: an open data set
        // behind a disabled source.
        units.source.SetEnabled(false);
        units.table.Open();
        n.Press("Last");
        QCOMPARE(clicked.size(), 0);
        // Still on the first row: neither press moved the table.
        QCOMPARE(units.Current(), QStringLiteral("0"));
    }

    // A handler runs instead of the button's action; the click is reported after it.
    void handlerReplacesTheAction()
    {
        Units units;
        Navigator n(&units.source);
        QStringList calls;
        // The handler only records its call; the table's state shows whether the insert action
        // ran.
        n.nav.SetButtonHandler(DBNavigator::nbInsert, [&] { calls << QStringLiteral("insert"); });
        // Records each report with the button's number, so the order of handler and report can be
        // checked.
        QObject::connect(&n.nav, &DBNavigator::Clicked, &n.nav, [&](DBNavigator::NavigateBtn b) {
            calls << QStringLiteral("clicked %1").arg(b);
        });
        n.Press("Insert");
        QCOMPARE(calls, (QStringList{"insert", QStringLiteral("clicked %1").arg(DBNavigator::nbInsert)}));
        // Still browsing: the handler ran in place of the insert action.
        QCOMPARE(units.table.GetState(), DataSet::dsBrowse);

        // A null handler gives the button its own action back.
        n.nav.SetButtonHandler(DBNavigator::nbInsert, nullptr);
        n.Press("Insert");
        QCOMPARE(units.table.GetState(), DataSet::dsInsert);
    }

    void postIsUsableOnlyWhileEditing()
    {
        Units units;
        Navigator n(&units.source);
        QToolButton *post = n.nav.Button(DBNavigator::nbPost);
        // Browsing, so there is nothing to post.
        QVERIFY(!post->isEnabled());
        // Edit puts the table in edit state, which enables Post without any press.
        units.table.Edit();
        QVERIFY(post->isEnabled());
        units.table.FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("Posted"));
        n.Press("Post");
        // Posting returns the table to browse state, so Post turns off again.
        QVERIFY(!post->isEnabled());
        QCOMPARE(units.table.FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("Posted"));

        // Another data set behind the source: the state of that one counts.
        Units other;
        // Append leaves the second table in insert state.
        other.table.Append();
        // The button now follows the data set behind the source, not the one it was first given.
        units.source.SetDataSet(&other.table);
        QVERIFY(post->isEnabled());
        // A disabled source turns Post off whatever its data set's state.
        units.source.SetEnabled(false);
        QVERIFY(!post->isEnabled());
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("left");
        // OK deletes one of three rows, leaving two; Cancel keeps all three.
        QTest::newRow("OK") << 3 << int(mrOk) << 1 << 2;
        QTest::newRow("Cancel") << 3 << int(mrCancel) << 1 << 3;
        // An empty table asks nothing and deletes nothing.
        QTest::newRow("nothing to delete") << 0 << int(mrOk) << 0 << 0;
    }
    void deleteAsksFirst()
    {
        QFETCH(int, rows);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(int, left);
        // The responder answers in place of a real box and records what was asked; it is set up
        // before the press so the question reaches it.
        ScriptedResponder dialogs;
        dialogs.Answer(answer);
        Units units(rows);
        Navigator n(&units.source);
        n.Press("Delete");
        QCOMPARE(dialogs.Records().size(), questions);
        if (questions) {
            QCOMPARE(dialogs.Records()[0].text, QStringLiteral("Delete record?"));
            QCOMPARE(dialogs.Records()[0].type, MsgDlgType::Confirmation);
            // The question is a confirmation offering OK and Cancel.
            QCOMPARE(dialogs.Records()[0].buttons, MsgDlgButtons(mbOKCancel));
        }
        QCOMPARE(units.table.RecordCount(), left);
    }

    // The edit shows the current row's value and takes the column's length; a write goes into the
    // row's edit buffer, and a cancel shows the stored value again.
    void fieldEditFollowsAndWrites()
    {
        Units units;
        QLineEdit edit;
        auto *link = new DBEdit(&edit, &units.source, QStringLiteral("Description"));
        // The edit opens on the first row's description.
        QCOMPARE(edit.text(), QStringLiteral("Unit 0"));
        // The limit comes from the Description field's size of 50.
        QCOMPARE(edit.maxLength(), 50);
        units.table.Last();
        QCOMPARE(edit.text(), QStringLiteral("Unit 2"));

        // Writing on a browsing row puts the table into edit state instead of storing the text at
        // once.
        link->Write(QStringLiteral("Typed"));
        QCOMPARE(units.table.GetState(), DataSet::dsEdit);
        // Cancel drops the buffered text, and the edit shows the stored "Unit 2" again.
        units.table.Cancel();
        QCOMPARE(edit.text(), QStringLiteral("Unit 2"));

        link->Write(QStringLiteral("Typed"));
        units.table.First();  // leaving the row posts it
        units.table.Last();
        // The typed value was posted when the table left the row, and shows when it comes back.
        QCOMPARE(edit.text(), QStringLiteral("Typed"));

        units.table.Close();
        // A closed table leaves the edit empty.
        QVERIFY(edit.text().isEmpty());
        link->Write(QStringLiteral("ignored"));  // nothing open: nothing written
        // The write opened no edit: the table stays inactive.
        QCOMPARE(units.table.GetState(), DataSet::dsInactive);
    }

    void cellEditorsTakeTheirColumnsLength_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("length");
        // Column 0 is SerialNumber with size 15 and column 1 is Description with size 50, as Units
        // declares them.
        QTest::newRow("SerialNumber") << 0 << 15;
        QTest::newRow("Description") << 1 << 50;
    }
    void cellEditorsTakeTheirColumnsLength()
    {
        QFETCH(int, column);
        QFETCH(int, length);
        Units units;
        // The checks below expect the model's column n to be the table's field n.
        DataSetModel model(&units.source);
        QTableView view;
        AttachView(&model, &view);
        FieldLengthDelegate delegate;
        // The delegate makes the editor for row 0 of the column; the unique_ptr deletes it when
        // the test ends.
        std::unique_ptr<QWidget> editor(delegate.createEditor(&view, QStyleOptionViewItem(), model.index(0, column)));
        // The editor must be a line edit for its length to be checked.
        auto *line = qobject_cast<QLineEdit *>(editor.get());
        QVERIFY(line);
        QCOMPARE(line->maxLength(), length);
        // The model's column maps to the table's field at the same position, whose size the
        // delegate used.
        QCOMPARE(ColumnField(&model, column)->FieldName(), units.table.Fields(column)->FieldName());
    }
};

QTEST_MAIN(TestDBNavigator)
#include "tst_dbnavigator.moc"
