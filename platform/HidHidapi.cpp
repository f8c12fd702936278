// The production HID backend: hidapi over hidraw, the report descriptor through the hidraw ioctl,
// and a udev monitor on the hidraw subsystem for devices that come and go.
#include "platform/Hid.h"

#include <QFile>
#include <QSocketNotifier>

#include <hidapi/hidapi.h>
#include <libudev.h>
#include <linux/hidraw.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Hid {

namespace {

// Backs HID access with hidapi and udev. Enumerate copies the hid_enumerate list into DeviceEntry
// values. Open wraps an opened hid_device in a HidapiLink, whose output report length is measured
// by OutputReportLengthOf from the descriptor that reportDescriptor reads through hidraw ioctls.
// WatchChanges builds a udev monitor filtered to hidraw, and a QSocketNotifier on the monitor's fd
// drains queued events and then calls the caller's callback. The destructor drops the notifier
// before unreffing the monitor whose fd it watches.
QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The descriptor of an opened hidraw node; empty when the kernel does not hand it over.
QByteArray reportDescriptor(const QString &path)
{
    // This separate read-only descriptor is closed before returning, so hidapi's own handle is
    // untouched; if it cannot be opened, the empty result makes OutputReportLengthOf return 0.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        qWarning("HID: %s cannot be opened for its report descriptor: %s", qPrintable(path), std::strerror(errno));
        return {};
    }
    QByteArray out;
    int size = 0;
    hidraw_report_descriptor descriptor{};
    // The size is checked against HID_MAX_DESCRIPTOR_SIZE, the capacity of descriptor.value,
    // before HIDIOCGRDESC fills that array.
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
        descriptor.size = quint32(size);
        if (::ioctl(fd, HIDIOCGRDESC, &descriptor) == 0)
            out = QByteArray(reinterpret_cast<const char *>(descriptor.value), size);
    }
    // An empty result covers a failed ioctl and a reported size that is zero or over the limit.
    if (out.isEmpty())
        qWarning("HID: no report descriptor from %s: %s", qPrintable(path), std::strerror(errno));
    ::close(fd);
    return out;
}

class HidapiLink : public Link {
public:
    HidapiLink(hid_device *device, int outputReportLength) : m_device(device), m_outputReportLength(outputReportLength) {}
    ~HidapiLink() override { hid_close(m_device); }

    // hidapi keeps one error text per device, so reading and writing take turns.
    bool Write(const quint8 *data, int length) override
    {
        std::lock_guard lock(m_mutex);
        // A short write or hidapi's -1 does not equal length, so either is logged and returned as
        // false.
        const int written = hid_write(m_device, data, size_t(length));
        if (written != length)
            qWarning("HID: output report of %d bytes not written: %ls", length, hid_error(m_device));
        return written == length;
    }

    int Read(quint8 *buffer, int capacity, int timeoutMs) override
    {
        std::lock_guard lock(m_mutex);
        // The lock is held for the whole timeout, so a concurrent Write can wait up to timeoutMs.
        return hid_read_timeout(m_device, buffer, size_t(capacity), timeoutMs);
    }

    int OutputReportLength() override { return m_outputReportLength; }

private:
    hid_device *m_device;
    // This is 0 when no Output item was found; otherwise it is the longest output report in bytes
    // plus one, capped at 16384.
    int m_outputReportLength;
    std::mutex m_mutex;
};

class HidapiBackend : public Backend {
public:
    HidapiBackend()
    {
        if (hid_init() != 0)
            qWarning("HID: hidapi could not be initialised");
    }

    ~HidapiBackend() override
    {
        m_notifier.reset();
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        if (m_udev)
            udev_unref(m_udev);
    }

    QList<DeviceEntry> Enumerate() override
    {
        QList<DeviceEntry> out;
        // Vendor and product 0 match every device; the fields are copied into QStrings before the
        // list is freed.
        hid_device_info *list = hid_enumerate(0, 0);
        for (const hid_device_info *d = list; d; d = d->next) {
            DeviceEntry entry;
            entry.path = QString::fromLocal8Bit(d->path);
            entry.vendorId = d->vendor_id;
            entry.productId = d->product_id;
            if (d->product_string)
                entry.product = QString::fromWCharArray(d->product_string);
            out.append(entry);
        }
        hid_free_enumeration(list);
        return out;
    }

    std::unique_ptr<Link> Open(const QString &path) override
    {
        hid_device *device = hid_open_path(QFile::encodeName(path).constData());
        if (!device)
            throw EHidError(QStringLiteral("HID device %1 could not be opened: %2").arg(path, systemError(errno)));
        return std::make_unique<HidapiLink>(device, OutputReportLengthOf(reportDescriptor(path)));
    }

    bool WatchChanges(std::function<void()> changed) override
    {
        m_udev = udev_new();
        m_monitor = m_udev ? udev_monitor_new_from_netlink(m_udev, "udev") : nullptr;
        if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0
            || udev_monitor_enable_receiving(m_monitor) < 0) {
            // m_udev and m_monitor may already be set here; the destructor unrefs them.
            qWarning("HID: no udev monitor; the device list is read afresh on every use");
            return false;
        }
        m_notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this, changed] {
            // Pending events are received and discarded until none is returned, so each activation
            // calls changed() once however many devices came or went.
            while (udev_device *device = udev_monitor_receive_device(m_monitor))
                udev_device_unref(device);
            changed();
        });
        return true;
    }

private:
    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace

std::unique_ptr<Backend> MakeHidapiBackend() { return std::make_unique<HidapiBackend>(); }

}  // namespace Hid
