#pragma once
// Turns the volume notices of the platform into calls of one handler: an arrival or a removal of a
// drive letter. The detector is made once, by the main window, and lives until the process ends.
#include <QChar>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>

// The handler: Sender is the detector, Drv the letter 'A'..'Z', Drive "Drive X:", Attached true
// for an arrival and false for a removal. Empty when unset.
using TUsbDriveChanged = std::function<void(QObject *Sender, QChar Drv, const QString &Drive, bool Attached)>;

// The device-change message and its volume broadcast, laid out as the system's are.
constexpr unsigned WM_DEVICECHANGE = 0x0219;
constexpr quintptr DBT_DEVICEARRIVAL = 0x8000;
constexpr quintptr DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr quint32 DBT_DEVTYP_VOLUME = 2;

struct DEV_BROADCAST_HDR {
    quint32 dbch_size;
    quint32 dbch_devicetype;
    quint32 dbch_reserved;
};

struct DEV_BROADCAST_VOLUME {
    quint32 dbcv_size;
    quint32 dbcv_devicetype;
    quint32 dbcv_reserved;
    quint32 dbcv_unitmask;  // bit 0 = A
    quint16 dbcv_flags;
};

class TUSBDetector : public QObject {
    Q_OBJECT
public:
    explicit TUSBDetector(TUsbDriveChanged NotifyProc);
    ~TUSBDetector() override;

    TUsbDriveChanged OnUsbDriveChanged() const { return fUsbDriveChanged; }
    void SetOnUsbDriveChanged(TUsbDriveChanged handler) { fUsbDriveChanged = std::move(handler); }

    // One device-change message; only volume arrivals and removals are reported.
    void DeviceChange(unsigned Msg, quintptr wParam, const void *lParam);
    // Every report passes here on its way to the handler.
    virtual void DoUsbDriveChanged(QChar Drv, const QString &Drive, bool Attached);

private:
    TUsbDriveChanged fUsbDriveChanged;
};

// The single detector; null until StartUsbDetector first runs, never freed.
extern TUSBDetector *UsbDetectorObj;
// The route from the volumes layer to the detector; empty until installed, installed once.
extern QMetaObject::Connection OldAppWndProc;

// Makes the detector with this handler; a later call changes nothing.
void StartUsbDetector(TUsbDriveChanged NotifyProc);
// Receives every device-change message and hands it to the detector.
void UsbDetectorWndProc(unsigned Msg, quintptr wParam, const void *lParam);
