/*
 * Tests TRegistry, a key and value store kept in one file in the text format of a Windows registry
 * editor export. The tests check that values of each type round-trip in that format and that names
 * and keys match without regard to case. They also check that a damaged file is reported with its
 * file and line and never overwritten, and that several processes can write at once. init()
 * deletes the store file before every test. readStore and writeStore read and replace the file's
 * bytes directly, behind TRegistry's back. Run with "--child-write", the binary becomes a writer
 * child for the tests with concurrent processes.
 */
#include "platform/Exception.h"
#include "platform/RegFile.h"
#include "platform/Registry.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The leading backslash makes the path absolute from the root; CurrentPath reports it without that
// backslash.
const QString kKey = QStringLiteral("\\software\\Korvane\\HalverinLoggerUSB");

// Gives empty bytes when the file is missing or cannot be opened.
QByteArray readStore()
{
    QFile f(TRegistry::StorePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folder first, as it may not exist yet, then truncates and writes the bytes
// given.
void writeStore(const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(TRegistry::StorePath()).absolutePath());
    QFile f(TRegistry::StorePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Child process: writes <count> values named <prefix><n> into the key.
int childWrite(const QString &prefix, int count)
{
    // Exits 2 if the key cannot be opened or created. The parent reads the written values from the
    // file only after this process has exited.
    TRegistry reg;
    if (!reg.OpenKey(kKey, true))
        return 2;
    for (int i = 0; i < count; ++i)
        reg.WriteInteger(prefix + QString::number(i), i);
    return 0;
}

}  // namespace

class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    // Removes only the store file; tests that make temporary or ".damaged" files remove those
    // themselves.
    void init() { QFile::remove(TRegistry::StorePath()); }

    void valuesRoundTripAndFileIsRegExportFormat()
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, true));
        QCOMPARE(reg.CurrentPath(), QStringLiteral("software\\Korvane\\HalverinLoggerUSB"));
        reg.WriteString("DataBase Path", "c:\\program files\\Korvane \"q\"");
        reg.WriteBool("Backup On Read", true);
        // -2 is stored as its 32-bit two's complement, fffffffe.
        reg.WriteInteger("Count", -2);
        // The float is stored as the 8 bytes of a double, low byte first: 2.5 is
        // 0x4004000000000000, giving 00,...,04,40.
        reg.WriteFloat("Ratio", 2.5);
        reg.WriteBinaryData("Blob", QByteArray::fromHex("00017fff"));

        const QString text = QString::fromUtf8(readStore());
        QVERIFY(text.startsWith("Windows Registry Editor Version 5.00\r\n\r\n"));
        QVERIFY(text.contains("[HKEY_CURRENT_USER\\software\\Korvane\\HalverinLoggerUSB]\r\n"));
        QVERIFY(text.contains("\"DataBase Path\"=\"c:\\\\program files\\\\Korvane \\\"q\\\"\"\r\n"));
        QVERIFY(text.contains("\"Backup On Read\"=dword:00000001\r\n"));
        QVERIFY(text.contains("\"Count\"=dword:fffffffe\r\n"));
        QVERIFY(text.contains("\"Ratio\"=hex:00,00,00,00,00,00,04,40\r\n"));
        QVERIFY(text.contains("\"Blob\"=hex:00,01,7f,ff\r\n"));

        TRegistry other;
        // A second TRegistry opens the key under other letter case and reads each value by a
        // lower- or upper-case spelling.
        QVERIFY(other.OpenKey("\\SOFTWARE\\korvane\\halverinloggerusb", false));
        QCOMPARE(other.ReadString("database path"), QStringLiteral("c:\\program files\\Korvane \"q\""));
        QCOMPARE(other.ReadBool("BACKUP ON READ"), true);
        QCOMPARE(other.ReadInteger("count"), -2);
        QCOMPARE(other.ReadFloat("ratio"), 2.5);
        QCOMPARE(other.ReadBinaryData("blob"), QByteArray::fromHex("00017fff"));
        QCOMPARE(other.GetDataType("Count"), RegDataType::rdInteger);
        QCOMPARE(other.GetDataType("Blob"), RegDataType::rdBinary);
        QCOMPARE(other.GetDataType("DataBase Path"), RegDataType::rdString);
        QCOMPARE(other.GetDataType("Nothing"), RegDataType::rdUnknown);

        // Overwriting under another spelling keeps the stored name.
        other.WriteString("DATABASE PATH", "d");
        // Writing under another spelling replaces the value in place: the list keeps "DataBase
        // Path" first, as stored, and still holds 5 names.
        QCOMPARE(other.GetValueNames().first(), QStringLiteral("DataBase Path"));
        QCOMPARE(other.GetValueNames().size(), 5);
    }

    void textWithLineBreaksSurvives()
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, true));
        // A CR LF inside a string, together with quotes, a backslash and non-ASCII letters, must
        // come back exactly, and the value written after it must stay separate.
        const QString text = QStringLiteral("line one\r\nline \"two\"\\ ünï");
        reg.WriteString("Note", text);
        reg.WriteString("After", "x");
        QCOMPARE(reg.ReadString("Note"), text);
        QCOMPARE(reg.ReadString("After"), QStringLiteral("x"));
        QCOMPARE(reg.GetDataType("Note"), RegDataType::rdString);
    }

    // A file of many values: each is found by any spelling of its name, a name given twice keeps
    // its last value, and changes land on the value of that name wherever it stands.
    void manyValuesAreFoundByAnySpelling()
    {
        // 20000 values in the key and 20000 other keys make a large file; the test checks that
        // look-ups stay right at that size.
        const int count = 20000;
        QByteArray text = "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_CURRENT_USER\\software\\Korvane\\HalverinLoggerUSB]\r\n";
        for (int i = 0; i < count; ++i)
            text += "\"Value " + QByteArray::number(i) + "\"=dword:" + QByteArray::number(i, 16).rightJustified(8, '0')
                    + "\r\n";
        // The same name again in other case, after all the others: its string replaces the dword.
        // The count stays 20000, and the name keeps position 7 but takes the spelling "VALUE 7".
        text += "\"VALUE 7\"=\"again\"\r\n";
        for (int i = 0; i < count; ++i)
            text += "[HKEY_CURRENT_USER\\software\\Key " + QByteArray::number(i) + "]\r\n\"A\"=\"b\"\r\n";
        writeStore(text);

        TRegistry reg;
        QVERIFY(reg.OpenKey("\\SOFTWARE\\KORVANE\\HALVERINLOGGERUSB", false));
        QCOMPARE(reg.GetValueNames().size(), count);
        QCOMPARE(reg.ReadInteger("value 19999"), 19999);
        QCOMPARE(reg.ReadInteger("VALUE 0"), 0);
        QCOMPARE(reg.ReadString("value 7"), QStringLiteral("again"));
        QCOMPARE(reg.GetValueNames().at(7), QStringLiteral("VALUE 7"));
        // Deleting "VALUE 3" moves each later name down one place, so "Value 10000" now stands at
        // index 9999 and still reads -1.
        reg.WriteInteger("value 10000", -1);
        QVERIFY(reg.DeleteValue("VALUE 3"));
        QVERIFY(!reg.ValueExists("Value 3"));
        QCOMPARE(reg.ReadInteger("Value 10000"), -1);
        QCOMPARE(reg.GetValueNames().at(9999), QStringLiteral("Value 10000"));
        QCOMPARE(reg.ReadInteger("Value 19999"), 19999);   // found after a value before it left
        QVERIFY(reg.KeyExists("\\software\\key 19999"));
        // Deleting one key leaves keys with similar names, such as "Key 19999", in place.
        QVERIFY(reg.DeleteKey("\\SOFTWARE\\KEY 5"));
        QVERIFY(!reg.KeyExists("\\software\\Key 5"));
        QVERIFY(reg.KeyExists("\\software\\Key 19999"));
    }

    // The look-up by name folds a name as QString::compare does without regard to case, so a name
    // is found exactly when compare finds the two equal: every character of the basic plane
    // against its upper, lower and folded forms, and letters beyond it.
    void lookUpFindsWhatCompareFindsEqual()
    {
        // foldedName is what names are matched by. Each character in the Basic Multilingual Plane,
        // surrogates skipped, is tried against its upper, lower and case-folded forms and against
        // the next code point. foldedName must call two names equal exactly when QString::compare
        // without case does.
        const auto agree = [](const QString &a, const QString &b) {
            const bool equal = a.compare(b, Qt::CaseInsensitive) == 0;
            return equal == (RegFile::foldedName(a) == RegFile::foldedName(b));
        };
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const QString one = QChar(char16_t(c));
            const QString next = QChar(char16_t(c + 1));
            for (const QString &other : {one.toUpper(), one.toLower(), one.toCaseFolded(), next})
                if (!agree(one, other))
                    QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
        }
        // U+10400 and U+10428 are an upper- and lower-case pair outside the Basic Multilingual
        // Plane, so folding has to work on surrogate pairs.
        const QString deseret = QString::fromUcs4(U"\U00010400"), deseretSmall = QString::fromUcs4(U"\U00010428");
        QVERIFY(agree(deseret, deseretSmall));
        // For "Straße" against "STRASSE", and for U+0130 against "i", whatever compare decides,
        // foldedName must decide the same.
        QVERIFY(agree(QStringLiteral("Stra\u00dfe"), QStringLiteral("STRASSE")));
        QVERIFY(agree(QStringLiteral("\u0130"), QStringLiteral("i")));
        // A lone high surrogate must match, or not match, the full pair it begins exactly as
        // compare says.
        QVERIFY(agree(QString(QChar(0xD801)), deseret));
    }

    void wrongTypeOrMissingValueRaises_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("read");  // 0 string, 1 integer, 2 bool, 3 float, 4 binary
        QTest::newRow("string read as integer") << "S" << 1;
        QTest::newRow("string read as bool") << "S" << 2;
        QTest::newRow("dword read as string") << "D" << 0;
        QTest::newRow("dword read as float") << "D" << 3;
        // Four bytes of binary data are still not a float, so ReadFloat throws.
        QTest::newRow("binary of 4 bytes read as float") << "B" << 3;
        QTest::newRow("binary read as integer") << "B" << 1;
        QTest::newRow("missing string") << "Nope" << 0;
        QTest::newRow("missing integer") << "Nope" << 1;
        QTest::newRow("missing binary") << "Nope" << 4;
    }
    // Every read of the wrong type, or of a missing name, throws ERegistryException with the name
    // in single quotes in its message; no read falls back to a default.
    void wrongTypeOrMissingValueRaises()
    {
        QFETCH(QString, name);
        QFETCH(int, read);
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, true));
        reg.WriteString("S", "1");
        reg.WriteInteger("D", 1);
        reg.WriteBinaryData("B", "abcd");
        try {
            switch (read) {
            case 0: reg.ReadString(name); break;
            case 1: reg.ReadInteger(name); break;
            case 2: reg.ReadBool(name); break;
            case 3: reg.ReadFloat(name); break;
            default: reg.ReadBinaryData(name); break;
            }
            QFAIL("no exception");
        } catch (const ERegistryException &e) {
            QVERIFY2(e.Message().contains("'" + name + "'"), qPrintable(e.Message()));
            QCOMPARE(e.ClassName(), QStringLiteral("ERegistryException"));
        }
    }

    // Reads see the file as it is now: a change written straight to the file, or made by another
    // TRegistry, shows in reg without reopening the key.
    void readsSeeOutsideChangesAtOnce()
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, true));
        reg.WriteBool("Delete On Read", true);
        QVERIFY(reg.ReadBool("Delete On Read"));
        writeStore("Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_CURRENT_USER\\software\\Korvane\\HalverinLoggerUSB]\r\n"
                   "\"Delete On Read\"=dword:00000000\r\n");
        QVERIFY(!reg.ReadBool("Delete On Read"));
        TRegistry byHand;
        QVERIFY(byHand.OpenKey(kKey, false));
        QVERIFY(byHand.DeleteValue("delete on read"));
        QVERIFY(!reg.ValueExists("Delete On Read"));
    }

    // A file is not parsed again while it holds the same bytes; one changed by hand in place, to the
    // same size within the same second, is read anew.
    void changeByHandOfTheSameSizeIsSeen()
    {
        const QByteArray head = "Windows Registry Editor Version 5.00\r\n\r\n"
                                "[HKEY_CURRENT_USER\\software\\Korvane\\HalverinLoggerUSB]\r\n";
        TRegistry reg;
        // Each write keeps the file the same size. The flag returning to "0" after "7" checks that
        // an earlier parse is not reused for changed bytes.
        for (const char *flag : {"1", "0", "7", "0"}) {
            writeStore(head + "\"Delete On Read\"=dword:0000000" + flag + "\r\n");
            QVERIFY(reg.OpenKey(kKey, false));
            QCOMPARE(reg.ReadInteger("Delete On Read"), QByteArray(flag).toInt());
        }
    }

    void regeditExportIsReadAndKeptWhole()
    {
        // UTF-16 with BOM, continued hex lines, a type we do not interpret, a default value.
        const QString text = QStringLiteral(
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "; exported by hand\r\n"
            "[HKEY_CURRENT_USER\\Software\\Korvane\\HalverinLoggerUSB]\r\n"
            "@=\"default\"\r\n"
            "\"Long\"=hex:01,02,03,\\\r\n  04,05\r\n"
            "\"Expand\"=hex(2):25,00,41,00,00,00\r\n"
            "\"Flag\"=dword:00000005\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
            "\"Keep\"=\"me\"\r\n");
        // The FF FE byte-order mark is followed by the QString's UTF-16 code units copied as raw
        // bytes.
        QByteArray bytes("\xFF\xFE");
        bytes += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        writeStore(bytes);

        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, false));
        QCOMPARE(reg.CurrentPath(), QStringLiteral("Software\\Korvane\\HalverinLoggerUSB"));
        // A hex list continued onto the next line by a trailing backslash reads as one 5-byte
        // value.
        QCOMPARE(reg.ReadBinaryData("Long"), QByteArray::fromHex("0102030405"));
        QVERIFY(reg.ReadBool("Flag"));
        // The empty name reads the default value, which the file writes as @.
        QCOMPARE(reg.ReadString(""), QStringLiteral("default"));
        // hex(2) is a type the store does not interpret, so it reports rdUnknown, but it keeps the
        // bytes.
        QCOMPARE(reg.GetDataType("Expand"), RegDataType::rdUnknown);
        // A write rewrites the file; the checks after it show that uninterpreted values, the
        // default value and other keys all survive the rewrite.
        reg.WriteString("New", "v");

        // The rewritten file is read back as UTF-8, so a UTF-16 input comes out in UTF-8 after a
        // write.
        const QString after = QString::fromUtf8(readStore());
        QVERIFY(after.contains("\"Expand\"=hex(2):25,00,41,00,00,00\r\n"));
        QVERIFY(after.contains("@=\"default\"\r\n"));
        QVERIFY(after.contains("[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Keep\"=\"me\""));
        QVERIFY(after.contains("\"New\"=\"v\""));
    }

    void damagedStoreIsReportedAndNeverOverwritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        const QByteArray head = "Windows Registry Editor Version 5.00\r\n\r\n"
                                "[HKEY_CURRENT_USER\\software\\Korvane\\HalverinLoggerUSB]\r\n";
        const auto utf16 = [](const QString &text) {
            return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        const QString head16 = QString::fromUtf8(head);
        QTest::newRow("empty file") << QByteArray() << 1;
        QTest::newRow("no header") << QByteArray("[HKEY_CURRENT_USER\\software]\r\n\"A\"=\"b\"\r\n") << 1;
        QTest::newRow("cut inside a text") << head + "\"A\"=\"abc" << 4;
        QTest::newRow("cut inside a name") << head + "\"Dele" << 4;
        QTest::newRow("cut inside a dword") << head + "\"A\"=dword:0000" << 4;
        QTest::newRow("cut inside a byte") << head + "\"A\"=hex:00,0" << 4;
        QTest::newRow("cut after a continued line") << head + "\"A\"=hex:00,01,\\" << 4;
        QTest::newRow("cut inside a key line") << head + "\"A\"=\"b\"\r\n[HKEY_CURRENT_USER\\soft" << 5;
        QTest::newRow("cut inside a character") << head + "\"A\"=\"caf\xc3" << 4;
        QTest::newRow("garbage") << head + "\x01\x02 nonsense\r\n" << 4;
        // "\d" is not an escape allowed inside a quoted string.
        QTest::newRow("bad escape") << head + "\"A\"=\"c:\\dir\"\r\n" << 4;
        QTest::newRow("not utf-8") << head + "\"A\"=\"\xff\xfe\xfd\"\r\n" << 4;
        QTest::newRow("binary file") << QByteArray("\x7f" "ELF\x02\x01\x01\x00\x00\x00\r\nmore", 16) << 1;
        QTest::newRow("binary after sound lines")
            << head + "\"A\"=\"b\"\r\n" + QByteArray("\"B\"=\"\x00\x01\"\r\n", 10) << 5;
        QTest::newRow("utf-16 lone surrogate") << utf16(head16 + "\"A\"=\"" + QChar(0xDC00) + "\"\r\n") << 4;
        QTest::newRow("utf-16 cut to an odd length") << utf16(head16 + "\"A\"=\"b\"").chopped(1) << 4;
    }
    // CheckStore must report the file in native separators, the row's line and a reason. Every
    // open, read, write and delete must then throw with the file and "line N:", and the bytes on
    // disk must be unchanged at the end.
    void damagedStoreIsReportedAndNeverOverwritten()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        writeStore(bytes);
        const QString file = QDir::toNativeSeparators(TRegistry::StorePath());
        const std::optional<RegistryDamage> damage = TRegistry::CheckStore();
        QVERIFY(damage);
        QCOMPARE(damage->file, file);
        QCOMPARE(damage->line, line);
        QVERIFY(!damage->reason.isEmpty());
        TRegistry reg;
        auto expectDamaged = [&](const std::function<void()> &op) {
            try {
                op();
                QFAIL("no exception");
            } catch (const ERegistryException &e) {
                QVERIFY2(e.Message().contains(file), qPrintable(e.Message()));
                QVERIFY2(e.Message().contains(QStringLiteral("line %1:").arg(line)), qPrintable(e.Message()));
            }
        };
        expectDamaged([&] { reg.OpenKey(kKey, true); });
        expectDamaged([&] { reg.OpenKey(kKey, false); });
        QVERIFY(reg.OpenKey("\\", false));  // the root needs no file to open
        expectDamaged([&] { reg.WriteString("A", "b"); });
        expectDamaged([&] { reg.ReadString("A"); });
        expectDamaged([&] { reg.DeleteValue("A"); });
        // Identical bytes show that no failed operation rewrote or repaired the file.
        QCOMPARE(readStore(), bytes);
    }

    // A comment never continues, also when it ends in "\\" as a Windows folder does; a value's
    // continued hex list still runs over its lines.
    void commentsEndWithTheirLine_data()
    {
        // Every row is followed by "Log Errors"; if a comment ran on into the next line, that
        // value would be lost.
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("folder in a comment") << QByteArray("; old path was C:\\Data\\\r\n");
        QTest::newRow("comment of one backslash") << QByteArray(";\\\r\n");
        QTest::newRow("two comments ending in backslash") << QByteArray("; a\\\r\n; b\\\r\n");
        QTest::newRow("newline without return") << QByteArray("; old path was C:\\Data\\\n");
        // The hex list still joins "02" from its next line, while the comment after it, which ends
        // in a backslash, does not take in the value below.
        QTest::newRow("after a continued hex list") << QByteArray("\"Bin\"=hex:01,\\\r\n  02\r\n; C:\\Data\\\r\n");
    }
    void commentsEndWithTheirLine()
    {
        QFETCH(QByteArray, lines);
        writeStore("Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_CURRENT_USER\\software\\Korvane\\HalverinLoggerUSB]\r\n" +
                   lines + "\"Log Errors\"=dword:00000001\r\n");
        QVERIFY(!TRegistry::CheckStore());
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, false));
        QVERIFY(reg.ValueExists("Log Errors"));
        QCOMPARE(reg.ReadInteger("Log Errors"), 1);
        if (lines.startsWith("\"Bin\""))
            QCOMPARE(reg.ReadBinaryData("Bin"), QByteArray::fromHex("0102"));
    }

    // A missing file is not damage, and neither is a file TRegistry has just written.
    void soundOrMissingStoreChecksClean()
    {
        QVERIFY(!TRegistry::CheckStore());
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, true));
        reg.WriteString("A", "b");
        QVERIFY(!TRegistry::CheckStore());
    }

    // MoveStoreAside renames the store to the first free name among ".damaged", ".2.damaged" and
    // so on, and returns that path. DamagedStorePath gives the name the next move would use.
    void damagedStoreMovedAsideIsKeptUnderAFreeName()
    {
        const QString store = TRegistry::StorePath();
        QFile::remove(store + ".damaged");
        QFile::remove(store + ".2.damaged");
        writeStore("first");
        QCOMPARE(TRegistry::MoveStoreAside(), store + ".damaged");
        writeStore("second");
        // With ".damaged" already taken, the next free name is ".2.damaged".
        QCOMPARE(TRegistry::DamagedStorePath(), store + ".2.damaged");
        QCOMPARE(TRegistry::MoveStoreAside(), store + ".2.damaged");
        QVERIFY(!QFile::exists(store));
        QFile first(store + ".damaged"), second(store + ".2.damaged");
        QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), QByteArray("first"));
        QCOMPARE(second.readAll(), QByteArray("second"));
        // Nothing left to move: the error names the file.
        QVERIFY_THROWS_EXCEPTION(ERegistryException, TRegistry::MoveStoreAside());
    }

    // With the store at mode 0400, writes and deletes throw with "read-only", and opening a key
    // that would have to be created fails, while reads still work.
    void readOnlyStoreRaisesOnWriteAndIsNotReplaced()
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, true));
        reg.WriteString("Supervisor Password", "tavur");
        const QByteArray path = QFile::encodeName(TRegistry::StorePath());
        // 0400 leaves the owner read permission only.
        QCOMPARE(::chmod(path.constData(), 0400), 0);
        struct stat before {};
        QCOMPARE(::stat(path.constData(), &before), 0);
        const QByteArray bytes = readStore();

        try {
            reg.WriteString("Supervisor Password", "other");
            QFAIL("no exception");
        } catch (const ERegistryException &e) {
            QVERIFY2(e.Message().contains("read-only"), qPrintable(e.Message()));
        }
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.DeleteValue("Supervisor Password"));
        QVERIFY(!reg.OpenKey("\\software\\New", true));  // a key that cannot be made fails the open
        QVERIFY(reg.OpenKey(kKey, false));
        QCOMPARE(reg.ReadString("Supervisor Password"), QStringLiteral("tavur"));

        struct stat after {};
        QCOMPARE(::stat(path.constData(), &after), 0);
        // An unchanged inode, mode and content show the file was neither replaced through a new
        // file nor given back its write permission.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(int(after.st_mode & 0777), 0400);
        QCOMPARE(readStore(), bytes);
        ::chmod(path.constData(), 0600);
    }

    void leftoverTempFilesAreRemoved_data()
    {
        QTest::addColumn<bool>("byWrite");
        QTest::newRow("by the start-up check") << false;
        QTest::newRow("by the next write") << true;
    }
    // Files named like the store plus ".tmp" and digits are removed either by CheckStore or by the
    // next write. "notes.tmp1", whose name does not begin with the store's name, stays.
    void leftoverTempFilesAreRemoved()
    {
        QFETCH(bool, byWrite);
        const QString store = TRegistry::StorePath();
        writeStore("Windows Registry Editor Version 5.00\r\n");
        const QStringList leftovers = {store + ".tmp4242", store + ".tmp1"};
        for (const QString &name : leftovers) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\"Supervisor Password\"=\"secret\"");  // cut where the process was killed
        }
        const QString unrelated = QFileInfo(store).absolutePath() + "/notes.tmp1";
        QFile f(unrelated);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        if (byWrite) {
            TRegistry reg;
            QVERIFY(reg.OpenKey(kKey, true));
            reg.WriteString("A", "b");
        } else {
            QVERIFY(!TRegistry::CheckStore());
        }
        for (const QString &name : leftovers)
            QVERIFY2(!QFile::exists(name), qPrintable(name));
        QVERIFY(QFile::exists(unrelated));
        QFile::remove(unrelated);
    }

    // The check removes temporary files only under the lock, so a live writer's file is never taken.
    void checkingWhileAnotherProcessWritesLosesNothing()
    {
        // CheckStore runs in a loop while a child writes 60 values. Every check must find no
        // damage, and all 60 values must be there at the end.
        const int count = 60;
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {"--child-write", "W", QString::number(count)});
        QVERIFY(writer.waitForStarted());
        while (writer.state() != QProcess::NotRunning) {
            QVERIFY(!TRegistry::CheckStore());
            // Waits about a millisecond between checks while processing events, so QProcess can
            // update the child's state.
            QTest::qWait(1);
        }
        QCOMPARE(writer.exitCode(), 0);
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, false));
        QCOMPARE(reg.GetValueNames().size(), count);
    }

    void keysOpenRelativeCreateAndDelete()
    {
        TRegistry reg;
        // Before anything is written the key does not exist, so opening it without create fails.
        QVERIFY(!reg.OpenKey(kKey, false));
        QVERIFY(!reg.KeyExists(kKey));
        QVERIFY(reg.OpenKey("\\software", true));
        // A path without a leading backslash is taken relative to the open key, giving
        // software\Korvane\Sub.
        QVERIFY(reg.OpenKey("Korvane\\Sub", true));  // relative to the open key
        QCOMPARE(reg.CurrentPath(), QStringLiteral("software\\Korvane\\Sub"));
        reg.WriteString("A", "b");
        QVERIFY(reg.KeyExists("\\SOFTWARE\\KORVANE"));
        // Deleting a key also removes the keys below it, while its parent stays.
        QVERIFY(reg.DeleteKey("\\software\\korvane"));
        QVERIFY(!reg.KeyExists("\\software\\Korvane\\Sub"));
        QVERIFY(reg.KeyExists("\\software"));
        reg.CloseKey();
        // After CloseKey there is no open key, so a write throws.
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.WriteString("A", "b"));
    }

    void storeIsPrivateToItsOwner()
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, true));
        reg.WriteString("Supervisor Password", "tavur");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(TRegistry::StorePath()).constData(), &st), 0);
        // 0600 means only the owner can read or write the store.
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    void storeFollowsXdgConfigHome()
    {
        // StorePath is built from XDG_CONFIG_HOME, so every test's store lies inside the folder
        // that variable names.
        QCOMPARE(TRegistry::StorePath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + "/HalverinLogger/registry.reg");
    }

    // Two children write 40 different names each at the same time. All 80 must be present with
    // their values, so neither process's write loses the other's.
    void twoProcessesWritingAtOnceBothKeepTheirValues()
    {
        const int count = 40;
        QProcess a, b;
        const QString self = QCoreApplication::applicationFilePath();
        a.start(self, {"--child-write", "A", QString::number(count)});
        b.start(self, {"--child-write", "B", QString::number(count)});
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, false));
        QCOMPARE(reg.GetValueNames().size(), 2 * count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(reg.ReadInteger("A" + QString::number(i)), i);
            QCOMPARE(reg.ReadInteger("B" + QString::number(i)), i);
        }
    }
};

int main(int argc, char **argv)
{
    // With "--child-write prefix count", runs childWrite and returns its exit code before any
    // QCoreApplication is made; otherwise runs the tests.
    if (argc == 4 && QByteArray(argv[1]) == "--child-write")
        return childWrite(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    QCoreApplication app(argc, argv);
    TestRegistry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registry.moc"
