// The recently-used file list: the list rules and its registry values without a window, then the
// menu mirror with its entries, tags and clicks.
#include "core/MRUList.h"
#include "mainwindow/adpMRU.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

#include <QFile>
#include <QMenu>
#include <QtTest>

namespace {

// The key shared by every registry test. init() removes the backing store file, so each test
// starts with no values.
const QString kKey = QStringLiteral("\\Software\\Test\\MRU");

// The key's values, each as "name=text", in the order the store keeps them.
QStringList storedValues()
{
    TRegistry reg;
    QStringList out;
    // OpenKey with false does not create the key, so a missing key gives an empty list.
    if (!reg.OpenKey(kKey, false))
        return out;
    for (const QString &name : reg.GetValueNames())
        out.append(name + QLatin1Char('=')
                   + (reg.GetDataType(name) == RegDataType::rdString ? reg.ReadString(name) : QStringLiteral("#")));
    return out;
}

void storeValues(const QStringList &names)
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(kKey, true));
    for (const QString &name : names)
        reg.WriteString(name, name.toLower());
}

QStringList captionsOf(const QMenu &menu)
{
    QStringList out;
    // Action texts in menu order, including actions the list did not add.
    for (QAction *a : menu.actions())
        out.append(a->text());
    return out;
}

}  // namespace

class TestMRU : public QObject {
    Q_OBJECT
private slots:
    // Removing the store file empties the registry. Tests also check that the file is absent to
    // prove nothing was written.
    void init() { QFile::remove(TRegistry::StorePath()); }

    // ---- the list, without a window ----

