// The handler boundary on its own: what escapes a handler reaches the installed sink once, with
// its class and message; with no sink it is one warning line; nothing unwinds into Qt.
#include "platform/Exception.h"
#include "platform/boundary/HandlerBoundary.h"

#include <QtTest>
#include <functional>

namespace {

class Sender : public QObject {
    Q_OBJECT
signals:
    void Fired(int value);
};

// The maintainer's warning lines that a handler run inside the boundary writes.
QStringList WarningsOf(const std::function<void()> &body)
{
    // The handler is a captureless lambda, so it can only be converted to a QtMessageHandler
    // without captures; it therefore reaches the caller's list through this static pointer. Only
    // warnings are kept, and other message types are neither collected nor passed on to the
    // previous handler.
    static QStringList *seen = nullptr;
    QStringList lines;
    seen = &lines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &,
                                                                const QString &text) {
        if (type == QtWarningMsg)
            seen->append(text);
    });
    body();
    qInstallMessageHandler(previous);
    seen = nullptr;
    return lines;
}

} // namespace

class TestBoundary : public QObject {
    Q_OBJECT
private slots:
    // Each test starts with no sink installed, even when a check fails part-way and leaves a sink
    // from the previous test.
    void cleanup() { SetExceptionSink(nullptr); }

    void escapedExceptionsReachTheSink_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("message");
        QTest::newRow("program error") << "program" << "EConvertError" << "given 7";
        QTest::newRow("standard error") << "standard" << "std::runtime_error" << "given 7";
        // An int is thrown here, which is not a std::exception, yet the sink still receives one
        // report, with class "Exception" and message "Unknown exception".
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
            // This is reached for the "other" row: a plain int escapes the handler.
            throw 42;
        });
        // This handler is connected second on the same signal; setting the flag proves the throw
        // in the first handler did not stop the emission.
        ConnectHandler(&sender, &Sender::Fired, &sender, [&after] { after = true; });
        emit sender.Fired(7);
        // The list must hold exactly one entry, so the sink ran exactly once for the single
        // emission.
        QCOMPARE(seen, QStringList{className + u'|' + message});
        QVERIFY(after);  // the next handler of the signal still ran
    }

    void withoutASinkOneWarningLine()
    {
        // With no sink installed, the escape becomes exactly one warning line, made of the prefix,
        // the class and the message.
        const QStringList before = WarningsOf([] { RunHandler([] { throw EInOutError(QStringLiteral("no disk")); }); });
        QCOMPARE(before, QStringList{QStringLiteral("Error before the main window: EInOutError: no disk")});

        int sunk = 0;
        SetExceptionSink([&sunk](const std::exception &) { ++sunk; });
        const QStringList during = WarningsOf([] { RunHandler([] { throw EInOutError(QStringLiteral("no disk")); }); });
        QCOMPARE(during, QStringList());
        QCOMPARE(sunk, 1);

        // Removing the sink brings back the warning line, and the count staying at 1 shows the
        // sink got nothing more.
        SetExceptionSink(nullptr);  // the main window gone
        const QStringList after = WarningsOf([] { RunHandler([] { throw EInOutError(QStringLiteral("no disk")); }); });
        QCOMPARE(after, before);
        QCOMPARE(sunk, 1);
    }
};

QTEST_GUILESS_MAIN(TestBoundary)
#include "tst_boundary.moc"
