/*
 * Checks the numbered settings Info reads and writes under a registry-style key, kept as a text
 * file at TRegistry::StorePath(). Each test starts with no file and with RegPath on kKey, so a
 * first read writes the default and later reads return what is stored. Without RegPath each access
 * shows "Set Info.RegPath" and touches nothing; a wrongly typed value, a damaged store or a
 * read-only file raises ERegistryException and leaves the file as it was. Run with --read or
 * --write, main makes one access and exits, so a second process proves that a value reached the
 * file.
 */
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "store/L3Registry.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

namespace {

// Written with lower-case "software"; the store keeps the key as given, yet a store written with
// "Software" is still read, so key and value names match without regard to case.
const QString kKey = QStringLiteral("\\software\\Korvane\\HalverinLoggerUSB");

QByteArray storeText()
{
    // No file reads as empty.
    QFile f(TRegistry::StorePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How a variant crossed the interface: its type and its text.
QString shown(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("empty");
    // e.g. "bool:true", "QString:/srv/db", or "empty" for an invalid variant, so type and text are
    // compared at once.
    return QString::fromLatin1(v.metaType().name()) + QLatin1Char(':') + v.toString();
}

// Another process reads the setting, so nothing can come from this one's memory.
QString readInFreshProcess(unsigned index)
{
    QProcess child;
    // Runs this same executable, which main turns into the one-read child; a minute is allowed.
    child.start(QCoreApplication::applicationFilePath(), {"--read", kKey, QString::number(index)});
    // On failure the child's error output is returned in place of a value, so the comparison fails
    // and shows it.
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return QStringLiteral("child failed: ") + QString::fromLocal8Bit(child.readAllStandardError());
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

int childRead(const QString &key, unsigned index)
{
    // A new process starts with RegPath empty, as initTestCase shows, so the key comes from the
    // command line.
    Info->RegPath = key;
    // One line on standard output, which the parent trims.
    std::printf("%s\n", qPrintable(shown(Info->ReturnVariable(index))));
    return 0;
}

int childWrite(const QString &key, unsigned index, const QString &value)
{
    Info->RegPath = key;
    Info->SetVariable(index, value);
    return 0;
}

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(Info);  // made by static initialisation, before any code of ours ran
        // RegPath starts empty; every test sets or clears it itself.
        QVERIFY(Info->RegPath.isEmpty());
    }
    void init()
    {
        // Every test starts with no store, so the first access of a setting meets no stored value.
        QFile::remove(TRegistry::StorePath());
        Info->RegPath = kKey;
    }

    void firstReadWritesTheDefault_data()
    {
        QTest::addColumn<unsigned>("index");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("storedLine");
        // The program's own folder (here the test's).
        const QString programFolder = QCoreApplication::applicationDirPath();
        QTest::newRow("DataBase Path") << 0u << QStringLiteral("QString:") + programFolder
                                       << QStringLiteral("\"DataBase Path\"=\"%1\"").arg(programFolder);
        QTest::newRow("DataBase Name") << 1u << "QString:HVLLoggerDB.mdb" << "\"DataBase Name\"=\"HVLLoggerDB.mdb\"";
        QTest::newRow("Supervisor Password") << 2u << "QString:tavur" << "\"Supervisor Password\"=\"tavur\"";
        // Boolean settings are stored as dwords, 0 for false and 1 for true; among them Backup On
        // Read alone defaults to true.
        QTest::newRow("Log Errors") << 3u << "bool:false" << "\"Log Errors\"=dword:00000000";
        QTest::newRow("Suppress Warnings") << 4u << "bool:false" << "\"Suppress Warnings\"=dword:00000000";
        QTest::newRow("Delete On Read") << 5u << "bool:false" << "\"Delete On Read\"=dword:00000000";
        QTest::newRow("Backup On Read") << 6u << "bool:true" << "\"Backup On Read\"=dword:00000001";
    }
    void firstReadWritesTheDefault()
    {
        QFETCH(unsigned, index);
        QFETCH(QString, expected);
        QFETCH(QString, storedLine);
        // Records any message box, so the end can show that none appeared.
        ScriptedResponder dialogs;
        QCOMPARE(shown(Info->ReturnVariable(index)), expected);
        const QString text = QString::fromUtf8(storeText());
        // The store's section header, with CRLF line ends.
        QVERIFY(text.contains("[HKEY_CURRENT_USER\\software\\Korvane\\HalverinLoggerUSB]\r\n"));
        QVERIFY2(text.contains(storedLine + "\r\n"), qPrintable(text));
        // The default was written to the file, not only returned: a new process reads the same.
        QCOMPARE(readInFreshProcess(index), expected);
        QVERIFY(dialogs.Records().isEmpty());
    }

    void storedValuesAreReturnedAsStored_data()
    {
        QTest::addColumn<unsigned>("index");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");
        // Any nonzero dword reads as true: 5 and ffffffff both give true.
        QTest::newRow("dword 5 is true") << 5u << QByteArray("\"Delete On Read\"=dword:00000005") << "bool:true";
        QTest::newRow("dword 0 is false") << 6u << QByteArray("\"Backup On Read\"=dword:00000000") << "bool:false";
        QTest::newRow("dword -1 is true") << 3u << QByteArray("\"log errors\"=dword:ffffffff") << "bool:true";
        // An empty stored name is returned empty, not replaced by the default.
        QTest::newRow("empty name stays empty") << 1u << QByteArray("\"DataBase Name\"=\"\"") << "QString:";
        // Value names match without regard to case, and text comes back exactly as stored.
        QTest::newRow("path as typed") << 0u << QByteArray("\"DATABASE PATH\"=\"/srv/db\"") << "QString:/srv/db";
    }
    void storedValuesAreReturnedAsStored()
    {
        QFETCH(unsigned, index);
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        QDir().mkpath(QFileInfo(TRegistry::StorePath()).absolutePath());
        QFile f(TRegistry::StorePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A header spelled "Software", unlike kKey, still finds the values.
        f.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Korvane\\HalverinLoggerUSB]\r\n"
                + line + "\r\n");
        f.close();
        const QByteArray before = storeText();
        QCOMPARE(shown(Info->ReturnVariable(index)), expected);
        QCOMPARE(storeText(), before);  // an existing value is never replaced by the default
    }

    void namesAndDefaultsNeedNoRegistry_data()
    {
        QTest::addColumn<unsigned>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("constant");
        QTest::newRow("0") << 0u << "DataBase Path" << QStringLiteral("QString:") + QCoreApplication::applicationDirPath();
        QTest::newRow("3") << 3u << "Log Errors" << "bool:false";
        QTest::newRow("6") << 6u << "Backup On Read" << "bool:true";
        // Past the table, index 7 and 255 alike give an empty name and an int 0 default.
        QTest::newRow("7 is past the table") << 7u << "" << "int:0";
        QTest::newRow("255") << 255u << "" << "int:0";
    }
    void namesAndDefaultsNeedNoRegistry()
    {
        QFETCH(unsigned, index);
        QFETCH(QString, name);
        QFETCH(QString, constant);
        // Cleared to show that names and defaults are answered without the key and without
        // creating the store.
        Info->RegPath.clear();
        ScriptedResponder dialogs;
        QCOMPARE(Info->ReturnVariableName(index), name);
        QCOMPARE(shown(Info->ReturnVariableConst(index)), constant);
        QVERIFY(dialogs.Records().isEmpty());
        QVERIFY(!QFile::exists(TRegistry::StorePath()));
    }

    void writesAreSeenByTheNextReadAndByAnotherProcess()
    {
        Info->SetVariable(ivDELETEONREADLOGFILE, true);
        QCOMPARE(shown(Info->ReturnVariable(ivDELETEONREADLOGFILE)), QStringLiteral("bool:true"));
        QCOMPARE(readInFreshProcess(ivDELETEONREADLOGFILE), QStringLiteral("bool:true"));
        QVERIFY(storeText().contains("\"Delete On Read\"=dword:00000001\r\n"));

        // Removed by hand between two reads: recreated with its default.
        TRegistry byHand;
        QVERIFY(byHand.OpenKey(kKey, false));
        QVERIFY(byHand.DeleteValue("Delete On Read"));
        // The value removed behind Info's back is treated as never stored: the default comes back
        // and is written again.
        QCOMPARE(shown(Info->ReturnVariable(ivDELETEONREADLOGFILE)), QStringLiteral("bool:false"));
        QVERIFY(storeText().contains("\"Delete On Read\"=dword:00000000\r\n"));

        // Written by another process, read here.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--write", kKey, QString::number(ivDATABASEPATH), "/home/u/db \"x\""});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(shown(Info->ReturnVariable(ivDATABASEPATH)), QStringLiteral("QString:/home/u/db \"x\""));
    }

    void withoutRegPathEveryAccessSaysSoAndTouchesNothing()
    {
        Info->RegPath.clear();
        ScriptedResponder dialogs;
        // Three accesses, a read, a write and a read past the table, each give one OK-only message
        // and no stored change.
        QVERIFY(!Info->ReturnVariable(ivBACKUPONREADLOGFILE).isValid());
        Info->SetVariable(ivDATABASENAME, QStringLiteral("x.mdb"));
        QVERIFY(!Info->ReturnVariable(7).isValid());
        QCOMPARE(dialogs.Texts(), QStringList(3, QStringLiteral("Set Info.RegPath")));
        for (const DialogRecord &r : dialogs.Records()) {
            QCOMPARE(r.kind, DialogKind::ShowMessage);
            QCOMPARE(r.buttons, MsgDlgButtons(mbOK));
        }
        // The write above created no store.
        QVERIFY(!QFile::exists(TRegistry::StorePath()));
    }

    void storedValueOfAnotherTypeRaises_data()
    {
        QTest::addColumn<unsigned>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("text where a dword belongs") << unsigned(ivLOGFILE) << "Log Errors";
        QTest::newRow("dword where a text belongs") << unsigned(ivDATABASENAME) << "DataBase Name";
    }
    void storedValueOfAnotherTypeRaises()
    {
        QFETCH(unsigned, index);
        QFETCH(QString, name);
        TRegistry byHand;
        // Created here, with a value of the wrong type written directly.
        QVERIFY(byHand.OpenKey(kKey, true));
        if (index == ivLOGFILE)
            byHand.WriteString(name, "True");
        else
            byHand.WriteInteger(name, 1);
        const QByteArray before = storeText();
        try {
            Info->ReturnVariable(index);
            // Reached only when ReturnVariable returns normally.
            QFAIL("no exception");
        } catch (const ERegistryException &e) {
            // The message names the setting, e.g. "Log Errors".
            QVERIFY2(e.Message().contains(name), qPrintable(e.Message()));
        }
        // The failed read wrote no default over the mistyped value.
        QCOMPARE(storeText(), before);
        // The next access works normally again.
        QCOMPARE(shown(Info->ReturnVariable(ivBACKUPONREADLOGFILE)), QStringLiteral("bool:true"));
    }

    void booleanSettingsTakeTextsAndNumbers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored");  // dword text, or empty when the conversion must fail
        // Texts True and False in any case, text numbers, integers, booleans and doubles convert;
        // nonzero, even 0.5, is stored as 1.
        QTest::newRow("True") << QVariant("True") << "00000001";
        QTest::newRow("false any case") << QVariant("fAlSe") << "00000000";
        QTest::newRow("text number 0") << QVariant("0") << "00000000";
        QTest::newRow("text number 5") << QVariant("5") << "00000001";
        QTest::newRow("text fraction") << QVariant("0.5") << "00000001";
        QTest::newRow("integer 3") << QVariant(3) << "00000001";
        QTest::newRow("bool true") << QVariant(true) << "00000001";
        QTest::newRow("double 0") << QVariant(0.0) << "00000000";
        // Anything else fails with EConvertError: "yes", empty text, or "1x" with its trailing
        // junk.
        QTest::newRow("yes") << QVariant("yes") << "";
        QTest::newRow("empty text") << QVariant("") << "";
        QTest::newRow("number with junk") << QVariant("1x") << "";
    }
    void booleanSettingsTakeTextsAndNumbers()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        if (stored.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(EConvertError, Info->SetVariable(ivLOGFILE, value));
            QVERIFY(!QFile::exists(TRegistry::StorePath()));  // not even the key was made
            return;
        }
        Info->SetVariable(ivLOGFILE, value);
        // The message on failure is the whole store.
        QVERIFY2(storeText().contains(("\"Log Errors\"=dword:" + stored + "\r\n").toUtf8()), storeText().constData());
    }

    void textSettingsStoreAnyValueAsText()
    {
        // A text setting takes an integer as its text, 12 read back as "12"; an invalid variant
        // becomes empty text.
        Info->SetVariable(ivDATABASENAME, 12);
        QCOMPARE(shown(Info->ReturnVariable(ivDATABASENAME)), QStringLiteral("QString:12"));
        Info->SetVariable(ivSUPERVISORPASSWORD, QVariant());
        QCOMPARE(shown(Info->ReturnVariable(ivSUPERVISORPASSWORD)), QStringLiteral("QString:"));
    }

    void keyThatCannotBeOpenedGivesEmptyQuietly()
    {
        // The store's folder cannot be made: a file stands in its place.
        const QString folder = QFileInfo(TRegistry::StorePath()).absolutePath();
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ScriptedResponder dialogs;
        // Neither the read nor the write raises or shows a box; the read returns an invalid
        // variant.
        QVERIFY(!Info->ReturnVariable(ivBACKUPONREADLOGFILE).isValid());
        Info->SetVariable(ivBACKUPONREADLOGFILE, false);
        QVERIFY(dialogs.Records().isEmpty());
        // Removed so later tests can make the folder again.
        QVERIFY(QFile::remove(folder));
    }

    void damagedStoreIsReportedAndKept()
    {
        QDir().mkpath(QFileInfo(TRegistry::StorePath()).absolutePath());
        QFile f(TRegistry::StorePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The value line breaks off inside its quotes, with no line end.
        f.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\software\\Korvane\\HalverinLoggerUSB]\r\n"
                "\"DataBase Name\"=\"HVLLog");
        f.close();
        const QByteArray before = storeText();
        // Both the read and the write refuse the damaged store rather than overwrite it.
        QVERIFY_THROWS_EXCEPTION(ERegistryException, Info->ReturnVariable(ivDATABASENAME));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, Info->SetVariable(ivDATABASENAME, "a.mdb"));
        QCOMPARE(storeText(), before);
    }

    void readOnlyStoreIsHonoured()
    {
        Info->SetVariable(ivDATABASENAME, "a.mdb");
        const QByteArray path = QFile::encodeName(TRegistry::StorePath());
        // Read-only for everyone; the mode is set back to 0600 at the end.
        QCOMPARE(::chmod(path.constData(), 0444), 0);
        const QByteArray before = storeText();
        QVERIFY_THROWS_EXCEPTION(ERegistryException, Info->SetVariable(ivDATABASENAME, "b.mdb"));
        // A setting not stored yet cannot get its default written: the write's error reaches the caller.
        QVERIFY_THROWS_EXCEPTION(ERegistryException, Info->ReturnVariable(ivLOGFILE));
        // A value already stored still reads normally.
        QCOMPARE(shown(Info->ReturnVariable(ivDATABASENAME)), QStringLiteral("QString:a.mdb"));
        QCOMPARE(storeText(), before);
        QFileInfo info(TRegistry::StorePath());
        const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        // The failed writes left the file's mode as it was, with no write bit.
        QCOMPARE(info.permissions() & writable, QFile::Permissions());
        ::chmod(path.constData(), 0600);
    }
};

int main(int argc, char **argv)
{
    // Child modes run before any application object is made; argc 4 and 5 match "--read key index"
    // and "--write key index value".
    if (argc == 4 && QByteArray(argv[1]) == "--read")
        return childRead(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toUInt());
    if (argc == 5 && QByteArray(argv[1]) == "--write")
        return childWrite(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toUInt(),
                          QString::fromLocal8Bit(argv[4]));
    // Otherwise the tests run under a QCoreApplication.
    QCoreApplication app(argc, argv);
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings.moc"
