/*
 * Gives drive letters to the mounts listed in /proc/self/mountinfo. ParseMountInfo turns the table
 * into MountEntry records. layout keeps those that stand for a drive, gives C to the root mount
 * and the first free letter from D to Z to each new volume, and queues arrival and removal
 * notices. VolumeMonitor is one shared instance: each query refreshes the table first, and once an
 * application object exists the kernel's change flag on mountinfo refreshes it too. Bus type and
 * file system name come from udev, sysfs or statfs, or from an injected DeviceQuery.
 */
#include "platform/Volumes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSocketNotifier>

#include <fcntl.h>
#include <libudev.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Volumes {

namespace {

// mountinfo escapes blanks, tabs, line feeds and backslashes as \ooo.
QString unescape(const QByteArray &field)
{
    // Example: "/media/my\040disk" becomes "/media/my disk". A backslash not followed by three
    // octal digits is kept as it is. The bytes are joined first and decoded as UTF-8 at the end,
    // so escaped bytes of one multi-byte character come out whole.
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const QByteArray code = field.mid(i + 1, 3);
        if (field[i] == '\\' && code.size() == 3
            && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '7'; })) {
            out.append(char(code.toInt(nullptr, 8)));
            i += 3;
            continue;
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

bool isNetworkFs(const QString &type)
{
    // A mount of one of these types is a drive even though its source is not a /dev path.
    static const QSet<QString> kinds = {
        QStringLiteral("nfs"),  QStringLiteral("nfs4"),  QStringLiteral("cifs"), QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("ncpfs"), QStringLiteral("afs"),  QStringLiteral("ceph"),
        QStringLiteral("9p"),   QStringLiteral("fuse.sshfs"),
    };
    return kinds.contains(type);
}

// Loop images (snaps, mounted disk images), RAM disks and the system's own partitions: a
// Windows machine shows none of them as a drive.
bool isImageOrSystem(const MountEntry &m)
{
    static const QSet<QString> imageTypes = {QStringLiteral("squashfs"), QStringLiteral("erofs"),
                                             QStringLiteral("cramfs")};
    static const QStringList imageDevices = {QStringLiteral("/dev/loop"), QStringLiteral("/dev/ram"),
                                             QStringLiteral("/dev/zram")};
    static const QStringList systemFolders = {QStringLiteral("/boot"), QStringLiteral("/efi"), QStringLiteral("/usr"),
                                              QStringLiteral("/var"),  QStringLiteral("/snap")};
    constexpr int LoopMajor = 7;
    // Loop devices have major number 7, so a loop mount is caught by its device number even when
    // its source does not start with /dev/loop.
    if (imageTypes.contains(m.fsType) || m.devNumber.section(QLatin1Char(':'), 0, 0).toInt() == LoopMajor)
        return true;
    for (const QString &device : imageDevices)
        if (m.source.startsWith(device))
            return true;
    for (const QString &folder : systemFolders)
        if (m.mountPoint == folder || m.mountPoint.startsWith(folder + QLatin1Char('/')))
            return true;
    return false;
}

// Mounts that stand for a drive of their own.
bool isVolume(const MountEntry &m)
{
    // A root of "/" keeps out bind mounts, which show a subfolder of a file system. A volume also
    // needs a /dev source or a network file system.
    return m.root == QLatin1String("/") && !isImageOrSystem(m)
           && (m.source.startsWith(QLatin1String("/dev/")) || isNetworkFs(m.fsType));
}

bool sameMount(const MountEntry &a, const MountEntry &b)
{
    // A mount's identity across refreshes: the same id, place and source keep their letter, while
    // a remount elsewhere counts as a new volume.
    return a.mountId == b.mountId && a.mountPoint == b.mountPoint && a.source == b.source;
}

QByteArray readSystemTable()
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    // An unreadable table reads as empty, which leaves no volumes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

QList<MountEntry> ParseMountInfo(const QByteArray &text)
{
    QList<MountEntry> out;
    for (const QByteArray &line : text.split('\n')) {
        // simplified collapses runs of blanks so the fields split on single spaces. The optional
        // fields before "-" vary in number, so the type and source are found from the dash.
        const QList<QByteArray> f = line.simplified().split(' ');
        const int dash = f.indexOf("-");
        // The six fixed fields must come before the dash, and the type and source must follow it;
        // a blank or cut line is skipped.
        if (dash < 6 || f.size() < dash + 3)
            continue;  // not a mount line
        MountEntry m;
        bool ok = false;
        m.mountId = f[0].toInt(&ok);
        if (!ok)
            continue;
        m.devNumber = QString::fromLatin1(f[2]);
        m.root = unescape(f[3]);
        m.mountPoint = unescape(f[4]);
        m.fsType = unescape(f[dash + 1]);
        m.source = unescape(f[dash + 2]);
        out.append(m);
    }
    return out;
}

QString FileSystemNameOf(const MountEntry &mount, const DeviceInfo &device)
{
    QString type = mount.fsType.toLower();
    if (type == QLatin1String("fuseblk") && !device.fsType.isEmpty())
        type = device.fsType.toLower();  // ntfs-3g and friends mount as fuseblk
    // vfat is told apart by the probed version: "FAT32" gives FAT32, and anything else, even an
    // empty version, gives FAT.
    if (type == QLatin1String("vfat") || type == QLatin1String("msdos") || type == QLatin1String("fat"))
        return device.fsVersion.compare(QLatin1String("FAT32"), Qt::CaseInsensitive) == 0 ? QStringLiteral("FAT32")
                                                                                          : QStringLiteral("FAT");
    if (type == QLatin1String("ntfs") || type == QLatin1String("ntfs3") || type == QLatin1String("ntfs-3g"))
        return QStringLiteral("NTFS");
    if (type == QLatin1String("exfat"))
        return QStringLiteral("exFAT");
    // Other types come out in capitals: ext4 gives EXT4.
    return type.toUpper();
}

int BusTypeFromSysfs(const QString &sysfsRoot, const QString &devNumber)
{
    // Canonical paths make the walk follow the real device folder that the dev/block link points
    // to, and let it stop on leaving the root.
    const QString root = QFileInfo(sysfsRoot).canonicalFilePath();
    QString dir = QFileInfo(sysfsRoot + QStringLiteral("/dev/block/") + devNumber).canonicalFilePath();
    if (root.isEmpty() || dir.isEmpty())
        return 0;
    // Any device on the way up that belongs to the usb subsystem puts the block device on USB.
    while (dir.startsWith(root + QLatin1Char('/'))) {
        const QFileInfo subsystem(dir + QStringLiteral("/subsystem"));
        if (subsystem.isSymLink() && QFileInfo(subsystem.symLinkTarget()).fileName() == QLatin1String("usb"))
            return BusTypeUsb;
        // Moves one folder up. The loop ends at the sysfs root, so a device off the USB bus gives
        // 0.
        dir = QFileInfo(dir).path();
    }
    return 0;
}

DeviceInfo QueryDevice(const MountEntry &mount)
{
    DeviceInfo info;
    dev_t devnum = 0;
    struct stat st {};
    // A block device node as source gives its device number directly. Otherwise the mountinfo
    // "major:minor" is used, and major 0 leaves devnum at 0, so nothing is asked.
    if (mount.source.startsWith(QLatin1String("/dev/"))
        && ::stat(QFile::encodeName(mount.source).constData(), &st) == 0 && S_ISBLK(st.st_mode)) {
        devnum = st.st_rdev;
    } else {
        const QStringList mm = mount.devNumber.split(QLatin1Char(':'));
        if (mm.size() == 2 && mm[0].toUInt() != 0)
            devnum = makedev(mm[0].toUInt(), mm[1].toUInt());
    }
    if (devnum != 0) {
        bool busKnown = false;
        if (udev *u = udev_new()) {
            if (udev_device *d = udev_device_new_from_devnum(u, 'b', devnum)) {
                // Only when udev reports ID_BUS is the sysfs walk skipped.
                if (const char *bus = udev_device_get_property_value(d, "ID_BUS")) {
                    busKnown = true;
                    info.busType = qstrcmp(bus, "usb") == 0 ? BusTypeUsb : 0;
                }
                info.fsType = QString::fromUtf8(udev_device_get_property_value(d, "ID_FS_TYPE"));
                info.fsVersion = QString::fromUtf8(udev_device_get_property_value(d, "ID_FS_VERSION"));
                udev_device_unref(d);
            }
            udev_unref(u);
        }
        // Without udev's database (containers, no udevd) the device's place in sysfs tells.
        if (!busKnown)
            info.busType = BusTypeFromSysfs(QStringLiteral("/sys"),
                                            QStringLiteral("%1:%2").arg(major(devnum)).arg(minor(devnum)));
    }
    if (info.fsVersion.isEmpty() && mount.fsType == QLatin1String("vfat")) {
        // Without a probe the cluster count tells: FAT32 has 65525 clusters or more.
        struct statfs sf {};
        if (::statfs(QFile::encodeName(mount.mountPoint).constData(), &sf) == 0)
            info.fsVersion = sf.f_blocks >= 65525 ? QStringLiteral("FAT32") : QStringLiteral("FAT16");
    }
    return info;
}

VolumeMonitor::VolumeMonitor()
{
    // Registered so VolumeNotice can travel in queued signals. layout(false) fills the letters
    // without announcing the drives present at start.
    qRegisterMetaType<Volumes::VolumeNotice>();
    layout(false);
    watch();
}

// Needs the event loop's application object; until one exists, changes are found by the queries.
void VolumeMonitor::watch()
{
    // Refresh calls watch again, so a monitor made before the application object starts watching
    // on the first query after it exists.
    if (m_notifier || !QCoreApplication::instance())
        return;
    if (m_fd < 0)
        m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0) {
        // The kernel flags the file with POLLPRI whenever the mount table changes.
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { Refresh(); });
    }
}

