// "Copy Firmware to USB" through the main window: the stick found from the volumes, the documents
// folder, the window's fields and the messages.
#include "core/FirmwareCopy.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "platform/Dialogs.h"
#include "platform/Volumes.h"
#include "store/L3Registry.h"

#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString Documents()
{
    // Source firmware lives under this folder, and init deletes it before every test.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // An absent file reads as "<missing>", so the comparison fails with readable output.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString &path, const QByteArray &bytes)
{
    // Makes any missing parent folders before writing.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// "<icon> <text>" of every dialog shown, each with OK alone.
QStringList Shown(const ScriptedResponder &dialogs)
{
    QStringList out;
    for (const DialogRecord &r : dialogs.Records()) {
        // Error maps to "error", Confirmation to "question" and every other type to "other". A
        // dialog whose buttons are not OK alone gets " (not OK)".
        const QString icon = r.type == MsgDlgType::Error ? QStringLiteral("error")
                             : r.type == MsgDlgType::Confirmation ? QStringLiteral("question")
                                                                  : QStringLiteral("other");
        out << icon + QLatin1Char(' ') + r.text + (r.buttons == MsgDlgButtons(mbOK) ? QString() : QStringLiteral(" (not OK)"));
    }
    return out;
}

// Expected lines in Shown's format. The successful copy is reported with the question icon.
const QString Fat32Message = QStringLiteral("error USB Stick must be formatted with FAT32");
const QString Copied = QStringLiteral("question File Copied to USB Stick");
const QString CopyError = QStringLiteral("error File Copy Error");
const QString NotFound = QStringLiteral("error Board Firmware File not Found");

} // namespace

class TestFirmwareButton : public QObject {
    Q_OBJECT
    QTemporaryDir m_stick;
    // Read by the device query each time it runs, so every row can set the file system that the
    // stick reports.
    QString m_fsType;
    QString m_fsVersion;
    QString m_source;
    QString m_target;

private slots:
    void initTestCase()
    {
        QVERIFY(m_stick.isValid());
        Info->RegPath = QLatin1String(ProgramRegPath);
        // Only /dev/sdb mounts report bus type 7 together with the row's type and version; other
        // mounts report a default DeviceInfo.
        Volumes::VolumeMonitor::Instance().SetDeviceQuery([this](const Volumes::MountEntry &m) {
            Volumes::DeviceInfo info;
            if (m.source.startsWith(QLatin1String("/dev/sdb")))
                info = {7, m_fsType, m_fsVersion};
            return info;
        });
        m_source = Documents() + QStringLiteral("/SorvaneldLogger/KX710_mf/KX710V1_Sorvaneld_Wireless.vorn");
        // The copy's expected destination on the stick.
        m_target = m_stick.path() + QStringLiteral("/KX710bin/KX710V1.bin");
    }
    void init()
    {
        // Removing and recreating the folder empties the stick between rows.
        QDir(m_stick.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_stick.path()));
        QDir(Documents()).removeRecursively();
        ScriptedResponder quiet;
        // The form starts with no stick mounted, so USBDrv is still empty before the click.
        UseMountTable(QString());
        MainFrm = new TMainFrm();
        MainFrm->FormCreate();
    }
    void cleanup()
    {
        delete MainFrm;
        MainFrm = nullptr;
        UseMountTable(QString());
    }

    void copy_data()
    {
        QTest::addColumn<bool>("stick");
        QTest::addColumn<QString>("fsType");
        QTest::addColumn<QString>("fsVersion");
        QTest::addColumn<bool>("source");
        QTest::addColumn<bool>("oldTarget");
        QTest::addColumn<QString>("usbDrv");
        QTest::addColumn<QString>("usbFat");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<bool>("folderMade");
        QTest::addColumn<bool>("copied");
        // A stick that is not FAT32 is warned about but still copied to. Without a stick, USBDrv
        // becomes "-" and the FAT32 warning comes first.
        QTest::newRow("FAT32") << true << "vfat" << "FAT32" << true << false << "D" << "FAT32"
                               << QStringList{Copied} << true << true;
        QTest::newRow("FAT16: told, copied") << true << "vfat" << "FAT16" << true << false << "D" << "FAT"
                                             << QStringList{Fat32Message, Copied} << true << true;
        QTest::newRow("exFAT: told, copied") << true << "exfat" << "" << true << false << "D" << "exFAT"
                                             << QStringList{Fat32Message, Copied} << true << true;
        QTest::newRow("existing target overwritten") << true << "vfat" << "FAT32" << true << true << "D" << "FAT32"
                                                     << QStringList{Copied} << true << true;
        // The KX710bin folder is made before the source is looked for, so it exists even when the
        // copy reports the file as not found.
        QTest::newRow("source missing: folder still made") << true << "vfat" << "FAT32" << false << false << "D"
                                                           << "FAT32" << QStringList{NotFound} << true << false;
        QTest::newRow("no stick, source there") << false << "" << "" << true << false << "-" << ""
                                                << QStringList{Fat32Message, CopyError} << false << false;
        QTest::newRow("no stick, no source") << false << "" << "" << false << false << "-" << ""
                                             << QStringList{Fat32Message, NotFound} << false << false;
    }
    void copy()
    {
        QFETCH(bool, stick);
        QFETCH(QString, fsType);
        QFETCH(QString, fsVersion);
        QFETCH(bool, source);
        QFETCH(bool, oldTarget);
        QFETCH(QString, usbDrv);
        QFETCH(QString, usbFat);
        QFETCH(QStringList, dialogs);
        QFETCH(bool, folderMade);
        QFETCH(bool, copied);
        m_fsType = fsType;
        m_fsVersion = fsVersion;
        if (stick) {
            // Every "vfat" in the stick's mount table is replaced by the row's type, and the table
            // is served from then on.
            const QByteArray table = MountTable(m_stick.path()).replace("vfat", fsType.toUtf8());
            Volumes::VolumeMonitor::Instance().SetMountTableSource([table] { return table; });
        }
        if (source)
            Write(m_source, "firmware image");
        if (oldTarget)
            Write(m_target, QByteArray(50000, 'x'));
        QCOMPARE(MainFrm->USBDrv, QString());

        ScriptedResponder responder;
        Child<QPushButton>("CopyFirmwareBTN")->click();

        QCOMPARE(Shown(responder), dialogs);
        QCOMPARE(MainFrm->USBDrv, usbDrv);
        QCOMPARE(MainFrm->USBFat, usbFat);
        // SourceFile is set even when the file is missing.
        QCOMPARE(MainFrm->SourceFile, m_source);
        QCOMPARE(QFileInfo(m_stick.path() + QStringLiteral("/KX710bin")).isDir(), folderMade);
        if (copied) {
            QCOMPARE(ReadAll(m_target), QByteArray("firmware image"));
            // Hidden files are listed too, so exactly one file in the folder means nothing else
            // was left behind.
            QCOMPARE(QDir(m_stick.path() + QStringLiteral("/KX710bin")).entryList(QDir::Files | QDir::Hidden),
                     QStringList{"KX710V1.bin"});
        }
    }

    void theLetterIsKeptOnceKnown()
    {
        // The volume notifications set the letter; the button does not ask again.
        MainFrm->USBDrv = QStringLiteral("-");
        Write(m_source, "firmware image");
        const QByteArray table = MountTable(m_stick.path());
        Volumes::VolumeMonitor::Instance().SetMountTableSource([table] { return table; });
        m_fsType = "vfat";
        m_fsVersion = "FAT32";
        ScriptedResponder responder;
        Child<QPushButton>("CopyFirmwareBTN")->click();
        QCOMPARE(MainFrm->USBDrv, QStringLiteral("-"));
        QCOMPARE(Shown(responder), (QStringList{Fat32Message, CopyError}));
    }

    void partitionType()
    {
        const QByteArray table = MountTable(m_stick.path());
        Volumes::VolumeMonitor::Instance().SetMountTableSource([table] { return table; });
        m_fsType = "vfat";
        m_fsVersion = "FAT32";
        // D resolves to the stick's FAT32; a letter with no mount gives an empty string.
        QCOMPARE(FirmwareCopy::GetHardDiskPartitionType(QLatin1Char('D')), QStringLiteral("FAT32"));
        QCOMPARE(FirmwareCopy::GetHardDiskPartitionType(QLatin1Char('Q')), QString());
    }
};

QTEST_MAIN(TestFirmwareButton)
#include "tst_firmwarebutton.moc"
