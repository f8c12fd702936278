// The error log: exact entry text, encodings and line ends, the "Log Errors" switch and the
// exception boundary that hands escaped exceptions to it.
#include "core/ErrorLog.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "store/L3Registry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

namespace {

// Returns an empty array for a missing file, which lets the checks compare against "nothing
// written".
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The documents folder's logger subfolder, which is where the main window's handler writes the
// log.
QString LoggerFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/HalverinLogger");
}

QString LogPath()
{
    return LoggerFolder() + QStringLiteral("/HalverinLog Error.log");
}

// The seconds (42) never reach the entry: 15:07:42 is written as "03:07 pm".
const QDateTime kMoment(QDate(2014, 3, 5), QTime(15, 7, 42));
// One full entry has four lines, each ended by CR LF, and the last line is the "-->>" marker.
const QByteArray kEntry = "Error Time Stamp: 03:07 pm on 05/Mar/2014\r\n"
                          "Error Class: EConvertError\r\n"
                          "Error Message: boom\r\n"
                          "-->>\r\n";

} // namespace

class TestErrorLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Info->RegPath = QLatin1String(ProgramRegPath);
        // One main window serves every case, and ApplicationEventsException is called on it
        // directly.
        MainFrm = new TMainFrm();
    }
    void cleanupTestCase()
    {
        delete MainFrm;
        MainFrm = nullptr;
    }
    // Removing the folder after each case is what lets missingFolderIsContained find it absent.
    // Clock::Release undoes the Clock::Fix of a preceding case.
    void cleanup()
    {
        Clock::Release();
        QDir(LoggerFolder()).removeRecursively();
    }

    // The hour is in 12-hour form with a lower-case am or pm, so 00:05 becomes "12:05 am". The
    // separators and the month abbreviation come from the locale given.
    void timeStampLine_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("line");
        QTest::newRow("afternoon") << kMoment << "en_GB" << "Error Time Stamp: 03:07 pm on 05/Mar/2014";
        QTest::newRow("five past midnight") << QDateTime(QDate(2014, 3, 5), QTime(0, 5)) << "en_GB"
                                            << "Error Time Stamp: 12:05 am on 05/Mar/2014";
        QTest::newRow("noon") << QDateTime(QDate(2014, 12, 25), QTime(12, 0)) << "en_GB"
                              << "Error Time Stamp: 12:00 pm on 25/Dec/2014";
        QTest::newRow("before noon") << QDateTime(QDate(2014, 1, 9), QTime(11, 59)) << "en_GB"
                                     << "Error Time Stamp: 11:59 am on 09/Jan/2014";
        QTest::newRow("dot date separator, local month") << QDateTime(QDate(2014, 5, 5), QTime(9, 30)) << "de_DE"
                                                         << "Error Time Stamp: 09:30 am on 05.Mai.2014";
        QTest::newRow("dot time separator") << QDateTime(QDate(2014, 3, 5), QTime(21, 4)) << "fi_FI"
                                            << "Error Time Stamp: 09.04 pm on 05.maalisk.2014";
        // The abbreviation's own full stop is dropped, never doubled with the separator.
        QTest::newRow("abbreviation with a full stop") << QDateTime(QDate(2026, 12, 13), QTime(10, 0)) << "de_DE"
                                                       << "Error Time Stamp: 10:00 am on 13.Dez.2026";
    }
    void timeStampLine()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, locale);
        QFETCH(QString, line);
        // The same moment is passed for both times. The result must be exactly four lines, with
        // the stamp first.
        const QStringList entry = ErrorLog::Entry(QStringLiteral("EConvertError"), QStringLiteral("boom"), now, now,
                                                  QLocale(locale));
        QCOMPARE(entry.size(), 4);
        QCOMPARE(entry.at(0), line);
    }

    void classNameOfExceptions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("message");
        QTest::newRow("own class") << "own" << "EDatabaseError" << "table missing";
        QTest::newRow("base class") << "base" << "Exception" << "plain";
        QTest::newRow("standard library") << "std" << "std::runtime_error" << "from the library";
    }
    void classNameOfExceptions()
    {
        QFETCH(QString, kind);
        QFETCH(QString, className);
        QFETCH(QString, message);
        // The program's own exceptions are named by their class, and library exceptions by their
        // qualified std:: name.
        auto check = [&](const std::exception &e) {
            QCOMPARE(ErrorLog::ClassNameOf(e), className);
            QCOMPARE(ErrorLog::MessageOf(e), message);
        };
        if (kind == "own")
            check(EDatabaseError(message));
        else if (kind == "base")
            check(Exception(message));
        else
            check(std::runtime_error(message.toStdString()));
    }

    void appendKeepsEarlierText_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // A null before means no file is written first, and the appended entry then starts the
        // file with no byte-order mark.
        QTest::newRow("new file, no mark") << QByteArray() << kEntry;
        QTest::newRow("earlier entries kept") << kEntry << kEntry + kEntry;
        // Earlier bytes are kept as they are, a lone LF becomes CR LF, and text with no final line
        // end gets one before the entry.
        QTest::newRow("8-bit bytes kept, LF becomes CR LF") << QByteArray("caf\xE9\nlast") << QByteArray("caf\xE9\r\nlast\r\n") + kEntry;
        QTest::newRow("UTF-8 mark kept") << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9\r\n")
                                         << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9\r\n") + kEntry;
    }
    void appendKeepsEarlierText()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("HalverinLog Error.log"));
        if (!before.isNull())
            WriteAll(path, before);
        ErrorLog::Append(path, ErrorLog::Entry(QStringLiteral("EConvertError"), QStringLiteral("boom"), kMoment,
                                               kMoment, QLocale(QStringLiteral("en_GB"))));
        QCOMPARE(ReadAll(path), after);
    }

    void utf16FileStaysUtf16()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log"));
        QStringEncoder utf16(QStringConverter::Utf16LE);
        // A file that starts with the UTF-16LE mark is appended to in UTF-16LE, with CR LF line
        // ends.
        WriteAll(path, QByteArray("\xFF\xFE", 2) + QByteArray(utf16(QStringLiteral("Zoë\r\n"))));
        ErrorLog::Append(path, {QStringLiteral("x")});
        QCOMPARE(ReadAll(path), QByteArray("\xFF\xFE", 2) + QByteArray(utf16(QStringLiteral("Zoë\r\nx\r\n"))));
    }

    void writeFailureRaises()
    {
        QTemporaryDir dir;
        // The folder "missing" does not exist, so Append throws EInOutError and creates no file.
        const QString path = dir.filePath(QStringLiteral("missing/HalverinLog Error.log"));
        QVERIFY_THROWS_EXCEPTION(EInOutError, ErrorLog::Append(path, {QStringLiteral("x")}));
        QVERIFY(!QFile::exists(path));
    }

    // Through the main window: the switch, the folder and the boundary.
    void logErrorsSwitch_data()
    {
        QTest::addColumn<bool>("logErrors");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void logErrorsSwitch()
    {
        QFETCH(bool, logErrors);
        QVERIFY(QDir().mkpath(LoggerFolder()));
        Info->SetVariable(ivLOGFILE, logErrors);
        // Fixes the clock so the entry's stamp reads 03:07 pm, whichever locale the machine has.
        Clock::Fix(kMoment);
        ScriptedResponder dialogs;
        // With the switch on, the entry goes to LogPath; with it off, nothing is written. Either
        // way no box is shown.
        MainFrm->ApplicationEventsException(EConvertError(QStringLiteral("boom")));
        QVERIFY(dialogs.Records().isEmpty());
        if (logErrors)
            QVERIFY(ReadAll(LogPath()).startsWith("Error Time Stamp: 03:07 pm on 05"));
        else
            QVERIFY(!QFile::exists(LogPath()));
    }

    void missingFolderIsContained()
    {
        Info->SetVariable(ivLOGFILE, true);
        ScriptedResponder dialogs;
        // Append fails because cleanup removed the folder, but the handler keeps the failure
        // inside. No log file appears and no box opens.
        MainFrm->ApplicationEventsException(EConvertError(QStringLiteral("boom")));  // must not throw
        QVERIFY(!QFile::exists(LogPath()));
        QVERIFY(dialogs.Records().isEmpty());
    }

    void escapedExceptionsReachTheLog()
    {
        QVERIFY(QDir().mkpath(LoggerFolder()));
        Info->SetVariable(ivLOGFILE, true);
        ScriptedResponder dialogs;
        // Both exceptions escape from timer callbacks run by the event loop. QTRY_VERIFY waits
        // until both entries, counted by their "-->>" markers, have been written.
        QTimer::singleShot(0, [] { throw EDatabaseError(QStringLiteral("no such table")); });
        QTimer::singleShot(0, [] { throw std::logic_error("library failure"); });
        QTRY_VERIFY(ReadAll(LogPath()).count("-->>") == 2);
        const QByteArray log = ReadAll(LogPath());
        QVERIFY(log.contains("Error Class: EDatabaseError\r\nError Message: no such table\r\n-->>\r\n"));
        QVERIFY(log.contains("Error Class: std::logic_error\r\nError Message: library failure\r\n-->>\r\n"));
        QVERIFY(dialogs.Records().isEmpty());
    }
};

int main(int argc, char **argv)
{
    // A TApplication is built rather than a plain test main, because escapedExceptionsReachTheLog
    // needs exceptions escaping event handlers to reach the main window's log.
    TApplication app(argc, argv);
    TestErrorLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorlog.moc"