VolumeMonitor &VolumeMonitor::Instance()
{
    // Created on first use and not deleted, so the instance is never destroyed at program exit.
    static VolumeMonitor *monitor = new VolumeMonitor;
    return *monitor;
}

void VolumeMonitor::SetMountTableSource(MountTableSource source)
{
    m_source = std::move(source);
    // The letters are cleared so the new source lays them out afresh, with no removal notices for
    // the old table.
    m_letters.fill(std::nullopt);
    layout(false);
}

void VolumeMonitor::PushMountTable(const QByteArray &text)
{
    // The text stays the source for later refreshes too; layout(true) announces how it differs
    // from the letters held so far.
    m_source = [text] { return text; };
    layout(true);
}

void VolumeMonitor::SetDeviceQuery(DeviceQuery query) { m_query = std::move(query); }

void VolumeMonitor::Refresh()
{
    watch();
    layout(true);
}

void VolumeMonitor::layout(bool announce)
{
    const QList<MountEntry> table = ParseMountInfo(m_source ? m_source() : readSystemTable());

    std::optional<MountEntry> rootMount;
    QList<MountEntry> volumes;
    QSet<QString> devices;
    for (const MountEntry &m : table)
        if (m.mountPoint == QLatin1String("/"))
            rootMount = m;  // the last mount on "/" is the one in force
    if (rootMount)
        devices.insert(rootMount->devNumber);
    for (const MountEntry &m : table) {
        if (m.mountPoint == QLatin1String("/") || !isVolume(m))
            continue;
        // A device mounted twice is one drive; the first mount of it stands for it.
        if (!m.source.startsWith(QLatin1String("/dev/")) || !devices.contains(m.devNumber)) {
            devices.insert(m.devNumber);
            volumes.append(m);
        }
    }

    QList<VolumeNotice> notices;
    // C follows the current root mount and gives no notices.
    m_letters[2] = rootMount;
    for (int i = 3; i < 26; ++i) {
        if (!m_letters[i])
            continue;
        const bool still = std::any_of(volumes.begin(), volumes.end(),
                                       [&](const MountEntry &m) { return sameMount(m, *m_letters[i]); });
        // A lettered mount that is gone frees its letter and is announced by that letter's bit: E
        // gives 1 << 4 = 16.
        if (!still) {
            m_letters[i].reset();
            notices.append({1u << i, NoticeKind::Removal});
        }
    }
    for (const MountEntry &m : volumes) {
        bool known = false;
        for (int i = 3; i < 26 && !known; ++i)
            known = m_letters[i] && sameMount(*m_letters[i], m);
        if (known)
            continue;
        // The first free letter from D is taken, so a new volume may fill a letter that an earlier
        // removal freed.
        for (int i = 3; i < 26; ++i)
            if (!m_letters[i]) {
                m_letters[i] = m;
                notices.append({1u << i, NoticeKind::Arrival});
                break;
            }
        // Past Z a volume gets no letter, as on Windows.
    }

    if (!announce)
        return;
    // Delivered from the event loop, as the system's device messages are.
    for (const VolumeNotice &n : notices)
        QMetaObject::invokeMethod(
            this, [this, n] { emit VolumeChanged(n); }, Qt::QueuedConnection);
}

