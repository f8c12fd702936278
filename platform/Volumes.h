#pragma once
// Drives and volumes stand-in. Drive letters are laid over the mounted file systems: C is "/",
// other volumes a Windows machine would show as drives (data partitions, removable media, network
// file systems; never loop or squashfs images, never system partitions such as /boot or /boot/efi)
// get D to Z in order of first sight and keep their letter while mounted. Arrivals and removals are found by watching
// /proc/self/mountinfo and comparing mount tables; each reaches listeners as a volume notice.
// The mount table and the device answers can be replaced, so tests need no real devices.
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class QSocketNotifier;

namespace Volumes {

// One line of /proc/self/mountinfo.
struct MountEntry {
    int mountId = 0;
    QString devNumber;   // "major:minor"
    QString root;        // folder of the file system that is mounted; "/" for the whole of it
    QString mountPoint;
    QString fsType;
    QString source;      // "/dev/sdb1", "server:/export", ...
};

// What the device layer knows of a mount's device.
struct DeviceInfo {
    int busType = 0;     // 7 when the block device sits on the USB bus
    QString fsType;      // as probed on the device (udev ID_FS_TYPE); may be empty
    QString fsVersion;   // as probed (udev ID_FS_VERSION): "FAT32", "FAT16", ...
};

struct Drive {
    QChar letter;
    QString root;
};

enum class NoticeKind { Arrival, Removal };

struct VolumeNotice {
    quint32 unitMask = 0;  // bit 0 = A ... bit 25 = Z
    NoticeKind kind = NoticeKind::Arrival;
};

using MountTableSource = std::function<QByteArray()>;
using DeviceQuery = std::function<DeviceInfo(const MountEntry &)>;

QList<MountEntry> ParseMountInfo(const QByteArray &text);
// "FAT32", "FAT", "NTFS", "exFAT", else the file-system type in upper case.
QString FileSystemNameOf(const MountEntry &mount, const DeviceInfo &device);
constexpr int BusTypeUsb = 7;

// The real device answer: udev properties of the mount's block device; the bus from the sysfs
// parent chain when udev has none.
DeviceInfo QueryDevice(const MountEntry &mount);
// BusTypeUsb when a device on the sysfs parent chain of block device "major:minor" belongs to
// the usb subsystem, else 0. sysfsRoot is "/sys" but for tests.
int BusTypeFromSysfs(const QString &sysfsRoot, const QString &devNumber);

class VolumeMonitor : public QObject {
    Q_OBJECT
public:
    // The process-wide monitor; made on first use and never freed.
    static VolumeMonitor &Instance();

    // Replaces where the mount table comes from (nullptr: /proc/self/mountinfo). The letters are
    // laid out afresh from the new table, without notices.
    void SetMountTableSource(MountTableSource source);
    // Replaces the mount table by this text and announces what changed, as a real change would.
    void PushMountTable(const QByteArray &text);
    // Replaces the device answers (nullptr: udev).
    void SetDeviceQuery(DeviceQuery query);

    // Re-reads the mount table; changes are announced through VolumeChanged from the event loop.
    void Refresh();

    quint32 LogicalDrives();  // bit 0 = A ... bit 25 = Z
    QList<Drive> Drives();
    QString RootFolder(QChar letter);     // empty when the letter is not mapped
    int BusType(QChar letter);            // 0 when unknown or not mapped
    QString FileSystemName(QChar letter); // empty when not mapped

signals:
    void VolumeChanged(const Volumes::VolumeNotice &notice);

private:
    VolumeMonitor();
    void watch();
    void layout(bool announce);
    const MountEntry *entryOf(QChar letter) const;
    DeviceInfo ask(const MountEntry &mount) const;

    MountTableSource m_source;
    DeviceQuery m_query;
    std::array<std::optional<MountEntry>, 26> m_letters;  // index 0 = A
    QSocketNotifier *m_notifier = nullptr;
    int m_fd = -1;
};

// Shorthands over the monitor.
quint32 LogicalDrives();
QString RootFolder(QChar letter);
int BusType(QChar letter);
QString FileSystemName(QChar letter);

}  // namespace Volumes

Q_DECLARE_METATYPE(Volumes::VolumeNotice)
