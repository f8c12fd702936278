/*
 * Exercises the log-import helpers against real files in temporary folders. It covers serial
 * numbers and backup names derived from a path, loading a whole log, and the three ways a read
 * file is disposed of. A backup takes two calls in order: RenameToBackupName renames the file
 * beside itself, then MoveIntoBackupFolder moves that renamed file into the folder built by
 * BackupFolderPath. That folder must already exist. Each test makes its own stick and docs
 * QTemporaryDir pair, so tests share no files.
 */
#include "core/LogImport.h"
#include "support/LogFileWriter.h"
#include <QStorageInfo>
#include <QtTest>
#include <cstring>

namespace {
// Returns a marker instead of an empty array when the file cannot be opened, so a missing file
// never compares equal to expected empty content.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// The packed name record's text up to its NUL.
QString NameText(const FileName_t &name)
{
    // Copies all 16 UTF-16 units, the record's full width, into a local array and lets fromUtf16
    // stop at the first NUL; the field is read through a copy because the record is packed.
    char16_t text[16];
    std::memcpy(text, name.FileNameStr, sizeof text);
    return QString::fromUtf16(text);
}
bool Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Succeeds only when every byte was written; an empty array writes zero bytes and still
    // succeeds, which loadsWholeFile relies on to make an empty file.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
}

class TestLogImport : public QObject {
    Q_OBJECT
private slots:
    void serialNumber_data();
    void serialNumber();
    void shortNameKeepsNothingOfEarlierName();
    void loadsWholeFile();
    void missingFileRaises();
    void backupFileName_data();
    void backupFileName();
    void backupMovesFileIntoBackupFolder();
    void existingBackupIsKept();
    void missingBackupFolderLeavesFileUnderBackupName();
    void renameNeverReplaces();
    void deletesFile();
    void backupMovesAcrossFileSystems();
    void disposal_data();
    void disposal();
};

void TestLogImport::serialNumber_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("serial");
    // The serial is up to four characters starting at index 5 of the name after the last '/'. In
    // HVLOG1234_240514.hvs that gives 1234. Shorter names give what is left, so abcdefg gives fg
    // and abcde gives nothing.
    QTest::newRow("plain name") << "xxxxx0042_......hvs" << "0042";
    QTest::newRow("linux path") << "/media/u/STICK/HALVERIN/HVLOG1234_240514.hvs" << "1234";
    // Only "/" separates folders: ":" and "\\" are characters of the name.
    QTest::newRow("colon in the name") << "/s/HALV0:0042_240514.hvs" << ":004";
    // The whole text after the last '/' is one name, so index 5 counts E, colon, backslash, H, A
    // and lands on the L of HALVERIN, giving LVER.
    QTest::newRow("backslash in the name") << "/s/E:\\HALVERIN\\HVLOG5678_240514.hvs" << "LVER";
    // U+FEFF is a character of the name, never a byte-order mark.
    QTest::newRow("leading U+FEFF in the serial") << QStringLiteral("/s/ABCDE\uFEFF123_240514.hvs")
                                                  << QStringLiteral("\uFEFF123");
    QTest::newRow("20 characters") << "/x/ABCDE9876_2405141.hvs" << "9876";
    QTest::newRow("9 characters") << "abcde0042" << "0042";
    QTest::newRow("7 characters") << "abcdefg" << "fg";
    QTest::newRow("5 characters") << "abcde" << "";
    QTest::newRow("empty") << "" << "";
}

void TestLogImport::serialNumber()
{
    QFETCH(QString, path);
    QFETCH(QString, serial);
    QCOMPARE(UnitSerialNumber(path), serial);
}

