/*
 * Finds drive letters on the USB bus by asking the volumes layer for each present drive's bus
 * type. A failed query is logged and counted as not USB.
 */
#include "core/USBAttached.h"

#include "core/ErrorLog.h"
#include "platform/Volumes.h"

namespace {
constexpr int BusTypeUsb = 7;
}

int GetDriveBusType(char Drv)
{
    // Upper case is folded to lower case; anything outside 'a'..'z' returns 0 without asking the
    // volumes layer.
    const char lower = (Drv >= 'A' && Drv <= 'Z') ? char(Drv - 'A' + 'a') : Drv;
    if (lower < 'a' || lower > 'z')
        return 0;
    try {
        return Volumes::BusType(QChar(lower));
    } catch (const std::exception &e) {
        // A drive that cannot be asked counts as not on the USB bus.
        ErrorLog::WarnHandled(QStringLiteral("Bus type of drive %1").arg(QChar(lower)), e);
        return 0;
    }
}

char FirstUsbDrive()
{
    const quint32 drives = Volumes::LogicalDrives();
    // Bit i of the mask is drive 'a' + i; scanning from bit 0 makes the lowest letter win.
    for (int i = 0; i < 26; ++i)
        if ((drives >> i) & 1u && GetDriveBusType(char('a' + i)) == BusTypeUsb)
            return char('A' + i);
    return '-';
}

int CountUsbDrives()
{
    const quint32 drives = Volumes::LogicalDrives();
    int count = 0;
    for (int i = 0; i < 26; ++i)
        if ((drives >> i) & 1u && GetDriveBusType(char('a' + i)) == BusTypeUsb)
            ++count;
    return count;
}
