// The handler boundary on its own: what escapes a handler reaches the installed sink once, with
// its class and message; with no sink it is one line on stderr; nothing unwinds into Qt.
#include "platform/Exception.h"
#include "platform/boundary/HandlerBoundary.h"

#include <QTemporaryFile>
#include <QtTest>
#include <unistd.h>

namespace {

class Sender : public QObject {
    Q_OBJECT
signals:
    void Fired(int value);
};

// What a handler run inside the boundary writes to stderr.
template <typename Body>
QByteArray StderrOf(Body &&body)
{
    QTemporaryFile file;
    if (!file.open())
        return "no temporary file";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    body();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    file.seek(0);
    return file.readAll();
}

} // namespace

class TestBoundary : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SetExceptionSink(nullptr); }

    void escapedExceptionsReachTheSink_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("message");
        QTest::newRow("program error") << "program" << "EConvertError" << "given 7";
        QTest::newRow("standard error") << "standard" << "std::runtime_error" << "given 7";
        QTest::newRow("anything else") << "other" << "Exception" << "Unknown exception";
    }
    void escapedExceptionsReachTheSink()
    {
        QFETCH(QString, kind);
        QFETCH(QString, className);
        QFETCH(QString, message);
        QStringList seen;
        SetExceptionSink([&seen](const std::exception &e) { seen << ClassNameOf(e) + u'|' + MessageOf(e); });
        Sender sender;
        bool after = false;
        ConnectHandler(&sender, &Sender::Fired, &sender, [&kind](int value) {
            if (kind == QLatin1String("program"))
                throw EConvertError(QStringLiteral("given %1").arg(value));
            if (kind == QLatin1String("standard"))
                throw std::runtime_error("given " + std::to_string(value));
            throw 42;
        });
        ConnectHandler(&sender, &Sender::Fired, &sender, [&after] { after = true; });
        emit sender.Fired(7);
        QCOMPARE(seen, QStringList{className + u'|' + message});
        QVERIFY(after);  // the next handler of the signal still ran
    }

    void withoutASinkOneLineGoesToStderr()
    {
        const QByteArray before = StderrOf([] { RunHandler([] { throw EInOutError(QStringLiteral("no disk")); }); });
        QCOMPARE(before, QByteArray("Error before the main window: EInOutError: no disk\n"));

        int sunk = 0;
        SetExceptionSink([&sunk](const std::exception &) { ++sunk; });
        const QByteArray during = StderrOf([] { RunHandler([] { throw EInOutError(QStringLiteral("no disk")); }); });
        QCOMPARE(during, QByteArray());
        QCOMPARE(sunk, 1);

        SetExceptionSink(nullptr);  // the main window gone
        const QByteArray after = StderrOf([] { RunHandler([] { throw EInOutError(QStringLiteral("no disk")); }); });
        QCOMPARE(after, before);
        QCOMPARE(sunk, 1);
    }
};

QTEST_GUILESS_MAIN(TestBoundary)
#include "tst_boundary.moc"