void TestLogImport::shortNameKeepsNothingOfEarlierName()
{
    FileName_t name;
    // Assign keeps at most 15 characters plus a NUL, so the long name is cut, and SerialNumber
    // still reads indexes 5 to 8.
    name.Assign(QStringLiteral("HVLOG1234_240514.hvs"));
    QCOMPARE(name.SerialNumber(), QStringLiteral("1234"));
    QCOMPARE(NameText(name), QStringLiteral("HVLOG1234_24051"));   // 15 + NUL
    // The shorter name must end at its own NUL, since any unit of the earlier name left after it
    // would show in NameText. SerialNumber gives s, the only character at index 5.
    name.Assign(QStringLiteral("ab.hvs"));
    QCOMPARE(name.SerialNumber(), QStringLiteral("s"));
    QCOMPARE(NameText(name), QStringLiteral("ab.hvs"));
}

void TestLogImport::loadsWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("HVLOG0042_240514.hvs"));
    LogFileWriter w;
    // Two full batches followed by two raw bytes that form no whole record; LoadLogFile must
    // return every byte, the fragment included.
    w.Batch().Batch().Raw("\x01\x02");
    QVERIFY(w.WriteTo(path));
    QCOMPARE(LoadLogFile(path), w.Bytes());
    // An existing empty file loads as an empty array rather than raising.
    QVERIFY(Write(path, {}));
    QCOMPARE(LoadLogFile(path), QByteArray());
}

void TestLogImport::missingFileRaises()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone.hvs"));
    // Opening a missing file must raise EFOpenError. The message is checked by prefix only, so
    // text after the quoted path is not part of the test.
    try {
        LoadLogFile(path);
        QFAIL("no exception");
    } catch (const EFOpenError &e) {
        QCOMPARE(e.ClassName(), QStringLiteral("EFOpenError"));
        QVERIFY2(e.Message().startsWith(QStringLiteral("Cannot open file \"%1\".").arg(path)), qPrintable(e.Message()));
    }
}

void TestLogImport::backupFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("backup");
    // The text after the last dot of the name, not of the whole path, is replaced by hv~, and a
    // name without a dot gets .hv~ appended. In /s/HAL.VERIN\xhvs the backslash belongs to the
    // name, so the last dot follows HAL and the result is /s/HAL.hv~.
    QTest::newRow("extension replaced") << "/s/HALVERIN/HVLOG0042_240514.hvs" << "/s/HALVERIN/HVLOG0042_240514.hv~";
    QTest::newRow("last dot of the name") << "/s/a.b.hvs" << "/s/a.b.hv~";
    QTest::newRow("no dot: appended") << "/s/HVLOG0042_240514hvs" << "/s/HVLOG0042_240514hvs.hv~";
    QTest::newRow("dot only in folder") << "/s.d/HVLOGhvs" << "/s.d/HVLOGhvs.hv~";
    QTest::newRow("backslash is a name character") << "/s/HAL.VERIN\\xhvs" << "/s/HAL.hv~";
}

void TestLogImport::backupFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, backup);
    QCOMPARE(BackupFileName(path), backup);
}

void TestLogImport::backupMovesFileIntoBackupFolder()
{
    QTemporaryDir stick, docs;
    const QString backupFolder = BackupFolderPath(docs.path());
    // The folder path ends with a slash, so the backup names below are appended to it by plain
    // concatenation.
    QCOMPARE(backupFolder, docs.path() + QStringLiteral("/HalverinLogger/__backup/"));
    // MoveIntoBackupFolder needs the folder to exist already; without it the move returns an empty
    // string, as the missing-folder test shows.
    QVERIFY(QDir().mkpath(backupFolder));
    const QString path = stick.filePath(QStringLiteral("HVLOG0042_240514.hvs"));
    QVERIFY(Write(path, "log bytes"));

    bool renamed = false;
    // The optional flag reports whether the rename happened; the returned path is the renamed
    // file, which is still on the stick.
    const QString backupPath = RenameToBackupName(path, &renamed);
    QVERIFY(renamed);
    QCOMPARE(backupPath, stick.filePath(QStringLiteral("HVLOG0042_240514.hv~")));
    // The move returns the file's new path and keeps the name the rename chose.
    QCOMPARE(MoveIntoBackupFolder(backupPath, backupFolder), backupFolder + "HVLOG0042_240514.hv~");

    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(backupPath));
    QCOMPARE(ReadAll(backupFolder + "HVLOG0042_240514.hv~"), QByteArray("log bytes"));
}

