/*
 * Tests the layer that turns the Linux mount table into Windows-style drive letters, letter bit
 * masks and volume notices. Each test gives the one shared VolumeMonitor a mount table through
 * SetMountTableSource or PushMountTable, built from mountinfo lines by the helpers below. It then
 * checks the letters, roots, masks, bus types and file system names that come back. Notices from a
 * push reach the QSignalSpy only after deliver() runs the event loop. Because the monitor is
 * shared, state set by one test stays for the next unless that test replaces it.
 */
#include "platform/Volumes.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Volumes;

namespace {

// Builds one mountinfo line: mount id, parent id 1, major:minor device, root inside the file
// system, mount point, mount options, one optional field, the "-" separator, then type, source and
// super options. For example mount(25, "8:3", "/", "/home", "ext4", "/dev/sda3") gives "25 1 8:3 /
// /home rw,relatime shared:1 - ext4 /dev/sda3 rw".
QByteArray mount(int id, const char *dev, const char *root, const char *point, const char *type, const char *source)
{
    return QByteArray::number(id) + " 1 " + dev + " " + root + " " + point + " rw,relatime shared:1 - " + type + " "
           + source + " rw\n";
}

// A desktop: root and boot on the disk, the usual pseudo file systems, a bind mount, a container file.
QByteArray desktop()
{
    // The tests below expect only / (C) and /home (D) of these to get letters. The rest are pseudo
    // file systems, a boot mount, bind mounts of folders and a second mount of the /home device.
    return mount(20, "8:2", "/", "/", "ext4", "/dev/sda2") + mount(21, "0:5", "/", "/proc", "proc", "proc")
           + mount(22, "0:24", "/", "/run", "tmpfs", "tmpfs") + mount(23, "8:1", "/", "/boot/efi", "vfat", "/dev/sda1")
           + mount(24, "8:2", "/srv/data", "/var/data", "ext4", "/dev/sda2")            // bind of a folder
           + mount(25, "8:3", "/", "/home", "ext4", "/dev/sda3")
           + mount(26, "8:3", "/", "/home/again", "ext4", "/dev/sda3")                  // same device again
           + mount(27, "8:2", "/docker/hosts", "/etc/hosts", "ext4", "/dev/sda2");
}

// Collects the letters in the order the drives come, so a whole assignment is checked with one
// QCOMPARE.
QList<QChar> letters(const QList<Drive> &drives)
{
    QList<QChar> out;
    for (const Drive &d : drives)
        out.append(d.letter);
    return out;
}

}  // namespace

class TestVolumes : public QObject {
    Q_OBJECT
    VolumeMonitor &monitor = VolumeMonitor::Instance();

    QList<VolumeNotice> deliver(QSignalSpy &spy)
    {
        // Notices are queued to the event loop rather than emitted inside PushMountTable, so
        // events must be processed before the spy holds them. Clearing the spy afterwards means
        // each call returns only the notices from pushes since the previous call.
        QCoreApplication::processEvents();
        QList<VolumeNotice> out;
        for (const QList<QVariant> &args : spy)
            out.append(args.at(0).value<VolumeNotice>());
        spy.clear();
        return out;
    }

private slots:
    // Qt Test calls slots in declaration order, so this runs before any source is set and checks
    // the table the monitor reads by default. Bit 2 of LogicalDrives stands for C, and bits 0 and
    // 1 (A and B) are expected clear.
    void systemTableMapsTheRootToC()
    {
        QCOMPARE(monitor.RootFolder('C'), QStringLiteral("/"));
        QVERIFY(monitor.LogicalDrives() & (1u << 2));
        QVERIFY(!(monitor.LogicalDrives() & 3u));  // no A or B
    }

