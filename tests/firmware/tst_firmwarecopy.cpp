/*
 * Tests CopyToStick, which finds a USB stick among the mounted volumes, creates KX710bin on it and
 * copies the firmware image from the documents folder into KX710V1.bin, reporting outcomes in
 * dialogs. The test replaces the VolumeMonitor singleton's mount table source and device query, so
 * the stick, its file system type and its version are under its control. It also injects the
 * first-USB-drive and documents-folder lookups through Environment. Each test runs on a fresh
 * temporary tree from init, then checks the letter, FAT name and source path written back through
 * the out-parameters, the target's bytes, and the dialogs recorded by a ScriptedResponder made
 * before the call.
 */
#include "core/FirmwareCopy.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Volumes.h"

#include <QTemporaryDir>
#include <QtTest>

using FirmwareCopy::CopyToStick;

namespace {

// This error is shown when the stick is not FAT32, and the copy still goes ahead after it.
const QString kFat32Message = QStringLiteral("USB Stick must be formatted with FAT32");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing file reads as a marker instead of empty bytes, so a comparison against expected
    // content shows a readable value.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // This returns true only if the open worked and every byte was written; the parent folder is
    // made first, so deep source paths need no setup.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// (type, text) of every dialog shown.
QStringList shown(const ScriptedResponder &dialogs)
{
    QStringList out;
    for (const DialogRecord &r : dialogs.Records())
        out << QStringLiteral("%1 %2").arg(r.type == MsgDlgType::Error ? "error" : r.type == MsgDlgType::Confirmation ? "question" : "other", r.text);
    return out;
}

}  // namespace

class TestFirmwareCopy : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;
    // These are paths under m_root: the documents folder, the stick's mount point, the firmware
    // source inside documents and the expected target on the stick.
    QString m_docs, m_stick, m_source, m_target;
    QString m_version;  // what the device answer says of the stick's file system
    QString m_fsType;
    FirmwareCopy::Environment m_env;
    // This counts calls to the injected FirstUsbDrive, so tests can see whether the letter was
    // asked for.
    int m_firstUsbAsked = 0;
    char m_firstUsb = 'D';

    void useStick(bool present)
    {
        // The lines follow the Linux mountinfo layout: ids, device numbers, root, mount point and
        // options, a dash, then the file system type and source. The ext4 root and a read-only
        // squashfs snap image are always listed, and the stick line is added only when present is
        // true.
        QByteArray table = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
                           "2 1 7:1 / /snap/core22/1 ro - squashfs /dev/loop1 ro\n";
        if (present)
            table += "3 1 8:17 / " + m_stick.toUtf8() + " rw - " + m_fsType.toUtf8() + " /dev/sdb1 rw\n";
        // The lambda holds its own copy of the table, so the source keeps returning this layout
        // until useStick is called again.
        Volumes::VolumeMonitor::Instance().SetMountTableSource([table] { return table; });
    }

