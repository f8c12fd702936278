/*
 * Exercises the USB drive detector against a scripted volume monitor. Each test installs a mount
 * table built from mountinfo-style lines, together with a device query that gives bus type 7 to
 * sources under /dev/sdb and /dev/sdc, throws for /dev/broken and gives 0 otherwise. Drive letters
 * follow a table's order, starting at C, so the same mount can take a different letter in another
 * table. FirstUsbDrive, CountUsbDrives and GetDriveBusType read the current table. Changes reach
 * the handler either as a pushed table that differs from the current one, once events are
 * processed, or as volume notices fed straight to the window procedure. The global detector
 * started in initTestCase lives for the whole run, so init resets the table and the recorded calls
 * before each test.
 */
#include "core/USBAttached.h"
#include "core/UsbDetector.h"
#include "platform/Volumes.h"

#include <QtTest>

using namespace Volumes;

namespace {

// Builds one line in the layout of /proc/self/mountinfo: mount id, parent id 1, device
// major:minor, root '/', mount point, options, the '-' separator, file system type, source and
// super options.
QByteArray mount(int id, const char *dev, const char *point, const char *type, const char *source)
{
    return QByteArray::number(id) + " 1 " + dev + " / " + point + " rw - " + type + " " + source + " rw\n";
}

// C on the disk, D a data partition; then E a stick, F a CD, G another stick.
const QByteArray kBase = mount(1, "8:2", "/", "ext4", "/dev/sda2") + mount(2, "8:1", "/data", "ext4", "/dev/sda1");
// These letters hold only when the constants follow kBase in the order given in the comment above;
// the tests below also use other orders, where the same mount gets another letter.
const QByteArray kStickE = mount(3, "8:17", "/media/u/ONE", "vfat", "/dev/sdb1");
const QByteArray kCdF = mount(4, "11:0", "/media/cdrom", "iso9660", "/dev/sr0");
const QByteArray kStickG = mount(5, "8:33", "/media/u/TWO", "vfat", "/dev/sdc1");
// A network share with no /dev source. In anyVolumeIsReportedLikeAStick it comes after the stick
// and the CD, so it takes G, not H.
const QByteArray kNasH = mount(6, "0:60", "/mnt/nas", "cifs", "//nas/share");

// One recorded handler call: the sender, the drive letter, its display text and whether the drive
// arrived (true) or went (false).
struct Call {
    QObject *sender;
    QChar drv;
    QString drive;
    bool attached;
};

QList<Call> g_calls;        // reports of the first handler
QList<Call> g_otherCalls;   // reports of a handler given later

// Builds a volume notice with its size filled in and the given letter mask. The tests read bit 0
// as A, bit 5 as F and bit 7 as H.
DEV_BROADCAST_VOLUME volume(quint32 mask, quint32 type = DBT_DEVTYP_VOLUME)
{
    DEV_BROADCAST_VOLUME v{};
    v.dbcv_size = sizeof v;
    v.dbcv_devicetype = type;
    v.dbcv_unitmask = mask;
    return v;
}

}  // namespace

// Holds the single detector for the whole run, so every test depends on init putting the table
// back to kBase.
class TestUsbDetector : public QObject {
    Q_OBJECT

    void useTable(const QByteArray &table)
    {
        // Replaces the table source without any notice, so queries see the new table but the
        // handler hears nothing; a later push is compared against it.
        VolumeMonitor::Instance().SetMountTableSource([table] { return table; });
    }
    void push(const QByteArray &table)
    {
        // Hands the monitor a whole new table. Handler calls are only checked after processEvents,
        // so they are delivered through the event queue.
        VolumeMonitor::Instance().PushMountTable(table);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        // Stands in for asking a device what bus it sits on. It is keyed only by the mount source,
        // and it throws for the one source that plays a device that does not answer.
        VolumeMonitor::Instance().SetDeviceQuery([](const MountEntry &m) {
            if (m.source == QLatin1String("/dev/broken"))
                throw std::runtime_error("device does not answer");
            DeviceInfo info;
            info.busType = m.source.startsWith(QLatin1String("/dev/sdb")) || m.source.startsWith(QLatin1String("/dev/sdc"))
                               ? 7 : 0;
            return info;
        });
        // Only one detector may exist; before the first start the global pointer is still null.
        QVERIFY(!UsbDetectorObj);
        StartUsbDetector([](QObject *s, QChar d, const QString &dr, bool a) { g_calls.append({s, d, dr, a}); });
        QVERIFY(UsbDetectorObj);
    }
    void init()
    {
        // Puts C and D back with no notice, so each test starts from the two fixed-disk drives and
        // an empty call record.
        useTable(kBase);
        g_calls.clear();
        g_otherCalls.clear();
    }