void TestLogImport::existingBackupIsKept()
{
    QTemporaryDir stick, docs;
    const QString backupFolder = BackupFolderPath(docs.path());
    QVERIFY(QDir().mkpath(backupFolder));
    QVERIFY(Write(backupFolder + "HVLOG0042_240514.hv~", "older"));

    const QString path = stick.filePath(QStringLiteral("HVLOG0042_240514.hvs"));
    // Each pass renames and moves a new file of the same name. A name already in the folder is
    // never overwritten, so the second and third files take (2) and (3) before the extension.
    for (const QByteArray &content : {QByteArray("second"), QByteArray("third")}) {
        QVERIFY(Write(path, content));
        QVERIFY(!MoveIntoBackupFolder(RenameToBackupName(path), backupFolder).isEmpty());
        // Nothing is left on the stick under the backup name after each pass, so the next rename
        // starts again from the unnumbered name.
        QVERIFY(!QFile::exists(stick.filePath(QStringLiteral("HVLOG0042_240514.hv~"))));
    }
    QCOMPARE(ReadAll(backupFolder + "HVLOG0042_240514.hv~"), QByteArray("older"));
    QCOMPARE(ReadAll(backupFolder + "HVLOG0042_240514 (2).hv~"), QByteArray("second"));
    QCOMPARE(ReadAll(backupFolder + "HVLOG0042_240514 (3).hv~"), QByteArray("third"));
}

void TestLogImport::missingBackupFolderLeavesFileUnderBackupName()
{
    QTemporaryDir stick, docs;
    const QString path = stick.filePath(QStringLiteral("HVLOG0042_240514.hvs"));
    QVERIFY(Write(path, "log bytes"));
    const QString backupPath = RenameToBackupName(path);
    // Without the folder, the move returns an empty string and the file stays on the stick under
    // its backup name. The .hvs name is gone, so the log is not read again.
    QCOMPARE(MoveIntoBackupFolder(backupPath, BackupFolderPath(docs.path())), QString());
    QCOMPARE(ReadAll(backupPath), QByteArray("log bytes"));
    QVERIFY(!QFile::exists(path));
}

void TestLogImport::renameNeverReplaces()
{
    // Backup names left on the stick by earlier failed moves: the read file takes the next free
    // numbered name, never stays as a log to be read again, and no leftover is touched.
    QTemporaryDir stick, docs;
    const QString backupFolder = BackupFolderPath(docs.path());
    QVERIFY(QDir().mkpath(backupFolder));
    const QString path = stick.filePath(QStringLiteral("HVLOG0042_240514.hvs"));
    const QString leftover = stick.filePath(QStringLiteral("HVLOG0042_240514.hv~"));
    const QString leftover2 = stick.filePath(QStringLiteral("HVLOG0042_240514 (2).hv~"));
    QVERIFY(Write(path, "new"));
    QVERIFY(Write(leftover, "leftover"));
    QVERIFY(Write(leftover2, "leftover 2"));

    bool renamed = false;
    const QString backupPath = RenameToBackupName(path, &renamed);
    QVERIFY(renamed);
    // The plain backup name and (2) are both taken on the stick, so the rename picks (3) and
    // leaves both leftovers untouched.
    QCOMPARE(backupPath, stick.filePath(QStringLiteral("HVLOG0042_240514 (3).hv~")));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(ReadAll(backupPath), QByteArray("new"));
    QCOMPARE(ReadAll(leftover), QByteArray("leftover"));
    QCOMPARE(ReadAll(leftover2), QByteArray("leftover 2"));

    // (3) is free in the backup folder, so the move keeps that numbered name.
    QCOMPARE(MoveIntoBackupFolder(backupPath, backupFolder), backupFolder + "HVLOG0042_240514 (3).hv~");
    QCOMPARE(ReadAll(backupFolder + "HVLOG0042_240514 (3).hv~"), QByteArray("new"));
    QCOMPARE(ReadAll(leftover), QByteArray("leftover"));
}