    void addItemKeepsNewestFirstCaseBlindAndBounded_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("changes");
        QTest::newRow("newest first") << QStringList{"A", "B", "C"} << QStringList{"C", "B", "A"} << 3;
        QTest::newRow("full list drops the oldest")
            << QStringList{"A", "B", "C", "D", "E"} << QStringList{"E", "D", "C", "B"} << 5;
        QTest::newRow("re-add in other case moves it up in the new case")
            << QStringList{"/d/a.hvs", "/d/B.hvs", "/D/A.HVS"} << QStringList{"/D/A.HVS", "/d/B.hvs"} << 3;
        QTest::newRow("re-add of the newest") << QStringList{"A", "a"} << QStringList{"a"} << 2;
        // An empty name is ignored without a change notice, so the count stays at 1.
        QTest::newRow("empty name changes nothing") << QStringList{"A", ""} << QStringList{"A"} << 1;
    }
    void addItemKeepsNewestFirstCaseBlindAndBounded()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);
        QFETCH(int, changes);
        MRUList list;
        int seen = 0;
        list.OnChange = [&] { ++seen; };
        for (const QString &name : added)
            list.AddItem(name);
        QCOMPARE(list.Items(), expected);
        QCOMPARE(seen, changes);
    }

    void removeItemIsCaseBlind()
    {
        MRUList list;
        list.AddItem("A");
        list.AddItem("B");
        int seen = 0;
        list.OnChange = [&] { ++seen; };
        // Removing an absent name returns false and raises no change. Removing "a" takes out "A"
        // and raises exactly one change.
        QVERIFY(!list.RemoveItem("C"));
        QCOMPARE(seen, 0);
        QVERIFY(list.RemoveItem("a"));
        QCOMPARE(list.Items(), QStringList{"B"});
        QCOMPARE(seen, 1);
    }

    void maxItemsLimits_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<quint32>("stored");
        QTest::addColumn<QStringList>("left");
        // A limit of 0 is stored as 1, values from 0x80000000 upward are stored as 0x7FFFFFFE, and
        // 0x7FFFFFFF is kept as given. The list is then cut to the stored limit.
        QTest::newRow("0 keeps the newest only") << 0u << 1u << QStringList{"D"};
        QTest::newRow("2 drops the oldest") << 2u << 2u << QStringList{"D", "C"};
        QTest::newRow("0x7FFFFFFF as given") << 0x7FFFFFFFu << 0x7FFFFFFFu << QStringList{"D", "C", "B", "A"};
        QTest::newRow("0x80000000") << 0x80000000u << 0x7FFFFFFEu << QStringList{"D", "C", "B", "A"};
        QTest::newRow("0xFFFFFFFF") << 0xFFFFFFFFu << 0x7FFFFFFEu << QStringList{"D", "C", "B", "A"};
    }
    void maxItemsLimits()
    {
        QFETCH(quint32, value);
        QFETCH(quint32, stored);
        QFETCH(QStringList, left);
        MRUList list;
        QCOMPARE(list.MaxItems(), 4u);
        for (const char *name : {"A", "B", "C", "D"})
            list.AddItem(name);
        int seen = 0;
        list.OnChange = [&] { ++seen; };
        list.SetMaxItems(value);
        QCOMPARE(list.MaxItems(), stored);
        QCOMPARE(list.Items(), left);
        // A new limit raises one change even when no item is dropped, as in the 0x7FFFFFFF row.
        QCOMPARE(seen, 1);
        list.SetMaxItems(stored);  // the same value again changes nothing
        QCOMPARE(seen, 1);
    }

    void loadTakesTheNumberedValuesInOrder_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<quint32>("maxItems");
        QTest::addColumn<QStringList>("expected");
        // With limit 4, MRU1 to MRU4 are read in number order. MRU2 and MRU4 are absent and
        // skipped, and MRU9 lies past the limit.
        QTest::newRow("MRU1, MRU3, MRU9 with 4") << QStringList{"MRU9", "MRU3", "MRU1"} << 4u
                                                 << QStringList{"mru1", "mru3"};
        QTest::newRow("MRU1, MRU3, MRU9 with 9") << QStringList{"MRU9", "MRU3", "MRU1"} << 9u
                                                 << QStringList{"mru1", "mru3", "mru9"};
        // mru2 and Mru1 count as numbered names. A zero, a leading zero, a sign, no digits or
        // trailing text do not.
        QTest::newRow("names are case-blind, others ignored")
            << QStringList{"mru2", "MRU0", "MRU03", "MRU+4", "MRU", "Other", "MRU1x", "Mru1"} << 4u
            << QStringList{"mru1", "mru2"};
        // Bounded by the names the key holds: this returns at once.
        QTest::newRow("largest MaxItems") << QStringList{"MRU2147483646", "MRU2147483647", "MRU5"} << 0xFFFFFFFFu
                                          << QStringList{"mru5", "mru2147483646"};
        QTest::newRow("empty key") << QStringList{} << 4u << QStringList{};
    }
    void loadTakesTheNumberedValuesInOrder()
    {
        QFETCH(QStringList, values);
        QFETCH(quint32, maxItems);
        QFETCH(QStringList, expected);
        storeValues(values);
        MRUList list;
        // In the largest row, 0xFFFFFFFF is stored as 2147483646 (0x7FFFFFFE). So MRU2147483646
        // loads and MRU2147483647 lies past the limit.
        list.SetMaxItems(maxItems);
        // The item added here is replaced by the load, which raises exactly one change.
        list.AddItem("old");
        int seen = 0;
        list.OnChange = [&] { ++seen; };
        list.SetRegistryPath(kKey);
        QCOMPARE(list.Items(), expected);
        QCOMPARE(seen, 1);
        list.SetRegistryPath(kKey);  // the same path is not read again
        QCOMPARE(seen, 1);
    }

    void loadWithoutKeyOrPathKeepsTheList()
    {
        MRUList list;
        list.AddItem("A");
        list.LoadMRU();  // no path: nothing is read
        // A path whose key is missing leaves the list as it was.
        list.SetRegistryPath("\\Software\\Nowhere");
        QCOMPARE(list.Items(), QStringList{"A"});
        QVERIFY(!QFile::exists(TRegistry::StorePath()));  // opening for a load creates nothing
    }

    void valueOfAnotherTypeStopsTheLoad()
    {
        storeValues({"MRU1", "MRU3"});
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, true));
        // An integer sits between two string values. The load takes MRU1, then throws on MRU2 and
        // never reaches MRU3.
        reg.WriteInteger("MRU2", 7);
        MRUList list;
        int seen = 0;
        list.OnChange = [&] { ++seen; };
        QVERIFY_THROWS_EXCEPTION(ERegistryException, list.SetRegistryPath(kKey));
        QCOMPARE(list.Items(), QStringList{"mru1"});
        // The change notice still fires once for the partial load.
        QCOMPARE(seen, 1);
    }

    void saveReplacesTheRunOfNumberedValues()
    {
        storeValues({"MRU1", "MRU2", "MRU3", "MRU5", "Other"});
        MRUList list;
        list.AddItem("/logs/old.hvs");
        list.AddItem("/logs/new.hvs");
        list.SetRegistryPath(kKey);  // loads MRU1 to MRU3 (MaxItems 4; MRU5 is past it)
        QCOMPARE(list.Items(), (QStringList{"mru1", "mru2", "mru3"}));
        // Removal ignores case, so "MRU3" removes "mru3".
        QVERIFY(list.RemoveItem("MRU3"));
        // Re-adding moves /logs/new.hvs to the front, giving new.hvs, mru1, mru2. Removing mru2
        // then leaves two items.
        list.AddItem("/logs/new.hvs");
        QVERIFY(list.RemoveItem("mru2"));
        // Saving deletes MRU1 to MRU3, keeps MRU5 and Other, and writes MRU1 and MRU2 afresh. The
        // store lists the rewritten values after the kept ones.
        list.SaveMRU();
        QCOMPARE(storedValues(), (QStringList{"MRU5=mru5", "Other=other", "MRU1=/logs/new.hvs", "MRU2=mru1"}));
    }

    void saveWithoutPathWritesNothing()
    {
        MRUList list;
        list.AddItem("A");
        list.SaveMRU();
        // Without a registry path, saving creates no store file.
        QVERIFY(!QFile::exists(TRegistry::StorePath()));
    }

    void captions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fullPath");
        QTest::addColumn<QString>("caption");
        QTest::newRow("full name") << "/home/op/Logs/HALV0042.hvs" << true << "/home/op/Logs/HALV0042.hvs";
        // Without the full path, only the text after the last slash is used. A name with no slash
        // is used whole.
        QTest::newRow("file part") << "/home/op/Logs/HALV0042.hvs" << false << "HALV0042.hvs";
        // Every & is doubled so the menu shows it instead of treating it as a shortcut marker, so
        // a&&b becomes a&&&&b.
        QTest::newRow("& doubled in the full name") << "/home/op/R&D/a&b.hvs" << true << "/home/op/R&&D/a&&b.hvs";
        QTest::newRow("& doubled in the file part") << "/home/op/R&D/a&&b.hvs" << false << "a&&&&b.hvs";
        QTest::newRow("no folder") << "plain.hvs" << false << "plain.hvs";
    }
    void captions()
    {
        QFETCH(QString, name);
        QFETCH(bool, fullPath);
        QFETCH(QString, caption);
        QCOMPARE(MRUList::Caption(name, fullPath), caption);
    }

    void versionText()
    {
        // The four bytes of the number, high to low, become the four fields. 0xFF000A10 splits
        // into FF, 00, 0A and 10, which gives 255.0.10.16.
        QCOMPARE(MRUList::VersionText(0x01010001), QStringLiteral("1.1.0.1"));
        QCOMPARE(MRUList::VersionText(0xFF000A10), QStringLiteral("255.0.10.16"));
        TadpMRU mru;
        QCOMPARE(mru.GetVersion(), QStringLiteral("1.1.0.1"));
        mru.SetVersion("9.9.9.9");
        QCOMPARE(mru.GetVersion(), QStringLiteral("1.1.0.1"));
    }

    // ---- the menu mirror ----

    void menuMirrorsTheListAfterItsOwnItems()
    {
        QMenu file;
        // An action the menu already holds stays first, and list entries follow it.
        QAction *open = file.addAction("&Open");
        TadpMRU mru;
        // An item added before the menu is set still appears once the menu is set.
        mru.AddItem("/logs/a&b.hvs");
        mru.SetParentMenuItem(&file);
        mru.AddItem("/logs/second.hvs");
        QCOMPARE(captionsOf(file), (QStringList{"&Open", "/logs/second.hvs", "/logs/a&&b.hvs"}));
        QCOMPARE(file.actions().first(), open);
        for (int i = 1; i < file.actions().size(); ++i) {
            auto *item = qobject_cast<TMRUMenuItem *>(file.actions()[i]);
            QVERIFY(item);
            // Each entry's Tag is its index in the list, with 0 for the newest.
            QCOMPARE(item->Tag, i - 1);
        }
        // Changing the caption mode or the limit rebuilds the entries at once.
        mru.SetShowFullPath(false);
        QCOMPARE(captionsOf(file), (QStringList{"&Open", "second.hvs", "a&&b.hvs"}));
        mru.SetMaxItems(1);
        QCOMPARE(captionsOf(file), (QStringList{"&Open", "second.hvs"}));
        // An empty name adds no entry.
        mru.AddItem("");
        QCOMPARE(file.actions().size(), 2);
    }

    void clickReportsTheFullNameWithTheComponentAsSender()
    {
        QMenu file;
        TadpMRU mru;
        mru.SetShowFullPath(false);
        mru.SetParentMenuItem(&file);
        mru.AddItem("/logs/a&b.hvs");
        mru.AddItem("/logs/second.hvs");
        file.actions()[1]->trigger();  // a click before a handler is set does nothing
        QObject *sender = nullptr;
        QStringList clicked;
        mru.OnClick = [&](QObject *s, const QString &name) {
            sender = s;
            clicked.append(name);
        };
        // Entry 1 is the older file. The handler receives its full name, though the caption shows
        // only the file part, and the component is passed as sender.
        file.actions()[1]->trigger();
        QCOMPARE(clicked, QStringList{"/logs/a&b.hvs"});
        QCOMPARE(sender, &mru);
        mru.MenuItemClick(&file);  // not an entry: nothing
        QCOMPARE(clicked.size(), 1);
    }

    void entriesMoveWithTheParentMenuAndForgetAMenuThatGoes()
    {
        QMenu first;
        QMenu second;
        TadpMRU mru;
        mru.AddItem("A");
        mru.SetParentMenuItem(&first);
        QCOMPARE(first.actions().size(), 1);
        // Setting another menu moves the entries out of the first one.
        mru.SetParentMenuItem(&second);
        QCOMPARE(first.actions().size(), 0);
        QCOMPARE(captionsOf(second), QStringList{"A"});
        {
            QMenu passing;
            // When the menu set as parent is destroyed, the component forgets it.
            mru.SetParentMenuItem(&passing);
        }
        QCOMPARE(mru.ParentMenuItem(), nullptr);
        mru.AddItem("B");  // no menu: the list still changes
        QCOMPARE(mru.Items(), (QStringList{"B", "A"}));
    }

    void componentWithPathLoadsAndSaves()
    {
        storeValues({"MRU1", "MRU2"});
        {
            TadpMRU mru;
            mru.SetRegistryPath(kKey);
            mru.Loaded();
            // Loading gives mru1 and mru2. By the time the component is gone, the store holds
            // x.hvs as MRU1 with the older two shifted to MRU2 and MRU3.
            QCOMPARE(mru.Items(), (QStringList{"mru1", "mru2"}));
            mru.AddItem("/logs/x.hvs");
        }
        QCOMPARE(storedValues(), (QStringList{"MRU1=/logs/x.hvs", "MRU2=mru1", "MRU3=mru2"}));
    }

    void mainWindowInstanceNeverTouchesTheRegistry()
    {
        {
            TadpMRU adpMRU1;
            // No registry path is set, so nothing is written. The limit of 20 keeps files 5 to 24,
            // newest first.
            adpMRU1.SetMaxItems(20);
            adpMRU1.Loaded();
            for (int i = 0; i < 25; ++i)
                adpMRU1.AddItem(QStringLiteral("/logs/%1.hvs").arg(i));
            QCOMPARE(adpMRU1.Items().size(), 20);
            QCOMPARE(adpMRU1.Items().first(), QStringLiteral("/logs/24.hvs"));
        }
        QVERIFY(!QFile::exists(TRegistry::StorePath()));
    }
};

// QTEST_MAIN creates the application that the menus need and runs every private slot.
QTEST_MAIN(TestMRU)
#include "tst_mru.moc"