    void noUsbDrive()
    {
        useTable(kBase + kCdF);
        // With no stick, '-' stands for "none", and the CD at E is not counted.
        QCOMPARE(FirstUsbDrive(), '-');
        QCOMPARE(CountUsbDrives(), 0);
    }

    void sticksAtEAndG()
    {
        useTable(kBase + kStickE + kCdF + kStickG);
        QCOMPARE(FirstUsbDrive(), 'E');
        QCOMPARE(CountUsbDrives(), 2);
        // Letters are looked up regardless of case. An unknown letter and '-' both give bus type 0
        // rather than failing.
        QCOMPARE(GetDriveBusType('e'), 7);
        QCOMPARE(GetDriveBusType('g'), 7);
        QCOMPARE(GetDriveBusType('f'), 0);
        QCOMPARE(GetDriveBusType('c'), 0);
        QCOMPARE(GetDriveBusType('q'), 0);  // no such drive
        QCOMPARE(GetDriveBusType('-'), 0);
    }

    void driveThatDoesNotAnswerIsNotCounted()
    {
        // The broken device takes E and the stick takes F. A device query that throws counts as
        // bus type 0, so E is neither reported nor counted.
        useTable(kBase + mount(9, "8:49", "/media/u/BAD", "vfat", "/dev/broken") + kStickG);
        QCOMPARE(GetDriveBusType('e'), 0);
        QCOMPARE(FirstUsbDrive(), 'F');
        QCOMPARE(CountUsbDrives(), 1);
    }

    void arrivalAndRemovalReachTheHandler()
    {
        // Starting from kBase, the stick is third in the table and so arrives as E. The sender is
        // the global detector, and the text shows the letter as "Drive E:".
        push(kBase + kStickE);
        QCOMPARE(g_calls.size(), 1);
        QCOMPARE(g_calls[0].sender, static_cast<QObject *>(UsbDetectorObj));
        QCOMPARE(g_calls[0].drv, QChar('E'));
        QCOMPARE(g_calls[0].drive, QStringLiteral("Drive E:"));
        QVERIFY(g_calls[0].attached);

        push(kBase);
        QCOMPARE(g_calls.size(), 2);
        QCOMPARE(g_calls[1].drv, QChar('E'));
        QCOMPARE(g_calls[1].drive, QStringLiteral("Drive E:"));
        QVERIFY(!g_calls[1].attached);
    }

    void anyVolumeIsReportedLikeAStick()
    {
        // A CD and a network share arrive and go just as a stick does; removing either is a
        // removal even while a stick stays.
        useTable(kBase + kStickE);
        // The baseline already holds the stick at E, so only the CD (F) and the share (G) arrive,
        // reported in table order.
        push(kBase + kStickE + kCdF + kNasH);
        QCOMPARE(g_calls.size(), 2);
        QCOMPARE(g_calls[0].drv, QChar('F'));
        QVERIFY(g_calls[0].attached);
        QCOMPARE(g_calls[1].drv, QChar('G'));
        // Dropping the CD gives one removal for F. The stick at E stays the first USB drive.
        push(kBase + kStickE + kNasH);
        QCOMPARE(g_calls.size(), 3);
        QCOMPARE(g_calls[2].drv, QChar('F'));
        QVERIFY(!g_calls[2].attached);
        QCOMPARE(FirstUsbDrive(), 'E');
    }

