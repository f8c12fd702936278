/*
 * Tests NamedMutex, a lock held between processes by name through a lock file. The tests cover
 * where that file goes with and without a usable XDG_RUNTIME_DIR, how a path that cannot become a
 * lock file is reported, and that a second taker is refused until the holder dies. The test binary
 * is also its own helper: run with "--hold name", it takes the mutex, prints "held" and sleeps
 * until killed, which lets a test put the lock in another process. Create returns a handle that
 * tests false on failure and is released by reset(). It also fills an optional "exists" flag and
 * an error text.
 */
#include "platform/NamedMutex.h"

#include <QProcess>
#include <QtTest>

#include <QScopeGuard>

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

class TestNamedMutex : public QObject {
    Q_OBJECT

    // A second process that takes the mutex and holds it until it is killed.
    void startHolder(QProcess &holder, const QString &name)
    {
        // Blocks until the child prints "held", up to 30 seconds, so the lock is surely taken
        // before the caller tries it.
        holder.start(QCoreApplication::applicationFilePath(), {"--hold", name});
        QVERIFY(holder.waitForStarted());
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    }

private slots:
    void lockFileLivesInTheRuntimeFolder()
    {
        // With XDG_RUNTIME_DIR set, the lock file is that folder plus the name plus ".lock".
        QCOMPARE(NamedMutex::LockFilePath("qzHalverinLogUSB"),
                 qEnvironmentVariable("XDG_RUNTIME_DIR") + "/qzHalverinLogUSB.lock");
        // A name cannot point the lock file elsewhere.
        QCOMPARE(QFileInfo(NamedMutex::LockFilePath("../x/y")).absolutePath(),
                 QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/").absolutePath());
    }

    void withoutARuntimeFolderEachUserHasALockOfTheirOwn_data()
    {
        QTest::addColumn<QByteArray>("runtimeDir");
        QTest::newRow("unset") << QByteArray();
        QTest::newRow("missing folder") << QByteArray("/nonexistent/runtime");
    }
    // With the runtime folder unset or missing, the path falls back to the temp folder and carries
    // the effective user id in the file name, so two users never share one lock file there.
    void withoutARuntimeFolderEachUserHasALockOfTheirOwn()
    {
        QFETCH(QByteArray, runtimeDir);
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        // The guard puts the variable back on every way out of the test, including a failed check
        // that returns early.
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", saved); });
        if (runtimeDir.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtimeDir);
        QCOMPARE(NamedMutex::LockFilePath("qzHalverinLogUSB"),
                 QDir::tempPath() + QStringLiteral("/qzHalverinLogUSB-%1.lock").arg(::geteuid()));
    }

    void aLockThatCannotBeMadeIsReportedAsSuch_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder in the way") << "folder";
        QTest::newRow("link in the way") << "link";
        QTest::newRow("another user's file") << "foreign";
    }
    // Puts a folder, a symlink or a file owned by another uid at the lock path. Create must then
    // fail with exists false and an error naming the path, so a blocked path is not mistaken for
    // another running instance.
    void aLockThatCannotBeMadeIsReportedAsSuch()
    {
        QFETCH(QString, kind);
        const QString path = NamedMutex::LockFilePath("blocked");
        // Removes whatever was put at the path, folder or file, so later rows start from nothing
        // there.
        const auto tidy = qScopeGuard([&] { QDir(path).removeRecursively(); QFile::remove(path); });
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "link") {
            QVERIFY(QFile::link(QDir::temp().filePath("somewhere-else"), path));
        } else {
            // Only root can give a file to another owner, so this row is skipped for other users.
            if (::geteuid() != 0)
                QSKIP("making a file of another user needs root");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(::fchown(f.handle(), 65534, 65534), 0);
        }
        bool exists = true;
        QString error;
        QVERIFY(!NamedMutex::Create("blocked", &exists, &error));
        QVERIFY(!exists);  // not "already running"
        QVERIFY2(error.startsWith(QStringLiteral("The lock file \"%1\" cannot be created: ").arg(path)), qPrintable(error));
    }

    void secondProcessIsRefusedUntilTheHolderDies()
    {
        QProcess holder;
        startHolder(holder, "qzHalverinLogUSB");
        bool exists = false;
        QString error;
        QVERIFY(!NamedMutex::Create("qzHalverinLogUSB", &exists, &error));
        QVERIFY(exists);
        QVERIFY(error.isEmpty());

        ::kill(pid_t(holder.processId()), SIGKILL);
        // SIGKILL lets the holder run no cleanup, so the next Create succeeding shows the lock is
        // freed by the process dying. The wait makes sure the process is gone before that Create.
        QVERIFY(holder.waitForFinished(30000));

        // Once the holder is dead, Create succeeds and reports exists false.
        auto mine = NamedMutex::Create("qzHalverinLogUSB", &exists);
        QVERIFY(mine);
        QVERIFY(!exists);
        // Held by this process now: a second take is refused too.
        QVERIFY(!NamedMutex::Create("qzHalverinLogUSB", &exists));
        QVERIFY(exists);
        // Releasing the handle frees the name for a new Create in the same process.
        mine.reset();
        QVERIFY(NamedMutex::Create("qzHalverinLogUSB"));
    }

    void otherNamesAreIndependent()
    {
        auto a = NamedMutex::Create("one");
        auto b = NamedMutex::Create("two");
        QVERIFY(a && b);
    }
};

// With "--hold name", the binary acts as the holder child before any QCoreApplication exists. It
// exits 1 without printing "held" if it cannot take the lock. Otherwise it runs the tests.
int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--hold") {
        auto held = NamedMutex::Create(QString::fromLocal8Bit(argv[2]));
        if (!held)
            return 1;
        std::printf("held\n");
        std::fflush(stdout);
        // The loop keeps the handle alive; only the parent's kill ends this process.
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    QCoreApplication app(argc, argv);
    TestNamedMutex test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_namedmutex.moc"
