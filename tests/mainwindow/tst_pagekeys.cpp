// The page control from the keyboard. Key events reach the focused widget as the X server delivers
// them (Ctrl+Shift+Tab as Backtab with Ctrl and Shift), with no shortcut in between, and also through
// the window system's shortcut handling; no key sequence, wherever the focus is, shows a hidden page,
// and Ctrl+Tab and Ctrl+Shift+Tab step over the hidden tabs and run the page change.
#include "clearrecords/ProgramWindows.h"
#include "mainwindow/FileListControls.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "platform/Dialogs.h"
#include "platform/Volumes.h"
#include "store/L3Registry.h"
#include "support/DatabaseFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QtTest/qtestspontaneevent.h>
#include <memory>

namespace {

struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Where the focus is, with the page that has to be in front for it.
struct FocusPlace {
    const char *widget;   // "tabs": the page control's tab bar
    const char *page;
};

QWidget *FocusWidget(const FocusPlace &place)
{
    return QLatin1String(place.widget) == QLatin1String("tabs") ? Pages()->tabBar() : Child(place.widget);
}

// As the window delivers a key from the X server when no shortcut took it: press and release,
// spontaneous, to the focused widget (a key sent by the program would look for a shortcut first).
void SendAsX(QWidget *focused, const Press &press)
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, press.key, press.modifiers);
        QSpontaneKeyEvent::setSpontaneous(&key);
        qApp->notify(focused, &key);
    }
}

// Through the window system: the shortcut lookup first, then the key events.
void SendThroughShortcuts(QWidget *focused, const Press &press)
{
    QTest::keyClick(focused, press.key, press.modifiers);
}

const char *const HiddenPages[] = {"CalDataSHT", "SettingsSHT"};

// The group of the top panel that the change handler chose for the page in front.
QString GroupsShown()
{
    const bool logFile = !Child("LogFileGB")->isHidden();
    const bool download = !Child("DownloadGB")->isHidden();
    return logFile ? QStringLiteral("Log File") : download ? QStringLiteral("Data Logger") : QStringLiteral("none");
}

} // namespace

Q_DECLARE_METATYPE(Press)

class TestPageKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;
    QString m_stick;

    // The program's windows with or without a stick; the rows of a table share them.
    void Start(bool stick)
    {
        if (MainFrm && MainFrm->USBAttached != stick)
            ProgramWindowsDown();
        if (!MainFrm) {
            UseMountTable(stick ? m_stick : QString());
            ProgramWindowsUp(DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/HVLLoggerDB.mdb")));
        }
        MainFrm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainFrm));
        QCOMPARE(TabShown("LogFileListSHT"), stick);
    }

    // Brings page forward by the operator's click on its tab and puts the focus at place.
    static void FocusAt(const FocusPlace &place)
    {
        QTabBar *bar = Pages()->tabBar();
        const int index = Pages()->indexOf(Child(place.page));
        if (Pages()->currentIndex() != index)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QCOMPARE(Pages()->currentIndex(), index);
        QWidget *focus = FocusWidget(place);
        focus->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), focus);
    }

    static void Deliver(const QString &delivery, const Press &press)
    {
        // Without a focused widget the window itself gets the keys.
        QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : MainFrm;
        if (delivery == QLatin1String("as X delivers"))
            SendAsX(focused, press);
        else
            SendThroughShortcuts(focused, press);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Press>();
        m_stick = DatabaseFixture::TempDir();
        Info->RegPath = QLatin1String(ProgramRegPath);
        Volumes::VolumeMonitor::Instance().SetDeviceQuery([](const Volumes::MountEntry &m) {
            Volumes::DeviceInfo info;
            info.busType = m.source.startsWith(QLatin1String("/dev/sdb")) ? 7 : 0;
            return info;
        });
    }
    void init()
    {
        m_dialogs = std::make_unique<ScriptedResponder>();
        LogInState = 0;
    }
    void cleanup()
    {
        m_dialogs.reset();
    }
    void cleanupTestCase()
    {
        ProgramWindowsDown();
    }

    // With a stick three tabs are shown; the settings and debug pages lie hidden between the first
    // two. Each press steps to the next shown tab, round the ends, and runs the page change.
    void ctrlShiftTabStepsAsCtrlTabDoes_data()
    {
        QTest::addColumn<Press>("press");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<QStringList>("pages");   // in front after each of three presses
        const Press forward{Qt::Key_Tab, Qt::ControlModifier};
        const QList<std::pair<QString, Press>> backward{
            {QStringLiteral("Ctrl+Shift+Tab as Backtab"), {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}},
            {QStringLiteral("Ctrl+Shift+Tab as Tab"), {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier}},
            {QStringLiteral("Ctrl+Backtab"), {Qt::Key_Backtab, Qt::ControlModifier}}};
        const QList<FocusPlace> places{{"tabs", "LogFileListSHT"}, {"EventDBGrid", "DBViewerSHT"},
                                       {"UnitRegisterSG", "UnitRegisterSHT"}};
        const QStringList order{"DBViewerSHT", "LogFileListSHT", "UnitRegisterSHT"};
        for (const FocusPlace &place : places) {
            const int start = int(order.indexOf(QLatin1String(place.page)));
            QStringList ahead, behind;
            for (int i = 1; i <= 3; ++i) {
                ahead << order[(start + i) % 3];
                behind << order[(start - i + 3) % 3];
            }
            for (const char *delivery : {"as X delivers", "through the shortcuts"}) {
                const QString where = QStringLiteral("focus %1, %2").arg(QLatin1String(place.widget), QLatin1String(delivery));
                QTest::newRow(qPrintable(QStringLiteral("Ctrl+Tab, ") + where))
                    << forward << QString::fromLatin1(place.widget) << QString::fromLatin1(place.page)
                    << QString::fromLatin1(delivery) << ahead;
                for (const auto &[name, press] : backward)
                    QTest::newRow(qPrintable(name + QStringLiteral(", ") + where))
                        << press << QString::fromLatin1(place.widget) << QString::fromLatin1(place.page)
                        << QString::fromLatin1(delivery) << behind;
            }
        }
    }
    void ctrlShiftTabStepsAsCtrlTabDoes()
    {
        QFETCH(Press, press);
        QFETCH(QString, focus);
        QFETCH(QString, from);
        QFETCH(QString, delivery);
        QFETCH(QStringList, pages);
        Start(true);
        const QByteArray focusName = focus.toLatin1(), fromName = from.toLatin1();
        FocusAt({focusName.constData(), fromName.constData()});
        const QHash<QString, QString> groups{{"DBViewerSHT", "Data Logger"}, {"LogFileListSHT", "Log File"},
                                             {"UnitRegisterSHT", "none"}};
        for (const QString &page : pages) {
            // The change handler sets the groups and the mask; undone here, so each press shows it ran.
            Child("LogFileGB")->setVisible(true);
            Child("DownloadGB")->setVisible(true);
            Child<TCheckFileListBoxEx>("CheckFileListBox")->SetMask(QStringLiteral("*.*"));
            Deliver(delivery, press);
            QCOMPARE(Pages()->currentWidget(), Child(page.toLatin1().constData()));
            QCOMPARE(GroupsShown(), groups.value(page));
            if (page == QLatin1String("LogFileListSHT"))
                QCOMPARE(Child<TCheckFileListBoxEx>("CheckFileListBox")->Mask(), QStringLiteral("*hvs;"));
        }
    }

    // Every key that moves among the tabs or names them, with the focus in the grids and on the tab
    // bar, pressed again and again: the page in front is always one whose tab is shown, and nothing
    // on a hidden page runs.
    void noKeySequenceReachesAHiddenPage_data()
    {
        QTest::addColumn<Press>("press");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("delivery");
        const QList<std::pair<QString, Press>> presses{
            {"Ctrl+Tab", {Qt::Key_Tab, Qt::ControlModifier}},
            {"Ctrl+Shift+Tab as Backtab", {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}},
            {"Ctrl+Shift+Tab as Tab", {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier}},
            {"Ctrl+Alt+Tab", {Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier}},
            {"Ctrl+PgUp", {Qt::Key_PageUp, Qt::ControlModifier}},
            {"Ctrl+PgDown", {Qt::Key_PageDown, Qt::ControlModifier}},
            {"Left", {Qt::Key_Left, Qt::NoModifier}},
            {"Right", {Qt::Key_Right, Qt::NoModifier}},
            {"Up", {Qt::Key_Up, Qt::NoModifier}},
            {"Down", {Qt::Key_Down, Qt::NoModifier}},
            {"Home", {Qt::Key_Home, Qt::NoModifier}},
            {"End", {Qt::Key_End, Qt::NoModifier}},
            {"Ctrl+Home", {Qt::Key_Home, Qt::ControlModifier}},
            {"Ctrl+End", {Qt::Key_End, Qt::ControlModifier}},
            // the first letters of the captions "Debug Sheet", "Settings / Options", "Log File List",
            // and the settings page's "&Login", "&Reload", "&Browse.."
            {"Alt+D", {Qt::Key_D, Qt::AltModifier}},
            {"Alt+S", {Qt::Key_S, Qt::AltModifier}},
            {"Alt+O", {Qt::Key_O, Qt::AltModifier}},
            {"Alt+L", {Qt::Key_L, Qt::AltModifier}},
            {"Alt+R", {Qt::Key_R, Qt::AltModifier}},
            {"Alt+B", {Qt::Key_B, Qt::AltModifier}}};
        const QList<FocusPlace> places{{"tabs", "DBViewerSHT"}, {"tabs", "UnitRegisterSHT"},
                                       {"EventDBGrid", "DBViewerSHT"}, {"UnitRegisterSG", "UnitRegisterSHT"}};
        for (const auto &[name, press] : presses)
            for (const FocusPlace &place : places)
                for (const char *delivery : {"as X delivers", "through the shortcuts"})
                    QTest::newRow(qPrintable(QStringLiteral("%1, focus %2 on %3, %4")
                                                 .arg(name, QLatin1String(place.widget), QLatin1String(place.page),
                                                      QLatin1String(delivery))))
                        << press << QString::fromLatin1(place.widget) << QString::fromLatin1(place.page)
                        << QString::fromLatin1(delivery);
    }
    void noKeySequenceReachesAHiddenPage()
    {
        QFETCH(Press, press);
        QFETCH(QString, focus);
        QFETCH(QString, from);
        QFETCH(QString, delivery);
        Start(false);   // without a stick the "Log File List" tab is hidden too
        const QByteArray focusName = focus.toLatin1(), fromName = from.toLatin1();
        FocusAt({focusName.constData(), fromName.constData()});
        const QString password = Child<QLineEdit>("PasswordEDT")->text();
        for (int i = 0; i < 6; ++i) {
            Deliver(delivery, press);
            const int current = Pages()->currentIndex();
            QVERIFY2(Pages()->isTabVisible(current), qPrintable(Pages()->currentWidget()->objectName()));
            for (const char *hidden : HiddenPages)
                QVERIFY(!Child(hidden)->isVisible());
            QVERIFY(!Child("LogFileListSHT")->isVisible());
        }
        QCOMPARE(LogInState, std::uint8_t(0));
        QCOMPARE(Child<QLineEdit>("PasswordEDT")->text(), password);
        QVERIFY2(m_dialogs->Records().isEmpty(), qPrintable(m_dialogs->Texts().join(u'\n')));
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TestPageKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagekeys.moc"