const MountEntry *VolumeMonitor::entryOf(QChar letter) const
{
    // Case-blind: 'e' and 'E' both give index 4. Anything outside A to Z gives null.
    const int i = letter.toUpper().unicode() - 'A';
    if (i < 0 || i >= 26 || !m_letters[i])
        return nullptr;
    return &*m_letters[i];
}

quint32 VolumeMonitor::LogicalDrives()
{
    Refresh();
    quint32 mask = 0;
    for (int i = 0; i < 26; ++i)
        if (m_letters[i])
            mask |= 1u << i;
    return mask;
}

QList<Drive> VolumeMonitor::Drives()
{
    Refresh();
    QList<Drive> drives;
    for (int i = 0; i < 26; ++i)
        if (m_letters[i])
            drives.append({QChar(u'A' + i), m_letters[i]->mountPoint});
    return drives;
}

QString VolumeMonitor::RootFolder(QChar letter)
{
    Refresh();
    const MountEntry *m = entryOf(letter);
    return m ? m->mountPoint : QString();
}

int VolumeMonitor::BusType(QChar letter)
{
    Refresh();
    const MountEntry *m = entryOf(letter);
    if (!m)
        return 0;
    // ask works on a copy, so a change of m_letters during the query does not alter the entry it
    // reads.
    const MountEntry copy = *m;
    return ask(copy).busType;
}

QString VolumeMonitor::FileSystemName(QChar letter)
{
    Refresh();
    const MountEntry *m = entryOf(letter);
    if (!m)
        return QString();
    const MountEntry copy = *m;
    return FileSystemNameOf(copy, ask(copy));
}

// A device that cannot be asked is not on the USB bus and has no probed file system; the reason
// goes to the log.
DeviceInfo VolumeMonitor::ask(const MountEntry &mount) const
{
    try {
        // An injected query replaces the udev and sysfs probe, and its std::exception is caught
        // the same way.
        return m_query ? m_query(mount) : QueryDevice(mount);
    } catch (const std::exception &e) {
        qWarning("Volumes: the device of %s cannot be asked: %s", qPrintable(mount.mountPoint), e.what());
        return {};
    }
}

// These forward to the shared monitor, so each refreshes the table before it answers.
quint32 LogicalDrives() { return VolumeMonitor::Instance().LogicalDrives(); }
QString RootFolder(QChar letter) { return VolumeMonitor::Instance().RootFolder(letter); }
int BusType(QChar letter) { return VolumeMonitor::Instance().BusType(letter); }
QString FileSystemName(QChar letter) { return VolumeMonitor::Instance().FileSystemName(letter); }

}  // namespace Volumes
