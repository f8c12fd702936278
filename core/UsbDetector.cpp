/*
 * Routes volume notices to a handler through a single signal connection. The connection's lambda
 * builds a volume broadcast and calls UsbDetectorWndProc, which passes it to the one detector's
 * DeviceChange. DeviceChange picks a drive letter from the unit mask and reports it through
 * DoUsbDriveChanged to the handler. Until StartUsbDetector has set UsbDetectorObj, every message
 * is dropped.
 */
#include "core/UsbDetector.h"

#include "platform/Volumes.h"

TUSBDetector *UsbDetectorObj = nullptr;
QMetaObject::Connection OldAppWndProc;

TUSBDetector::TUSBDetector(TUsbDriveChanged NotifyProc) : fUsbDriveChanged(std::move(NotifyProc))
{
    // The check on the stored connection stops a second detector from adding a second route, which
    // would deliver each notice twice.
    if (!OldAppWndProc) {
        // Volume notices become device-change messages, as the system would send them.
        OldAppWndProc = QObject::connect(
            &Volumes::VolumeMonitor::Instance(), &Volumes::VolumeMonitor::VolumeChanged,
            &Volumes::VolumeMonitor::Instance(), [](const Volumes::VolumeNotice &notice) {
                DEV_BROADCAST_VOLUME volume{};
                volume.dbcv_size = sizeof volume;
                volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
                volume.dbcv_unitmask = notice.unitMask;
                UsbDetectorWndProc(WM_DEVICECHANGE,
                                   notice.kind == Volumes::NoticeKind::Arrival ? DBT_DEVICEARRIVAL
                                                                               : DBT_DEVICEREMOVECOMPLETE,
                                   &volume);
            });
    }
}

TUSBDetector::~TUSBDetector() = default;

void TUSBDetector::DeviceChange(unsigned, quintptr wParam, const void *lParam)
{
    QString drive = QStringLiteral("Drive ");
    if (wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE)
        return;
    const auto *header = static_cast<const DEV_BROADCAST_HDR *>(lParam);
    // lParam is read as a bare header first, and is read as the full volume struct only once its
    // type says volume.
    if (!header || header->dbch_devicetype != DBT_DEVTYP_VOLUME)
        return;
    // With several letters in one notice the highest one is reported.
    const quint32 mask = static_cast<const DEV_BROADCAST_VOLUME *>(lParam)->dbcv_unitmask & 0x3FFFFFFu;
    if (mask == 0)
        return;  // names no drive letter
    int i = 0;
    // Shifts until only the top set bit is left; for mask 0b10100 (C and E), i ends at 4, giving
    // 'E'.
    while ((mask >> i) != 1u)
        ++i;
    const QChar letter(u'A' + i);
    drive += letter;
    drive += QLatin1Char(':');
    DoUsbDriveChanged(letter, drive, wParam == DBT_DEVICEARRIVAL);
}

void TUSBDetector::DoUsbDriveChanged(QChar Drv, const QString &Drive, bool Attached)
{
    if (fUsbDriveChanged)
        fUsbDriveChanged(this, Drv, Drive, Attached);
}

void StartUsbDetector(TUsbDriveChanged NotifyProc)
{
    if (!UsbDetectorObj)
        UsbDetectorObj = new TUSBDetector(std::move(NotifyProc));
}

void UsbDetectorWndProc(unsigned Msg, quintptr wParam, const void *lParam)
{
    // Any other message, or one arriving before a detector exists, is ignored.
    if (Msg == WM_DEVICECHANGE && UsbDetectorObj)
        UsbDetectorObj->DeviceChange(Msg, wParam, lParam);
}
