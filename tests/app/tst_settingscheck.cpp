// The start-up check of the settings file: a damaged file is reported once with its name and line,
// then either moved aside (kept) with the defaults following, or left untouched when the operator quits.
#include "app/SettingsCheck.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "store/L3Registry.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

const QByteArray kHead = "Windows Registry Editor Version 5.00\r\n\r\n"
                         "[HKEY_CURRENT_USER\\software\\Korvane\\HalverinLoggerUSB]\r\n";

QString storePath() { return TRegistry::StorePath(); }

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the settings folder first, because init removes it, and truncates any earlier contents.
void writeStore(const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    QFile f(storePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void removeAll()
{
    const QString folder = QFileInfo(storePath()).absolutePath();
    // Besides the folder and its contents, a plain file standing at the folder's path is removed
    // as well, which the folder-blocking test creates.
    QDir(folder).removeRecursively();
    QFile::remove(folder);
}

}  // namespace

class TestSettingsCheck : public QObject {
    Q_OBJECT
private slots:
    void init() { removeAll(); }

    void soundOrMissingFileAsksNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");  // empty: no file
        QTest::newRow("no file yet") << QByteArray();
        QTest::newRow("sound file") << kHead + "\"Backup On Read\"=dword:00000000\r\n";
    }
    void soundOrMissingFileAsksNothing()
    {
        QFETCH(QByteArray, bytes);
        // An empty row writes nothing, so that case runs with no file at all; the closing
        // comparison still holds, since readFile gives an empty array when the file cannot be
        // opened.
        if (!bytes.isEmpty())
            writeStore(bytes);
        ScriptedResponder dialogs;
        QVERIFY(CheckSettingsFile());
        QVERIFY(dialogs.Records().isEmpty());
        QCOMPARE(readFile(storePath()), bytes);
    }

    void damagedFileIsReportedOnceAndQuitLeavesItUntouched_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::newRow("empty") << QByteArray() << 1;
        QTest::newRow("cut") << kHead + "\"Delete On Read\"=dword:00000001\r\n\"DataBase Na" << 5;
        QTest::newRow("binary") << QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) << 1;
        QTest::newRow("stray backslash") << kHead + "\"DataBase Path\"=\"c:\\data\"\r\n" << 4;
    }
    void damagedFileIsReportedOnceAndQuitLeavesItUntouched()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        writeStore(bytes);
        ScriptedResponder dialogs;
        dialogs.Answer(mrNo);
        QVERIFY(!CheckSettingsFile());

        QCOMPARE(dialogs.Records().size(), 1);
        const DialogRecord &r = dialogs.Records().first();
        QCOMPARE(r.kind, DialogKind::MessageDlg);
        QCOMPARE(r.type, MsgDlgType::Error);
        // Yes moves the file aside and No quits, with No as the default; answering No must leave
        // the file as it was and create no .damaged copy.
        QCOMPARE(r.buttons, mbYesNo);
        QCOMPARE(r.defaultButton, mbNo);
        QVERIFY2(r.text.startsWith(QStringLiteral("The settings file \"%1\" is damaged at line %2 (")
                                       .arg(QDir::toNativeSeparators(storePath()))
                                       .arg(line)),
                 qPrintable(r.text));
        QVERIFY2(r.text.contains(QStringLiteral("kept as \"%1.damaged\"").arg(QDir::toNativeSeparators(storePath()))),
                 qPrintable(r.text));

        QVERIFY(QFile::exists(storePath()));
        QCOMPARE(readFile(storePath()), bytes);
        QVERIFY(!QFile::exists(storePath() + ".damaged"));
    }

    void moveAsideKeepsTheFileAndDefaultsFollow()
    {
        // The last value stops partway through its hex digits, which makes the file damaged.
        const QByteArray first = kHead + "\"DataBase Name\"=\"mine.mdb\"\r\n\"Backup On Read\"=dword:0000";
        writeStore(first);
        ScriptedResponder dialogs;
        dialogs.Answer(mrYes);
        QVERIFY(CheckSettingsFile());
        QCOMPARE(dialogs.Records().size(), 1);
        QVERIFY(!QFile::exists(storePath()));
        QCOMPARE(readFile(storePath() + ".damaged"), first);

        // RegPath is pointed at the key the file used, and reading through it then gives default
        // values rather than the ones written in the damaged copy; it is cleared at the end.
        Info->RegPath = QStringLiteral("\\software\\Korvane\\HalverinLoggerUSB");
        QCOMPARE(Info->ReturnVariable(ivDATABASENAME), QVariant(QStringLiteral("HVLLoggerDB.mdb")));
        QCOMPARE(Info->ReturnVariable(ivBACKUPONREADLOGFILE), QVariant(true));
        QVERIFY(!TRegistry::CheckStore());

        // A second damaged file is kept beside the first, which stays as it was.
        const QByteArray second = "garbage";
        writeStore(second);
        dialogs.Clear();
        dialogs.Answer(mrYes);
        QVERIFY(CheckSettingsFile());
        // The second copy takes a numbered name, and the question names that copy.
        QVERIFY2(dialogs.Texts().first().contains(".2.damaged"), qPrintable(dialogs.Texts().first()));
        QCOMPARE(readFile(storePath() + ".2.damaged"), second);
        QCOMPARE(readFile(storePath() + ".damaged"), first);
        Info->RegPath.clear();
    }

    void leftoverTempFileIsRemovedAtStart()
    {
        // A leftover temporary file beside a sound store is deleted without any question, and the
        // store stays byte for byte.
        writeStore(kHead);
        const QString leftover = storePath() + ".tmp31337";
        QFile f(leftover);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kHead + "\"Supervisor Password\"=\"sec");
        f.close();
        ScriptedResponder dialogs;
        QVERIFY(CheckSettingsFile());
        QVERIFY(dialogs.Records().isEmpty());
        QVERIFY(!QFile::exists(leftover));
        QCOMPARE(readFile(storePath()), kHead);
    }

    void settingsFolderThatCannotBeMadeIsReportedAndStartGoesOn()
    {
        const QString folder = QFileInfo(storePath()).absolutePath();
        QFile blocker(folder);  // a file stands where the folder belongs
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ScriptedResponder dialogs;
        // A folder that cannot be made gives one error with only OK, naming the store path, yet
        // the check still returns true, so start-up goes on.
        QVERIFY(CheckSettingsFile());
        QCOMPARE(dialogs.Records().size(), 1);
        QCOMPARE(dialogs.Records().first().type, MsgDlgType::Error);
        QCOMPARE(dialogs.Records().first().buttons, MsgDlgButtons(mbOK));
        QVERIFY2(dialogs.Texts().first().contains(storePath()), qPrintable(dialogs.Texts().first()));
        QVERIFY(QFile::remove(folder));
    }

    // The program runs the check before anything else: a damaged file gives the one question and,
    // answered with its default (No), the program ends without a window and without touching it.
    void programAsksBeforeStartingAndQuitsOnNo()
    {
        // The built program is found under HV_BUILD_DIR; when it is absent the test is skipped
        // rather than failed.
        const QString program = qEnvironmentVariable("HV_BUILD_DIR") + QStringLiteral("/bin/qzHalverinLogUSB");
        if (!QFile::exists(program))
            QSKIP("program not built");
        const QByteArray bytes = kHead + "\"DataBase Path\"=\"c:\\data\"\r\n";
        writeStore(bytes);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Dialogs are written to standard output as text lines, and the offscreen platform lets
        // the program run without a display.
        env.insert(QStringLiteral("HV_DIALOGS_TO_STDOUT"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(program, {});
        // A program still running after thirty seconds has gone past the question, so it is killed
        // before the check below fails.
        const bool ended = process.waitForFinished(30000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        QVERIFY2(ended, "the program went on past a damaged settings file");
        // Quitting on No ends with exit code 0, after exactly one dialog and with the file
        // unchanged.
        QCOMPARE(process.exitCode(), 0);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(out.startsWith(QStringLiteral("MessageDlg|1|The settings file \"%1\" is damaged at line 4")
                                    .arg(QDir::toNativeSeparators(storePath()))),
                 qPrintable(out));
        QCOMPARE(out.count(QStringLiteral("MessageDlg|")), 1);
        QCOMPARE(readFile(storePath()), bytes);
    }
};

QTEST_MAIN(TestSettingsCheck)
#include "tst_settingscheck.moc"
