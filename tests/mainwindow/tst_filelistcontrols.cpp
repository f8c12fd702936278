/*
 * Checks the three linked file-browsing controls on their own. It covers how a file name is tested
 * against a mask, and how the drive box, folder list and file list follow one another once they
 * are wired both ways. It also checks that a folder that does not exist is refused and the current
 * one is kept.
 */
#include "mainwindow/FileListControls.h"
#include "platform/Exception.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFileListControls : public QObject {
    Q_OBJECT
    static void touch(const QString &path) { QFile f(path); QVERIFY(f.open(QIODevice::WriteOnly)); }

private slots:
    void maskMatches_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("match");
        // The mask matches on trailing text and ignores case. So "HVS" matches, and no dot is
        // needed before the suffix.
        QTest::newRow("log file") << "HV00042_231201.hvs" << "*hvs;" << true;
        QTest::newRow("upper case") << "HV00042_231201.HVS" << "*hvs;" << true;
        QTest::newRow("no dot before suffix") << "HV0004231201hvs" << "*hvs;" << true;
        // A name whose end is not the suffix is left out, even when the suffix appears earlier in
        // the name.
        QTest::newRow("backup name") << "HV00042_231201.hv~" << "*hvs;" << false;
        QTest::newRow("suffix inside") << "a.hvs.txt" << "*hvs;" << false;
        // "*.*" also matches a name that has no dot at all.
        QTest::newRow("all files") << "readme" << "*.*" << true;
    }
    void maskMatches()
    {
        QFETCH(QString, name);
        QFETCH(QString, mask);
        QFETCH(bool, match);
        QCOMPARE(TCheckFileListBoxEx::MatchesMask(name, mask), match);
    }

    void chainFollowsFolderAndDrive()
    {
        QTemporaryDir stick;
        QVERIFY(QDir(stick.path()).mkdir("HALVERIN"));
        touch(stick.filePath("HALVERIN/b0001x0042_1.hvs"));
        touch(stick.filePath("HALVERIN/a0001x0007_1.hvs"));
        touch(stick.filePath("HALVERIN/old.hv~"));

        TDriveComboBoxEx drive;
        TDirectoryListBoxEx dirs;
        TCheckFileListBoxEx files;
        // The links run both ways: the drive box drives the folder list, and the folder list
        // updates the drive box and feeds the file list.
        drive.SetDirList(&dirs);
        dirs.SetDriveCombo(&drive);
        dirs.SetFileList(&files);
        // Replaces the real volumes with two entries. The temporary folder maps to E rather than
        // C, even though "/" holds it too.
        drive.SetDriveSource([&] { return QList<DriveEntry>{{'C', "/"}, {'E', stick.path()}}; });
        files.SetMask("*hvs;");

        drive.SetDrive('E');
        QCOMPARE(dirs.Directory(), QDir::cleanPath(stick.path()));
        dirs.SetDirectory(stick.filePath("HALVERIN"));
        QCOMPARE(drive.Drive(), QChar('E'));
        QCOMPARE(files.count(), 2);
        // Two of the three files pass the mask, and they are listed in name order, so the file
        // created second comes first.
        QCOMPARE(files.item(0)->text(), QString("a0001x0007_1.hvs"));

        files.SetChecked(1, true);
        QCOMPARE(files.CheckedCount(), 1);
        files.setCurrentRow(1);
        // FileName follows the current row, not the ticks, and returns the full path.
        QCOMPARE(files.FileName(), stick.filePath("HALVERIN/b0001x0042_1.hvs"));

        dirs.SetDirectory("/");
        QCOMPARE(drive.Drive(), QChar('C'));
    }

    void missingFolderIsRefusedAndKept()
    {
        QTemporaryDir dir;
        TDirectoryListBoxEx dirs;
        dirs.SetDirectory(dir.path());
        // The refused folder raises EInOutError, and the directory set before it stays, in cleaned
        // form.
        QVERIFY_THROWS_EXCEPTION(EInOutError, dirs.SetDirectory(dir.filePath("nothere")));
        QCOMPARE(dirs.Directory(), QDir::cleanPath(dir.path()));
    }
};

QTEST_MAIN(TestFileListControls)
#include "tst_filelistcontrols.moc"