    void mountInfoLinesAreParsed()
    {
        // The first line uses mountinfo octal escapes (\040 for a space, \134 for a backslash) and
        // carries the optional field "master:1". The middle line is malformed and is dropped, so
        // two entries come back.
        const auto entries = ParseMountInfo("36 35 98:0 /mnt1 /mnt/my\\040stick rw,noatime master:1 - vfat "
                                            "/dev/sd\\134b1 rw,errors=continue\n"
                                            "garbage line\n"
                                            "37 35 8:17 / /media/x rw - exfat /dev/sdb2 rw\n");
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].mountId, 36);
        QCOMPARE(entries[0].devNumber, QStringLiteral("98:0"));
        QCOMPARE(entries[0].root, QStringLiteral("/mnt1"));
        QCOMPARE(entries[0].mountPoint, QStringLiteral("/mnt/my stick"));
        QCOMPARE(entries[0].fsType, QStringLiteral("vfat"));
        QCOMPARE(entries[0].source, QStringLiteral("/dev/sd\\b1"));
        QCOMPARE(entries[1].mountPoint, QStringLiteral("/media/x"));  // no optional fields
    }

    void lettersGoToDriveMountsInOrderOfSight()
    {
        // Besides the C and D of desktop(), an NFS share and a vfat stick get E and F in table
        // order, giving the mask 0b111100 (bits 2 to 5). Lower-case 'f' resolves like 'F', and G
        // has no drive, so its root is empty.
        monitor.SetMountTableSource([] {
            return desktop() + mount(30, "0:50", "/", "/mnt/nas", "nfs4", "nas:/export")
                   + mount(31, "8:17", "/", "/media/u/STICK", "vfat", "/dev/sdb1");
        });
        const QList<Drive> drives = monitor.Drives();
        QCOMPARE(letters(drives), (QList<QChar>{'C', 'D', 'E', 'F'}));
        QCOMPARE(drives[0].root, QStringLiteral("/"));
        QCOMPARE(drives[1].root, QStringLiteral("/home"));
        QCOMPARE(drives[2].root, QStringLiteral("/mnt/nas"));
        QCOMPARE(drives[3].root, QStringLiteral("/media/u/STICK"));
        QCOMPARE(monitor.LogicalDrives(), 0b111100u);
        QCOMPARE(monitor.RootFolder('f'), QStringLiteral("/media/u/STICK"));
        QVERIFY(monitor.RootFolder('G').isEmpty());
    }

    void onlyDrivesAWindowsMachineWouldShowGetLetters_data()
    {
        QTest::addColumn<QByteArray>("mount");
        QTest::addColumn<bool>("drive");
        // Rows marked false must leave only C: squashfs anywhere, loop devices found by source
        // name or by major 7 alone, /boot, /boot/efi, /efi, /var and zram. Rows marked true add D;
        // "/varia" shows that a path merely starting with "/var" is not excluded.
        QTest::newRow("snap") << mount(60, "7:3", "/", "/snap/core22/1380", "squashfs", "/dev/loop3") << false;
        QTest::newRow("squashfs elsewhere") << mount(61, "8:40", "/", "/media/u/img", "squashfs", "/dev/sdc") << false;
        QTest::newRow("loop image") << mount(62, "7:5", "/", "/mnt/image", "ext4", "/dev/loop5") << false;
        QTest::newRow("loop by major only") << mount(63, "7:6", "/", "/mnt/image2", "iso9660", "/dev/disk/x") << false;
        QTest::newRow("boot") << mount(64, "8:1", "/", "/boot", "ext4", "/dev/sda1") << false;
        QTest::newRow("boot/efi") << mount(65, "8:4", "/", "/boot/efi", "vfat", "/dev/sda4") << false;
        QTest::newRow("efi") << mount(66, "8:5", "/", "/efi", "vfat", "/dev/sda5") << false;
        QTest::newRow("var") << mount(67, "8:6", "/", "/var", "ext4", "/dev/sda6") << false;
        QTest::newRow("zram") << mount(68, "252:0", "/", "/mnt/z", "ext4", "/dev/zram0") << false;
        QTest::newRow("home") << mount(69, "8:3", "/", "/home", "ext4", "/dev/sda3") << true;
        QTest::newRow("a data disk under /varia") << mount(70, "8:7", "/", "/varia", "ext4", "/dev/sda7") << true;
        QTest::newRow("CD") << mount(71, "11:0", "/", "/media/u/CD", "iso9660", "/dev/sr0") << true;
        QTest::newRow("network") << mount(72, "0:60", "/", "/mnt/nas", "cifs", "//nas/share") << true;
    }
    void onlyDrivesAWindowsMachineWouldShowGetLetters()
    {
        QFETCH(QByteArray, mount);
        QFETCH(bool, drive);
        // The fetched QByteArray named mount hides the helper, so the helper is called as ::mount.
        // The root line alone gives 0b100 (C), and an accepted row adds bit 3 for 0b1100.
        const QByteArray table = ::mount(20, "8:2", "/", "/", "ext4", "/dev/sda2") + mount;
        monitor.SetMountTableSource([table] { return table; });
        QCOMPARE(monitor.LogicalDrives(), drive ? 0b1100u : 0b100u);
    }

    void aStickAfterTwoDozenSnapsGetsALetter()
    {
        // Twenty-four squashfs snap mounts on loop devices and a /boot mount come before the
        // stick. None of them takes a letter, so the stick pushed next still gets E, bit 4.
        QByteArray table = desktop() + mount(28, "8:1", "/", "/boot", "ext4", "/dev/sda1");
        for (int i = 0; i < 24; ++i)
            table += mount(100 + i, QByteArray("7:" + QByteArray::number(i)).constData(), "/",
                           QByteArray("/snap/app" + QByteArray::number(i) + "/12").constData(), "squashfs",
                           QByteArray("/dev/loop" + QByteArray::number(i)).constData());
        // The source is set to the table without the stick, so the push that adds the stick yields
        // exactly one notice.
        monitor.SetMountTableSource([table] { return table; });
        QSignalSpy spy(&monitor, &VolumeMonitor::VolumeChanged);
        monitor.PushMountTable(table + mount(200, "8:17", "/", "/media/u/STICK", "vfat", "/dev/sdb1"));
        const auto notices = deliver(spy);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].unitMask, 1u << 4);  // C the root, D /home, E the stick
        QCOMPARE(monitor.RootFolder('E'), QStringLiteral("/media/u/STICK"));
        // A snap refresh is no volume change.
        monitor.PushMountTable(table + mount(201, "7:40", "/", "/snap/app0/13", "squashfs", "/dev/loop40")
                               + mount(200, "8:17", "/", "/media/u/STICK", "vfat", "/dev/sdb1"));
        // The added snap revision takes no letter and the stick keeps E, so nothing is announced.
        QVERIFY(deliver(spy).isEmpty());
    }

    void usbBusFromTheSysfsParentChain_data()
    {
        QTest::addColumn<QString>("devNumber");
        QTest::addColumn<int>("busType");
        // The stick partition and its disk both have a usb device in their sysfs parent chain and
        // are expected to give 7. The SATA partition's chain has only scsi and block subsystems,
        // and 8:99 has no link under dev/block; both give 0.
        QTest::newRow("stick partition") << "8:17" << 7;
        QTest::newRow("stick disk") << "8:16" << 7;
        QTest::newRow("sata disk") << "8:1" << 0;
        QTest::newRow("unknown device") << "8:99" << 0;
    }
    void usbBusFromTheSysfsParentChain()
    {
        QFETCH(QString, devNumber);
        QFETCH(int, busType);
        // A sysfs tree as the kernel lays it out: class links up to the bus of each device.
        QTemporaryDir sys;
        const QString root = sys.path();
        // Mirrors the kernel layout: dev/block/MAJ:MIN links point at device folders, and folders
        // up each chain hold subsystem links to a bus or class folder.
        const QString usbDevice = root + "/devices/pci0000:00/0000:00:14.0/usb1/1-1";
        const QString stick = usbDevice + "/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
        const QString sata = root + "/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda";
        for (const QString &dir : {stick + "/sdb1", sata + "/sda1", root + "/bus/usb", root + "/bus/scsi",
                                   root + "/class/block", root + "/dev/block"})
            QVERIFY(QDir().mkpath(dir));
        const auto link = [](const QString &target, const QString &name) { QVERIFY(QFile::link(target, name)); };
        link(root + "/bus/usb", usbDevice + "/subsystem");
        link(root + "/bus/usb", usbDevice + "/1-1:1.0/subsystem");
        link(root + "/bus/scsi", usbDevice + "/1-1:1.0/host6/subsystem");
        // sata + "/../.." is the 0:0:0:0 SCSI device folder, so the SATA chain gets a scsi
        // subsystem but no usb one.
        link(root + "/bus/scsi", sata + "/../../subsystem");
        for (const QString &dev : {stick, stick + "/sdb1", sata, sata + "/sda1"})
            link(root + "/class/block", dev + "/subsystem");
        link(stick, root + "/dev/block/8:16");
        link(stick + "/sdb1", root + "/dev/block/8:17");
        link(sata + "/sda1", root + "/dev/block/8:1");
        QCOMPARE(BusTypeFromSysfs(root, devNumber), busType);
    }

    void changesAreAnnouncedAndLettersKept()
    {
        // desktop() alone gives C and D, so the sticks start at E.
        monitor.SetMountTableSource([] { return desktop(); });  // C, D
        QSignalSpy spy(&monitor, &VolumeMonitor::VolumeChanged);
        const QByteArray stick1 = mount(40, "8:17", "/", "/media/u/ONE", "vfat", "/dev/sdb1");
        const QByteArray stick2 = mount(41, "8:33", "/", "/media/u/TWO", "vfat", "/dev/sdc1");
        const QByteArray stick3 = mount(42, "8:49", "/", "/media/u/THREE", "exfat", "/dev/sdd1");

        // Two sticks arrive in one push and get E, then F, with one notice each in that order.
        monitor.PushMountTable(desktop() + stick1 + stick2);
        QCOMPARE(spy.size(), 0);  // delivered from the event loop, not inside the push
        auto notices = deliver(spy);
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices[0].unitMask, 1u << 4);  // E
        QCOMPARE(notices[0].kind, NoticeKind::Arrival);
        QCOMPARE(notices[1].unitMask, 1u << 5);  // F

        // E goes; F keeps its letter; the next stick takes the free E.
        monitor.PushMountTable(desktop() + stick2);
        // After stick1 leaves, only the removal of E is announced; F stays on stick2 rather than
        // moving down to E.
        notices = deliver(spy);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].unitMask, 1u << 4);
        QCOMPARE(notices[0].kind, NoticeKind::Removal);
        QCOMPARE(monitor.RootFolder('F'), QStringLiteral("/media/u/TWO"));

        // stick3 takes the lowest free letter, E, not G.
        monitor.PushMountTable(desktop() + stick2 + stick3);
        notices = deliver(spy);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].unitMask, 1u << 4);
        QCOMPARE(notices[0].kind, NoticeKind::Arrival);
        QCOMPARE(monitor.RootFolder('E'), QStringLiteral("/media/u/THREE"));

        // Nothing changed: nothing announced.
        monitor.Refresh();
        QVERIFY(deliver(spy).isEmpty());
    }

    void noMoreThanZ()
    {
        // The root takes C, and the 30 vfat mounts that follow take D onward in order. Mounts 0 to
        // 22 fill the 23 letters D to Z, so Z is /media/22 and the last seven get none. 0x3FFFFFC
        // sets bits 2 through 25, C through Z.
        QByteArray table = mount(1, "8:2", "/", "/", "ext4", "/dev/sda2");
        for (int i = 0; i < 30; ++i)
            table += mount(100 + i, QByteArray("8:" + QByteArray::number(16 + i)).constData(), "/",
                           QByteArray("/media/" + QByteArray::number(i)).constData(), "vfat",
                           QByteArray("/dev/sdx" + QByteArray::number(i)).constData());
        monitor.SetMountTableSource([table] { return table; });
        QCOMPARE(monitor.LogicalDrives(), 0x3FFFFFCu);
        QCOMPARE(monitor.RootFolder('Z'), QStringLiteral("/media/22"));
    }

    void busTypeAndFileSystemComeFromTheDeviceAnswer()
    {
        monitor.SetMountTableSource([] {
            return desktop() + mount(50, "8:17", "/", "/media/u/STICK", "vfat", "/dev/sdb1");
        });
        // The injected query answers only for /dev/sdb1, with bus 7 and the version FAT32; every
        // other mount gets a default DeviceInfo. Letters match in either case, and an unknown
        // drive gives 0. The name of C falls back to its mount type in upper case.
        monitor.SetDeviceQuery([](const MountEntry &m) {
            DeviceInfo info;
            if (m.source == QLatin1String("/dev/sdb1"))
                info = {7, "vfat", "FAT32"};
            return info;
        });
        QCOMPARE(monitor.BusType('E'), 7);
        QCOMPARE(monitor.BusType('e'), 7);
        QCOMPARE(monitor.BusType('D'), 0);
        QCOMPARE(monitor.BusType('Q'), 0);  // no such drive
        QCOMPARE(monitor.FileSystemName('E'), QStringLiteral("FAT32"));
        QCOMPARE(monitor.FileSystemName('C'), QStringLiteral("EXT4"));
        // A throwing query is caught: the test expects a warning naming the mount point and the
        // exception text, and bus type 0.
        monitor.SetDeviceQuery([](const MountEntry &) -> DeviceInfo { throw std::runtime_error("gone"); });
        QTest::ignoreMessage(QtWarningMsg, "Volumes: the device of /media/u/STICK cannot be asked: gone");
        QCOMPARE(monitor.BusType('E'), 0);
        // Cleared so that later slots on the shared monitor do not see this stub.
        monitor.SetDeviceQuery(nullptr);
    }

    void fileSystemNames_data()
    {
        QTest::addColumn<QString>("mountType");
        QTest::addColumn<QString>("probedType");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        // The version FAT32 gives "FAT32", while FAT16 and FAT12 both give "FAT". NTFS is
        // recognised from the probed type whether it is mounted as ntfs3 or fuseblk, and exfat
        // becomes "exFAT". Other types come out as the mount type in upper case, as iso9660 shows
        // with nothing probed.
        QTest::newRow("FAT32") << "vfat" << "vfat" << "FAT32" << "FAT32";
        QTest::newRow("FAT16") << "vfat" << "vfat" << "FAT16" << "FAT";
        QTest::newRow("FAT12") << "vfat" << "vfat" << "FAT12" << "FAT";
        QTest::newRow("ntfs3") << "ntfs3" << "ntfs" << "" << "NTFS";
        QTest::newRow("ntfs-3g through fuse") << "fuseblk" << "ntfs" << "" << "NTFS";
        QTest::newRow("exfat") << "exfat" << "exfat" << "" << "exFAT";
        QTest::newRow("other") << "ext4" << "ext4" << "1.0" << "EXT4";
        QTest::newRow("iso9660") << "iso9660" << "" << "" << "ISO9660";
    }
    void fileSystemNames()
    {
        QFETCH(QString, mountType);
        QFETCH(QString, probedType);
        QFETCH(QString, version);
        QFETCH(QString, name);
        MountEntry m;
        m.fsType = mountType;
        QCOMPARE(FileSystemNameOf(m, DeviceInfo{0, probedType, version}), name);
    }
};

QTEST_GUILESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