void TestLogImport::deletesFile()
{
    QTemporaryDir stick;
    const QString path = stick.filePath(QStringLiteral("HVLOG0042_240514.hvs"));
    QVERIFY(Write(path, "x"));
    // Deleting returns true once; a second call on the now missing file returns false.
    QVERIFY(DeleteLogFile(path));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!DeleteLogFile(path));
}

// The stick and the documents folder are two file systems: the move is a copy, then the
// original's removal; an older backup of that name is kept.
void TestLogImport::backupMovesAcrossFileSystems()
{
    QTemporaryDir docs;
    // The stick folder goes under /dev/shm. The test is skipped when that folder cannot be made or
    // lies on the same device as docs, because then no cross-device move takes place.
    QTemporaryDir stick(QStringLiteral("/dev/shm/hvstick-XXXXXX"));
    if (!stick.isValid() || QStorageInfo(stick.path()).device() == QStorageInfo(docs.path()).device())
        QSKIP("no second file system for the temporary files here");
    const QString backupFolder = BackupFolderPath(docs.path());
    QVERIFY(QDir().mkpath(backupFolder));
    QVERIFY(Write(backupFolder + "HVLOG0042_240514.hv~", "older"));
    const QString path = stick.filePath(QStringLiteral("HVLOG0042_240514.hvs"));
    QVERIFY(Write(path, "log bytes"));

    // The older backup holds the plain name, so the copied file becomes (2) and the older content
    // is kept.
    QCOMPARE(MoveIntoBackupFolder(RenameToBackupName(path), backupFolder), backupFolder + "HVLOG0042_240514 (2).hv~");
    // The stick must be empty afterwards, hidden files included, so the removal after the copy is
    // checked.
    QCOMPARE(QDir(stick.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(ReadAll(backupFolder + "HVLOG0042_240514.hv~"), QByteArray("older"));
    QCOMPARE(ReadAll(backupFolder + "HVLOG0042_240514 (2).hv~"), QByteArray("log bytes"));
    QCOMPARE(QDir(backupFolder).entryList(QDir::Files | QDir::Hidden).size(), 2);   // no temporary left
}

void TestLogImport::disposal_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<QStringList>("onStick");
    QTest::addColumn<QStringList>("backedUp");
    // Each row lists the files expected on the stick and in the backup folder after disposal. Keep
    // leaves the log in place, Backup leaves only the .hv~ name in the folder, and Delete leaves
    // neither.
    QTest::newRow("keep") << int(ReadFileDisposal::Keep) << QStringList{"HVLOG0042_240514.hvs"} << QStringList();
    QTest::newRow("backup") << int(ReadFileDisposal::Backup) << QStringList() << QStringList{"HVLOG0042_240514.hv~"};
    QTest::newRow("delete") << int(ReadFileDisposal::Delete) << QStringList() << QStringList();
}

void TestLogImport::disposal()
{
    QFETCH(int, how);
    QFETCH(QStringList, onStick);
    QFETCH(QStringList, backedUp);
    QTemporaryDir stick, docs;
    const QString backupFolder = BackupFolderPath(docs.path());
    QVERIFY(QDir().mkpath(backupFolder));
    const QString path = stick.filePath(QStringLiteral("HVLOG0042_240514.hvs"));
    QVERIFY(Write(path, "log bytes"));
    // The disposal travels through the data table as an int and is cast back to ReadFileDisposal
    // here.
    DisposeOfReadFile(path, ReadFileDisposal(how), backupFolder);
    QCOMPARE(QDir(stick.path()).entryList(QDir::Files), onStick);
    QCOMPARE(QDir(backupFolder).entryList(QDir::Files), backedUp);
}

QTEST_GUILESS_MAIN(TestLogImport)
#include "tst_logimport.moc"
