/*
 * Sends the logger's commands over USB HID and holds the debug page's logic. Every command goes
 * through send. It fills the global USBCmnd, packs it high byte first into OutStr and sends a
 * zero-padded report of the device's output length. LoadTxMemo then prints that same buffer. The
 * clear-log sequence is a small state kept in ClrLogState and advanced by the window's timer.
 */
#include "core/HidLink.h"

#include "platform/Exception.h"
#include "platform/Hid.h"

#include <QByteArray>
#include <cstring>

USBCmnd_t USBCmnd;

namespace {
constexpr char LoggerInstanceId[] = "VID_0471&PID_8006";
constexpr char LoggerName[] = "Dovra Load Safety System";
constexpr int HighestNamedEvent = 80;  // event numbers above have no name in this program
}

bool HidLink::IsLogger(const TnrDevice &device)
{
    return device.InstanceId.contains(QLatin1String(LoggerInstanceId), Qt::CaseSensitive)
           || device.NameFriendly == QLatin1String(LoggerName);
}

QString HidLink::ConnectUSB()
{
    const int count = m_hid.DeviceCount();
    // Each match is selected and activated in turn, so with several loggers the last one in the
    // list ends up selected.
    for (int i = 0; i < count; ++i)
        if (IsLogger(m_hid.Device(i))) {
            m_hid.SetDeviceIndex(i);
            m_hid.SetActive(USBEnabled);
        }
    // The caption follows USBEnabled only, whether or not a logger was found.
    return USBEnabled ? QStringLiteral("USB Enabled") : QStringLiteral("USB Disabled");
}

void HidLink::DisconnectUSB() { m_hid.SetActive(false); }

void HidLink::send(std::uint8_t group, std::uint8_t code, std::uint16_t param1, std::uint16_t param2)
{
    USBCmnd.CmdGroup = group;
    USBCmnd.CmdCode = code;
    USBCmnd.CmdParam1 = param1;
    USBCmnd.CmdParam2 = param2;
    OutStr[0] = 0;  // report id
    OutStr[1] = USBCmnd.CmdGroup;
    OutStr[2] = USBCmnd.CmdCode;
    // Parameters go out high byte first: DvrIDPos 1026 (0x0402) becomes 04 02, so GetDovraID sends
    // 00 00 04 04 02 00 00.
    OutStr[3] = std::uint8_t(USBCmnd.CmdParam1 >> 8);
    OutStr[4] = std::uint8_t(USBCmnd.CmdParam1 & 0xFF);
    OutStr[5] = std::uint8_t(USBCmnd.CmdParam2 >> 8);
    OutStr[6] = std::uint8_t(USBCmnd.CmdParam2 & 0xFF);
    // A device with longer reports gets a zero tail beyond the buffer, never bytes past its end.
    QByteArray report(m_hid.OutputReportLength(), '\0');
    // Copies no more than the 21 buffer bytes and no more than the report length; a shorter report
    // drops the tail.
    std::memcpy(report.data(), OutStr.data(), std::min<size_t>(size_t(report.size()), OutStr.size()));
    m_hid.SendData(report.constData(), int(report.size()));
}

void HidLink::GetDovraID() { send(0, 4, DvrIDPos, 0); }
void HidLink::GetBoardType() { send(1, 3, 0, 0); }
void HidLink::ClearLog() { send(1, 2, 0, 0); }
void HidLink::QueryBtnClick() { send(1, 1, LogPos, 0); }

void HidLink::SendQuery(const std::uint16_t &QueryPos)
{
    // Page 2 puts 01 00 in the last two bytes; page 1 sends zeros.
    send(1, 1, QueryPos, LogPage2 ? 0x0100 : 0);
}

QString HidLink::LoadTxMemo(const QString &Cmnd) const
{
    const int length = m_hid.OutputReportLength();
    QString line = QStringLiteral("HID TxData: %1 bytes [%2] ").arg(length).arg(Cmnd);
    for (int i = 0; i < length; ++i) {
        // Positions beyond OutStr print as 00, matching the zero tail that send puts in the
        // report.
        const std::uint8_t byte = size_t(i) < OutStr.size() ? OutStr[size_t(i)] : 0;
        // Each byte prints as two upper-case hex digits, so 10 prints as 0A.
        line += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return line;
}

QString HidLink::StartDownloadRequest()
{
    // Position and page are reset first, so the memo label is always LogReq(1) here.
    LogPos = 0;
    LogPage2 = false;
    SendQuery(LogPos);
    return LoadTxMemo(LogPage2 ? QStringLiteral("LogReq(2)") : QStringLiteral("LogReq(1)"));
}

bool HidLink::ClearLogGBClick()
{
    // A click while a clear is pending or sent is ignored, and the timer is left as it is.
    if (ClrLogState != 0)
        return false;
    ClrLogState = 1;
    return true;
}

bool HidLink::ClearLogStateMachine()
{
    switch (ClrLogState) {
    case 0:
        return false;
    case 1:
        // The state moves to 2 before ClearLog, so the command goes out once per click.
        ClrLogState = 2;
        ClearLog();
        return true;
    default:
        return true;  // no reply is read, so the sequence stays here
    }
}

std::uint16_t EventWordOf(const QString &typed)
{
    bool ok = false;
    // Surrounding blanks are allowed, and the value is cut to its low 16 bits, so -1 gives 0xFFFF
    // and 65537 gives 1.
    const qlonglong value = typed.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(typed));
    return std::uint16_t(quint64(value) & 0xFFFF);
}

EventWordLabels EventLabelsOf(const LogEventRec_t &rec, bool setState)
{
    EventWordLabels labels;
    labels.Event = QString::number(rec.EventNo);
    labels.EventType = QString::number(rec.EventType);
    // Numbers up to 80 leave EventStr empty, and the label keeps its current text.
    if (rec.EventNo > HighestNamedEvent)
        labels.EventStr = QStringLiteral("Undefined!");
    labels.ErrorState = setState ? QStringLiteral("On") : QStringLiteral("Off");
    return labels;
}

QString ToggleStoreFlag(bool &LogToDataBase)
{
    // Flips the flag in place; the caption names the new state.
    LogToDataBase = !LogToDataBase;
    return LogToDataBase ? QStringLiteral("Save 2 Database") : QStringLiteral("Database Disabled");
}
