/*
 * Tests the path helpers that let Windows-style path text work on this platform. ToNative turns
 * backslashes into slashes, while ExtractFilePath, ExtractFileName and ChangeFileExt split only at
 * "/". Shell::GetPersonalFolder is expected to name the Documents folder under HOME.
 */
#include "platform/Shell.h"
#include "platform/WinPath.h"

#include <QtTest>

class TestWinPath : public QObject {
    Q_OBJECT
private slots:
    void windowsFolderNamesBecomeNativePaths_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("native");
        QTest::newRow("program folder") << "\\HalverinLogger\\" << "/HalverinLogger/";
        QTest::newRow("backup folder") << "\\HalverinLogger\\__backup\\" << "/HalverinLogger/__backup/";
        // The source "\\\\" is two backslashes, left by joining a folder with a name that starts
        // with one; they collapse into a single slash.
        QTest::newRow("joined with a doubled separator") << "/home/u/Documents\\\\HalverinLogger\\HALVERIN"
                                                         << "/home/u/Documents/HalverinLogger/HALVERIN";
        // Spaces and letter case pass through untouched; only the separators change.
        QTest::newRow("names kept exactly") << "a b\\Log File.hvs" << "a b/Log File.hvs";
        QTest::newRow("already native") << "/x/y" << "/x/y";
    }
    void windowsFolderNamesBecomeNativePaths()
    {
        QFETCH(QString, windows);
        QFETCH(QString, native);
        QCOMPARE(WinPath::ToNative(windows), native);
    }

    void fileNameParts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("backup");
        QTest::newRow("log file") << "/m/HALVERIN/A1231234.hvs" << "/m/HALVERIN/" << "A1231234.hvs"
                                  << "/m/HALVERIN/A1231234.hv~";
        // On this platform "\\" and ":" are characters of a name, never separators.
        QTest::newRow("backslash and colon are name characters")
            << "/m/E:\\HALVERIN\\x.hvs" << "/m/" << "E:\\HALVERIN\\x.hvs" << "/m/E:\\HALVERIN\\x.hv~";
        QTest::newRow("colon in a log name") << "HALV0:0042_240514.hvs" << "" << "HALV0:0042_240514.hvs"
                                             << "HALV0:0042_240514.hv~";
        // Since a backslash is not a separator, the last dot makes ".b\c" the extension, so the
        // backup name replaces all of it: "/m/a.hv~".
        QTest::newRow("dot before a backslash") << "/m/a.b\\c" << "/m/" << "a.b\\c" << "/m/a.hv~";
        // The dot in the folder "a.b" is not an extension, so ".hv~" is appended to "file".
        QTest::newRow("no extension") << "/a.b/file" << "/a.b/" << "file" << "/a.b/file.hv~";
        QTest::newRow("bare name") << "file.txt" << "" << "file.txt" << "file.hv~";
    }
    void fileNameParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, dir);
        QFETCH(QString, name);
        QFETCH(QString, backup);
        QCOMPARE(WinPath::ExtractFilePath(path), dir);
        QCOMPARE(WinPath::ExtractFileName(path), name);
        QCOMPARE(WinPath::ChangeFileExt(path, ".hv~"), backup);
    }

    void documentsFolderIsTheXdgOne()
    {
        QString path;
        QVERIFY(Shell::GetPersonalFolder(path));
        // Expected to be the HOME variable followed by "/Documents".
        QCOMPARE(path, qEnvironmentVariable("HOME") + "/Documents");
    }
};

QTEST_GUILESS_MAIN(TestWinPath)
#include "tst_winpath.moc"