private slots:
    void initTestCase()
    {
        // The query is set once for the whole run. It captures this and reads m_fsType and
        // m_version at each call, so changes made in a test take effect without setting it again.
        // Only /dev/sdb1, the stick, gets filled device info.
        Volumes::VolumeMonitor::Instance().SetDeviceQuery([this](const Volumes::MountEntry &m) {
            Volumes::DeviceInfo info;
            if (m.source == QLatin1String("/dev/sdb1"))
                info = {7, m_fsType, m_version};
            return info;
        });
    }

    void init()
    {
        m_docs = m_root.filePath("docs");
        m_stick = m_root.filePath("stick");
        // The whole temporary root is removed and docs and stick are made again, so no file from
        // an earlier test survives; mkpath recreates the root as well.
        QDir(m_root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_docs) && QDir().mkpath(m_stick));
        m_source = m_docs + "/SorvaneldLogger/KX710_mf/KX710V1_Sorvaneld_Wireless.vorn";
        m_target = m_stick + "/KX710bin/KX710V1.bin";
        m_fsType = "vfat";
        m_version = "FAT32";
        m_firstUsb = 'D';
        m_firstUsbAsked = 0;
        // The Environment lambdas are reset here because one test replaces GetMyDocuments.
        m_env.FirstUsbDrive = [this] { ++m_firstUsbAsked; return m_firstUsb; };
        m_env.GetMyDocuments = [this] { return m_docs; };
        // Every test starts with a FAT32 stick mounted unless it calls useStick again.
        useStick(true);
    }

    void copiesOntoTheStick_data()
    {
        QTest::addColumn<QString>("fsType");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("usbFat");
        QTest::addColumn<QStringList>("dialogs");
        const QString copied = "question File Copied to USB Stick";
        QTest::newRow("FAT32") << "vfat" << "FAT32" << "FAT32" << QStringList{copied};
        // A stick that is not FAT32 gets the FAT32 error, yet the copy still happens. The reported
        // FAT name is FAT for version FAT16 and exFAT for type exfat with no version.
        QTest::newRow("FAT16: told, copied") << "vfat" << "FAT16" << "FAT" << QStringList{"error " + kFat32Message, copied};
        QTest::newRow("exFAT: told, copied") << "exfat" << "" << "exFAT" << QStringList{"error " + kFat32Message, copied};
    }
    void copiesOntoTheStick()
    {
        QFETCH(QString, fsType);
        QFETCH(QString, version);
        QFETCH(QString, usbFat);
        QFETCH(QStringList, dialogs);
        m_fsType = fsType;
        m_version = version;
        useStick(true);
        QVERIFY(write(m_source, "firmware image"));
        ScriptedResponder responder;
        QString usbDrv, fat, source;
        CopyToStick(usbDrv, fat, source, m_env);
        QCOMPARE(usbDrv, QStringLiteral("D"));  // the snap's image took no letter
        QCOMPARE(fat, usbFat);
        QCOMPARE(source, m_source);
        QCOMPARE(shown(responder), dialogs);
        QCOMPARE(readAll(m_target), QByteArray("firmware image"));
        // Every dialog offers only an OK button, including the success message, which is recorded
        // as a confirmation.
        for (const DialogRecord &r : responder.Records())
            QCOMPARE(r.buttons, MsgDlgButtons(mbOK));
    }

    void anExistingTargetIsReplacedWhole()
    {
        // A 100000-byte old target must leave no tail behind the 3 new bytes. The folder listing,
        // hidden files included, must hold only the target.
        QVERIFY(write(m_target, QByteArray(100000, 'x')));
        QVERIFY(write(m_source, "new"));
        ScriptedResponder responder;
        QString usbDrv, fat, source;
        CopyToStick(usbDrv, fat, source, m_env);
        QCOMPARE(shown(responder), QStringList{"question File Copied to USB Stick"});
        QCOMPARE(readAll(m_target), QByteArray("new"));
        QCOMPARE(QDir(m_stick + "/KX710bin").entryList(QDir::Files | QDir::Hidden), QStringList{"KX710V1.bin"});
    }

    void aFailedCopyLeavesTheOldTarget()
    {
        // The source fails on reading, as a file on a failing medium would.
        QVERIFY(write(m_target, "old firmware"));
        QVERIFY(QDir().mkpath(QFileInfo(m_source).path()));
        // Reading /proc/self/mem from offset zero is refused on Linux, so the source opens but its
        // bytes cannot be read.
        QVERIFY(QFile::link("/proc/self/mem", m_source));
        ScriptedResponder responder;
        QString usbDrv, fat, source;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Firmware copy: .*KX710V1_Sorvaneld_Wireless.vorn"));
        CopyToStick(usbDrv, fat, source, m_env);
        QCOMPARE(shown(responder), QStringList{"error File Copy Error"});
        // After the failed copy the old target is intact, and the folder holds no partial or extra
        // file.
        QCOMPARE(readAll(m_target), QByteArray("old firmware"));
        QCOMPARE(QDir(m_stick + "/KX710bin").entryList(QDir::Files | QDir::Hidden), QStringList{"KX710V1.bin"});
    }

    void aMissingSourceStillMakesTheFolder()
    {
        ScriptedResponder responder;
        QString usbDrv, fat, source;
        // KX710bin is created before the source is checked, and source is set to the looked-up
        // path even though the file does not exist.
        CopyToStick(usbDrv, fat, source, m_env);
        QCOMPARE(shown(responder), QStringList{"error Board Firmware File not Found"});
        QVERIFY(QFileInfo(m_stick + "/KX710bin").isDir());
        QVERIFY(!QFileInfo::exists(m_target));
        QCOMPARE(source, m_source);
    }

    void noStick_data()
    {
        QTest::addColumn<bool>("sourcePresent");
        QTest::addColumn<QString>("last");
        QTest::newRow("source present") << true << "error File Copy Error";
        QTest::newRow("source missing") << false << "error Board Firmware File not Found";
    }
    void noStick()
    {
        QFETCH(bool, sourcePresent);
        QFETCH(QString, last);
        useStick(false);
        // With no stick mounted, the injected lookup answers '-', and CopyToStick keeps that as
        // the letter.
        m_firstUsb = '-';
        if (sourcePresent)
            QVERIFY(write(m_source, "firmware image"));
        ScriptedResponder responder;
        QString usbDrv, fat = "stale", source;
        CopyToStick(usbDrv, fat, source, m_env);
        QCOMPARE(usbDrv, QStringLiteral("-"));
        // fat is cleared from its stale value when no stick is mounted.
        QCOMPARE(fat, QString());
        QCOMPARE(shown(responder), (QStringList{"error " + kFat32Message, last}));
        // Nothing is made relative to the working folder for the letter "-".
        QVERIFY(!QFileInfo::exists("-:"));
        QVERIFY(!QFileInfo::exists("KX710bin"));

        // "-" stays until a stick comes: the first USB drive is not asked again.
        useStick(true);
        responder.Clear();
        CopyToStick(usbDrv, fat, source, m_env);
        QCOMPARE(usbDrv, QStringLiteral("-"));
        QCOMPARE(m_firstUsbAsked, 1);
    }

    void aKnownLetterIsNotAskedAgain()
    {
        QVERIFY(write(m_source, "fw"));
        ScriptedResponder responder;
        QString usbDrv = "D", fat, source;
        CopyToStick(usbDrv, fat, source, m_env);
        // A non-empty usbDrv is used as given, so FirstUsbDrive is not called.
        QCOMPARE(m_firstUsbAsked, 0);
        QCOMPARE(readAll(m_target), QByteArray("fw"));
    }

    void anUnknownDocumentsFolderRaisesAfterTheFolderIsMade()
    {
        // GetMyDocuments throws, and the exception reaches the caller after the letter and FAT
        // name are filled and the folder is made, but before any dialog.
        m_env.GetMyDocuments = []() -> QString { throw Exception("Could not find MyDocuments folder location."); };
        ScriptedResponder responder;
        QString usbDrv, fat, source;
        QVERIFY_THROWS_EXCEPTION(Exception, CopyToStick(usbDrv, fat, source, m_env));
        QCOMPARE(usbDrv, QStringLiteral("D"));
        QCOMPARE(fat, QStringLiteral("FAT32"));
        QVERIFY(source.isEmpty());
        QVERIFY(QFileInfo(m_stick + "/KX710bin").isDir());
        QVERIFY(responder.Records().isEmpty());
    }

    void partitionTypeOfALetter()
    {
        QCOMPARE(FirmwareCopy::GetHardDiskPartitionType('D'), QStringLiteral("FAT32"));
        // In this mount table C maps to the ext4 root and D to the stick, with the snap image
        // taking no letter. E and '-' have no volume and give an empty string.
        QCOMPARE(FirmwareCopy::GetHardDiskPartitionType('C'), QStringLiteral("EXT4"));
        QCOMPARE(FirmwareCopy::GetHardDiskPartitionType('E'), QString());
        QCOMPARE(FirmwareCopy::GetHardDiskPartitionType('-'), QString());
    }
};

QTEST_GUILESS_MAIN(TestFirmwareCopy)
#include "tst_firmwarecopy.moc"