    void severalLettersInOneNoticeReportTheHighest()
    {
        // Bits 5 and 7 mean F and H in one notice. The detector reports a single call, for the
        // highest letter, H.
        const DEV_BROADCAST_VOLUME fAndH = volume((1u << 5) | (1u << 7));
        UsbDetectorWndProc(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, &fAndH);
        QCOMPARE(g_calls.size(), 1);
        QCOMPARE(g_calls[0].drv, QChar('H'));
        QCOMPARE(g_calls[0].drive, QStringLiteral("Drive H:"));
        QVERIFY(g_calls[0].attached);
        // Bit 0 is A; a completed removal is reported with attached false.
        const DEV_BROADCAST_VOLUME a = volume(1u);
        UsbDetectorWndProc(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, &a);
        QCOMPARE(g_calls[1].drive, QStringLiteral("Drive A:"));
        QVERIFY(!g_calls[1].attached);
    }

    void otherMessagesAreIgnored_data()
    {
        QTest::addColumn<unsigned>("msg");
        QTest::addColumn<quint64>("wParam");
        QTest::addColumn<unsigned>("deviceType");
        QTest::addColumn<quint32>("mask");
        // Each row differs from a reportable notice in one way: a device-change event other than
        // arrival or completed removal, a device type other than volume, a message other than
        // device change, or a mask with no bit among A to Z (bit 26 is the first past Z).
        QTest::newRow("query remove") << WM_DEVICECHANGE << quint64(0x8001) << unsigned(DBT_DEVTYP_VOLUME) << 4u;
        QTest::newRow("remove pending") << WM_DEVICECHANGE << quint64(0x8003) << unsigned(DBT_DEVTYP_VOLUME) << 4u;
        QTest::newRow("configuration changed") << WM_DEVICECHANGE << quint64(0x0018) << 0u << 0u;
        QTest::newRow("device interface") << WM_DEVICECHANGE << quint64(DBT_DEVICEARRIVAL) << 5u << 4u;
        QTest::newRow("another message") << 0x0010u << quint64(DBT_DEVICEARRIVAL) << unsigned(DBT_DEVTYP_VOLUME) << 4u;
        QTest::newRow("no letter in the mask") << WM_DEVICECHANGE << quint64(DBT_DEVICEARRIVAL)
                                               << unsigned(DBT_DEVTYP_VOLUME) << (1u << 26);
    }
    void otherMessagesAreIgnored()
    {
        QFETCH(unsigned, msg);
        QFETCH(quint64, wParam);
        QFETCH(unsigned, deviceType);
        QFETCH(quint32, mask);
        const DEV_BROADCAST_VOLUME v = volume(mask, deviceType);
        // None of these may reach the handler.
        UsbDetectorWndProc(msg, quintptr(wParam), &v);
        QVERIFY(g_calls.isEmpty());
    }

    void secondStartKeepsTheFirstDetectorAndHandler()
    {
        TUSBDetector *first = UsbDetectorObj;
        // A second start with another handler must leave both the global detector and its first
        // handler in place.
        StartUsbDetector([](QObject *s, QChar d, const QString &dr, bool a) { g_otherCalls.append({s, d, dr, a}); });
        QCOMPARE(UsbDetectorObj, first);
        // The stick is third after kBase, so it is reported as E. It arrives once, only to the
        // first handler.
        push(kBase + kStickG);
        QCOMPARE(g_calls.size(), 1);  // once: the notice is routed to the detector only once
        QCOMPARE(g_calls[0].drv, QChar('E'));
        QVERIFY(g_otherCalls.isEmpty());
    }

    void detectorWithoutHandlerReportsNothing()
    {
        // A detector of its own with a null handler, apart from the global one.
        TUSBDetector quiet(nullptr);
        const DEV_BROADCAST_VOLUME e = volume(1u << 4);
        // With no handler set, a notice is dropped without failing, and the getter returns an
        // empty handler.
        quiet.DeviceChange(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, &e);  // must not fail
        QVERIFY(!quiet.OnUsbDriveChanged());
        int seen = 0;
        // Counts only calls that name this detector as their sender.
        quiet.SetOnUsbDriveChanged([&](QObject *s, QChar, const QString &, bool) { seen += s == &quiet; });
        quiet.DeviceChange(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, &e);
        QCOMPARE(seen, 1);
        // The global handler hears nothing from a separate detector.
        QVERIFY(g_calls.isEmpty());
    }
};

// Builds a QCoreApplication, whose event queue push drains with processEvents.
QTEST_GUILESS_MAIN(TestUsbDetector)
#include "tst_usbdetector.moc"
