/*
 * Turns the backend's devices into TnrDevice entries and keeps at most one link open. Opening
 * starts a reading thread that passes each input report to the receive handler copied at that
 * moment. Closing sets a stop flag, waits for the thread, then drops the link. The device list is
 * cached and refreshed through the backend's change watch, or read afresh on each use when changes
 * cannot be watched. A lost device is reported back on the object's own thread, where a generation
 * number keeps a stale notice from closing a newer link.
 */
#include "platform/Hid.h"

#include <QMetaObject>

#include <vector>

namespace {

// hidraw hands over one report per read; 16 KiB is the kernel's largest.
constexpr int ReadBufferSize = 16384;
// How long one read waits, and so how long closing the link may take.
constexpr int ReadTimeoutMs = 50;

TnrDevice deviceOf(const Hid::DeviceEntry &entry)
{
    TnrDevice device;
    // Example: vendor 0x471 and product 0x8006 give "HID\VID_0471&PID_8006\" followed by the path;
    // the path is appended after toUpper, so it keeps its case.
    device.InstanceId = QStringLiteral("HID\\VID_%1&PID_%2\\")
                            .arg(entry.vendorId, 4, 16, QLatin1Char('0'))
                            .arg(entry.productId, 4, 16, QLatin1Char('0'))
                            .toUpper()
                        + entry.path;
    device.NameFriendly = entry.product;
    device.Path = entry.path;
    return device;
}

}  // namespace

TnrHid::TnrHid(QObject *parent, std::unique_ptr<Hid::Backend> backend)
    : QObject(parent), m_backend(backend ? std::move(backend) : Hid::MakeHidapiBackend())
{
    m_watching = m_backend->WatchChanges([this] { WMDeviceChange(); });
}

TnrHid::~TnrHid() { close(false); }

const QList<TnrDevice> &TnrHid::devices()
{
    if (!m_listRead || !m_watching)
        WMDeviceChange();
    return m_devices;
}

bool TnrHid::WMDeviceChange()
{
    QList<TnrDevice> fresh;
    for (const Hid::DeviceEntry &entry : m_backend->Enumerate())
        fresh.append(deviceOf(entry));
    // Devices are compared by instance ID and in order; the first read always counts as a change.
    const bool changed = !m_listRead || fresh.size() != m_devices.size()
                         || !std::equal(fresh.begin(), fresh.end(), m_devices.begin(),
                                        [](const TnrDevice &a, const TnrDevice &b) { return a.InstanceId == b.InstanceId; });
    m_devices = std::move(fresh);
    m_listRead = true;
    return changed;
}

int TnrHid::DeviceCount() { return int(devices().size()); }

TnrDevice TnrHid::Device(int index)
{
    const QList<TnrDevice> &list = devices();
    if (index < 0 || index >= list.size())
        throw EHidError(QStringLiteral("HID device index %1 out of bounds (%2 devices)").arg(index).arg(list.size()));
    return list[index];
}

void TnrHid::SetDeviceIndex(int index)
{
    // The same index does nothing even while closed.
    if (index == m_deviceIndex)
        return;
    m_deviceIndex = index;
    if (Active()) {
        // Moving raises OnClose first; if the reopening throws, the link stays closed.
        close(true);
        open();
    }
}

void TnrHid::SetActive(bool active)
{
    if (active == Active())
        return;
    if (active)
        open();
    else
        close(true);
}

void TnrHid::open()
{
    const TnrDevice device = Device(m_deviceIndex);
    std::unique_ptr<Hid::Link> link = m_backend->Open(device.Path);
    if (!link)
        throw EHidError(QStringLiteral("HID device %1 could not be opened").arg(device.Path));
    m_outputReportLength = link->OutputReportLength();
    m_link = std::move(link);
    m_stop = false;
    // The handler is copied here, and each opening gets a new generation.
    m_reader = std::thread(&TnrHid::readLoop, this, OnAfterReceive, ++m_generation);
}

void TnrHid::close(bool raiseOnClose)
{
    if (!m_link)
        return;
    m_stop = true;
    // The thread checks the flag after every read, so the join waits about one read timeout, plus
    // any handler still running.
    if (m_reader.joinable())
        m_reader.join();
    // The link is released only after the join, so the reader never uses a freed link.
    m_link.reset();
    if (raiseOnClose && OnClose)
        OnClose(this);
}

void TnrHid::readLoop(TAfterReceiveEvent receive, quint64 generation)
{
    Hid::Link *link = m_link.get();
    std::vector<quint8> buffer(ReadBufferSize);
    while (!m_stop) {
        const int received = link->Read(buffer.data(), int(buffer.size()), ReadTimeoutMs);
        // The thread ends without touching m_link; the queued call closes the link on the object's
        // thread, and close still joins the ended thread.
        if (received < 0) {
            // The device went: the link is closed on the component's own thread, as a close by
            // the program would be, unless it was closed or reopened meanwhile.
            QMetaObject::invokeMethod(
                this, [this, generation] {
                    // A notice from an earlier opening finds a newer generation and leaves that
                    // link open.
                    if (m_link && m_generation == generation)
                        SetActive(false);
                },
                Qt::QueuedConnection);
            return;
        }
        if (received > 0 && receive) {
            // No handler boundary runs on this thread: an error here would end the program.
            try {
                receive(this, buffer.data(), quint32(received));
            } catch (const std::exception &e) {
                qWarning("HID: the receive handler failed: %s", e.what());
            }
        }
    }
}

bool TnrHid::SendData(const void *Buffer, int Count)
{
    // A closed link or a count of zero or less sends nothing.
    if (!m_link || Count <= 0)
        return false;
    return m_link->Write(static_cast<const quint8 *>(Buffer), Count);
}
