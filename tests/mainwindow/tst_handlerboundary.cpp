// The handler boundary: an exception raised by a handler, whatever connection runs it, ends in
// the error log and never unwinds through Qt code; the window goes on working afterwards.
#include "mainwindow/FileListControls.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Volumes.h"
#include "platform/boundary/HandlerBoundary.h"
#include "store/L3Registry.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

namespace {

// Folder under the writable documents location that holds the error log; initTestCase creates it,
// and Log and cleanup name the same file in it.
QString LoggerFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/HalverinLogger");
}

// Finds a QAction among the window's children by object name; findChild returns null when no child
// has that name.
QAction *Action(const char *name)
{
    return MainFrm->findChild<QAction *>(QLatin1String(name));
}

// Whole error log, or an empty array when the file cannot be opened, as after cleanup removes it.
// Tests poll for a non-empty result to know a handler's error has been written.
QByteArray Log()
{
    QFile f(LoggerFolder() + QStringLiteral("/HalverinLog Error.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sender and receiver for the member-slot and lambda rows. Both handlers throw EConvertError with
// the text the data rows expect; RaiseWith formats the signal's argument, so Fired(7) logs "from a
// slot given 7".
class Thrower : public QObject {
    Q_OBJECT
public:
    void Raise() { throw EConvertError(QStringLiteral("from a slot")); }
    void RaiseWith(int value) { throw EConvertError(QStringLiteral("from a slot given %1").arg(value)); }
signals:
    void Fired(int value);
};

} // namespace

class TestHandlerBoundary : public QObject {
    Q_OBJECT
private slots:
    // Sets the registry path and feeds the volume monitor a one-line mount table with a single
    // ext4 root, so the window never reads the real mounts. It then switches error logging on and
    // creates the log folder before the one window shared by every test is built.
    void initTestCase()
    {
        Info->RegPath = QLatin1String(ProgramRegPath);
        const QByteArray mounts = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
        Volumes::VolumeMonitor::Instance().SetMountTableSource([mounts] { return mounts; });
        Info->SetVariable(ivLOGFILE, true);
        QVERIFY(QDir().mkpath(LoggerFolder()));
        MainFrm = new TMainFrm();
    }
    void cleanupTestCase()
    {
        delete MainFrm;
        MainFrm = nullptr;
    }
    // Removing the log after each test lets the next one start from an empty Log(), so the count
    // of "-->>" entries counts only its own errors.
    void cleanup() { QFile::remove(LoggerFolder() + QStringLiteral("/HalverinLog Error.log")); }

    // Each row names a way a handler is reached and the message text its exception must leave in
    // the log.
    void everyKindOfConnectionEndsInTheLog_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("member slot, no arguments") << "member" << QByteArray("from a slot");
        QTest::newRow("member slot with the signal's argument") << "memberArgs" << QByteArray("from a slot given 7");
        QTest::newRow("lambda with the signal's argument") << "lambda" << QByteArray("lambda given 7");
        QTest::newRow("timer") << "timer" << QByteArray("from a timer");
        QTest::newRow("menu action") << "action" << QByteArray("from a menu item");
        QTest::newRow("shortcut") << "shortcut" << QByteArray("from a key");
        QTest::newRow("queued") << "queued" << QByteArray("queued");
        // The parts connect their own widgets to their handlers; these fail for want of the report
        // dialog and of the data module.
        QTest::newRow("a part's button: report printing") << "part:PrintBtn"
                                                           << QByteArray("The report dialog is not created");
        QTest::newRow("a part's button: HID link") << "part:DownloadBtn"
                                                    << QByteArray("The data module does not exist");
    }
    void everyKindOfConnectionEndsInTheLog()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, message);
        // Records every dialog the code asks for; the last check, that nothing was recorded, shows
        // a failing handler ends in the log and not in a message box.
        ScriptedResponder dialogs;
        Thrower thrower;
        if (kind == QLatin1String("member")) {
            ConnectHandler(&thrower, &Thrower::Fired, &thrower, &Thrower::Raise);
            emit thrower.Fired(7);
        } else if (kind == QLatin1String("memberArgs")) {
            ConnectHandler(&thrower, &Thrower::Fired, &thrower, &Thrower::RaiseWith);
            emit thrower.Fired(7);
        } else if (kind == QLatin1String("lambda")) {
            ConnectHandler(&thrower, &Thrower::Fired, &thrower,
                           [](int value) { throw EConvertError(QStringLiteral("lambda given %1").arg(value)); });
            emit thrower.Fired(7);
        } else if (kind == QLatin1String("timer")) {
            // The timeout is delivered from the event loop, so QTRY_VERIFY spins the loop inside
            // this branch while the timer still exists.
            QTimer timer;
            timer.setSingleShot(true);
            ConnectHandler(&timer, &QTimer::timeout, &thrower,
                           [] { throw EConvertError(QStringLiteral("from a timer")); });
            timer.start(0);
            QTRY_VERIFY(!Log().isEmpty());
        } else if (kind == QLatin1String("action")) {
            QAction action;
            ConnectHandler(&action, &QAction::triggered, &thrower,
                           [] { throw EConvertError(QStringLiteral("from a menu item")); });
            action.trigger();
        } else if (kind == QLatin1String("shortcut")) {
            // Parented to the window; emitting activated runs the handler without a key press. It
            // is deleted so later rows and tests do not see it.
            auto *shortcut = new QShortcut(MainFrm);
            ConnectHandler(shortcut, &QShortcut::activated, &thrower,
                           [] { throw EConvertError(QStringLiteral("from a key")); });
            emit shortcut->activated();
            delete shortcut;
        } else if (kind.startsWith(QLatin1String("part:"))) {
            // mid(5) drops the "part:" prefix and leaves the button's object name, so the click
            // reaches the handler the window's part connected itself.
            auto *button = MainFrm->findChild<QAbstractButton *>(kind.mid(5));
            QVERIFY(button);
            emit button->clicked();
        } else {
            // Runs later from the event loop and goes around ConnectHandler, so RunHandler wraps
            // the throwing code itself. A std::runtime_error checks that exceptions of other types
            // are logged too.
            QMetaObject::invokeMethod(
                &thrower, [] { RunHandler([] { throw std::runtime_error("queued"); }); }, Qt::QueuedConnection);
            QTRY_VERIFY(!Log().isEmpty());
        }
        const QByteArray log = Log();
        // Each logged error adds one "-->>" marker (failingHandlerLeavesTheWindowUsable counts two
        // after two failures), so one marker means the exception was logged exactly once.
        QCOMPARE(log.count("-->>"), 1);
        // The message line ends in CRLF; on failure the whole log is printed.
        QVERIFY2(log.contains("Error Message: " + message + "\r\n"), log.constData());
        QVERIFY(dialogs.Records().isEmpty());
    }

    // A real handler that fails (the folder list opens a folder removed meanwhile) is logged, and
    // the window's handlers run again afterwards.
    void failingHandlerLeavesTheWindowUsable()
    {
        ScriptedResponder dialogs;
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("gone")));
        auto *folders = MainFrm->findChild<TDirectoryListBoxEx *>(QStringLiteral("DirectoryListBox"));
        folders->SetDirectory(dir.path());
        // Matches an item whose text ends in "gone"; the folder is removed only after the list has
        // shown it, so the item is left pointing at nothing.
        QListWidgetItem *gone = folders->findItems(QStringLiteral("gone"), Qt::MatchEndsWith).value(0);
        QVERIFY(gone);
        QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("gone")));
        // Activating the stale item makes the folder list's handler fail with EInOutError, which
        // ends in the log.
        emit folders->itemActivated(gone);
        QVERIFY(Log().contains("Error Class: EInOutError"));

        // aboutToShow is emitted directly so the menu's handler sets its actions' enabled state
        // before it is checked.
        MainFrm->CheckFilePopupMenu->aboutToShow();
        QVERIFY(Action("CheckAllFiles")->isEnabled());
        Action("CheckAllFiles")->trigger();
        // One dialog ending in " Files Selected" shows the window's handlers still run after the
        // failure.
        QCOMPARE(dialogs.Texts().size(), 1);
        QVERIFY(dialogs.Texts().constFirst().endsWith(QStringLiteral(" Files Selected")));
        // The same stale item fails again and adds a second entry, so the boundary keeps catching
        // after its first use.
        emit folders->itemActivated(gone);
        QCOMPARE(Log().count("-->>"), 2);
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before any widget; qExec then runs the private slots in
    // order.
    TApplication app(argc, argv);
    TestHandlerBoundary test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_handlerboundary.moc"
