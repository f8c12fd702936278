#pragma once
// HID component stand-in: a device list, one link to the selected device, output reports, and a
// reading thread of its own that hands every input report to OnAfterReceive. The devices come from
// a backend (hidapi over hidraw in production) that tests replace, so no hardware is needed.
#include "platform/Exception.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

HV_DECLARE_EXCEPTION(EHidError)  // a device that cannot be listed or opened

namespace Hid {

// One HID device as a backend lists it.
struct DeviceEntry {
    QString path;  // "/dev/hidraw3"
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString product;  // the device's product string
};

// An opened device. Read runs on the component's reading thread while Write is called from the
// component's thread, so an implementation must allow both at once.
class Link {
public:
    virtual ~Link() = default;
    // Writes one output report (report id first); false when the device refused it.
    virtual bool Write(const quint8 *data, int length) = 0;
    // Waits up to timeoutMs for one input report: its length, 0 on time-out, -1 when the device
    // is gone or failed.
    virtual int Read(quint8 *buffer, int capacity, int timeoutMs) = 0;
    // The longest output report in bytes with its report id byte, 0 when the device has none.
    virtual int OutputReportLength() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual QList<DeviceEntry> Enumerate() = 0;
    // Raises EHidError when the device cannot be opened.
    virtual std::unique_ptr<Link> Open(const QString &path) = 0;
    // Calls changed, on the calling thread's event loop, whenever a device comes or goes.
    // False when changes cannot be watched; the list is then read afresh on every use.
    virtual bool WatchChanges(std::function<void()> changed) = 0;
};

// hidapi over hidraw, with a udev monitor on the hidraw subsystem for arrivals and removals.
std::unique_ptr<Backend> MakeHidapiBackend();

// The output report length that Windows reports for a report descriptor: the longest output
// report in bytes plus one byte for the report id; 0 when the descriptor declares no output.
int OutputReportLengthOf(const QByteArray &descriptor);

}  // namespace Hid

struct TnrDevice {
    QString InstanceId;    // "HID\VID_0471&PID_8006\" followed by the device path
    QString NameFriendly;  // the product string
    QString Path;
};

class TnrHid : public QObject {
    Q_OBJECT
public:
    using TCloseEvent = std::function<void(TnrHid *Sender)>;
    // Runs on the component's reading thread; the buffer is valid for the call only.
    using TAfterReceiveEvent = std::function<void(TnrHid *Com, const quint8 *Buffer, quint32 Received)>;

    // Without a backend the component uses hidapi.
    explicit TnrHid(QObject *parent = nullptr, std::unique_ptr<Hid::Backend> backend = nullptr);
    ~TnrHid() override;  // closes the link without raising OnClose

    int DeviceCount();
    TnrDevice Device(int index);  // raises EHidError for an index outside the list

    int DeviceIndex() const { return m_deviceIndex; }
    // Selects the device that the link opens; while the link is open it moves to that device.
    void SetDeviceIndex(int index);

    bool Active() const { return m_link != nullptr; }
    // True opens the link to the selected device (EHidError when it cannot), false closes it;
    // assigning the current value does nothing.
    void SetActive(bool active);

    // Writes Count bytes of Buffer as one output report; false (nothing sent) while closed.
    bool SendData(const void *Buffer, int Count);
    // Of the device opened last; 0 before any device was opened.
    int OutputReportLength() const { return m_outputReportLength; }

    // Reads the device list afresh; the backend's change watch calls it as devices come and go.
    // True when the list changed.
    bool WMDeviceChange();

    // Raised after the link has closed (by Active := False or because the device went).
    TCloseEvent OnClose;
    // Taken when the link opens; a change while it is open applies from the next opening.
    TAfterReceiveEvent OnAfterReceive;

private:
    const QList<TnrDevice> &devices();
    void open();
    void close(bool raiseOnClose);
    void readLoop(TAfterReceiveEvent receive, quint64 generation);

    std::unique_ptr<Hid::Backend> m_backend;
    QList<TnrDevice> m_devices;
    bool m_listRead = false;
    bool m_watching = false;
    int m_deviceIndex = 0;
    int m_outputReportLength = 0;
    std::unique_ptr<Hid::Link> m_link;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    quint64 m_generation = 0;  // which opening a lost-device notice belongs to
};
