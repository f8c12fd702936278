#include "platform/NamedMutex.h"

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <thread>

class TestNamedMutex : public QObject {
    Q_OBJECT

    // A second process that takes the mutex and holds it until it is killed.
    void startHolder(QProcess &holder, const QString &name)
    {
        holder.start(QCoreApplication::applicationFilePath(), {"--hold", name});
        QVERIFY(holder.waitForStarted());
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    }

private slots:
    void lockFileLivesInTheRuntimeFolder()
    {
        QCOMPARE(NamedMutex::LockFilePath("qzHalverinLogUSB"),
                 qEnvironmentVariable("XDG_RUNTIME_DIR") + "/qzHalverinLogUSB.lock");
        // A name cannot point the lock file elsewhere.
        QCOMPARE(QFileInfo(NamedMutex::LockFilePath("../x/y")).absolutePath(),
                 QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/").absolutePath());
    }

    void secondProcessIsRefusedUntilTheHolderDies()
    {
        QProcess holder;
        startHolder(holder, "qzHalverinLogUSB");
        bool exists = false;
        QVERIFY(!NamedMutex::Create("qzHalverinLogUSB", &exists));
        QVERIFY(exists);

        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(30000));

        auto mine = NamedMutex::Create("qzHalverinLogUSB", &exists);
        QVERIFY(mine);
        QVERIFY(!exists);
        // Held by this process now: a second take is refused too.
        QVERIFY(!NamedMutex::Create("qzHalverinLogUSB", &exists));
        QVERIFY(exists);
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

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--hold") {
        auto held = NamedMutex::Create(QString::fromLocal8Bit(argv[2]));
        if (!held)
            return 1;
        std::printf("held\n");
        std::fflush(stdout);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    QCoreApplication app(argc, argv);
    TestNamedMutex test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_namedmutex.moc"
