#pragma once
// The command link to the logger over USB HID and the logic of the debug page, without widgets:
// the main window's handlers forward here and do the widget work (timers, memos, labels).
#include "store/BtchRec.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct TnrDevice;
class TnrHid;

#pragma pack(push, 1)
// One command as the logger's protocol names its fields; the parameters sit low byte first here
// and go out high byte first in the report.
struct USBCmnd_t {
    std::uint8_t all_cmnd = 0;  // not used
    std::uint8_t CmdGroup = 0;
    std::uint8_t CmdCode = 0;
    std::uint16_t CmdParam1 = 0;
    std::uint16_t CmdParam2 = 0;
};
#pragma pack(pop)
static_assert(sizeof(USBCmnd_t) == 7);

// The command record that every send fills.
extern USBCmnd_t USBCmnd;

// The output report buffer: each send rewrites bytes 0 to 6, the rest stays zero.
using OutStr_t = std::array<std::uint8_t, 21>;

class HidLink {
public:
    explicit HidLink(TnrHid &hid) : HidLink(hid, m_own.USBEnabled, m_own.DvrIDPos, m_own.ClrLogState) {}
    // A link whose switch, unit-ID position and clear-display state are the main window's own
    // fields, so the window and the link never hold two copies of them.
    HidLink(TnrHid &hid, bool &usbEnabled, std::uint16_t &dvrIDPos, std::uint8_t &clrLogState)
        : USBEnabled(usbEnabled), DvrIDPos(dvrIDPos), ClrLogState(clrLogState), m_hid(hid)
    {
    }
    HidLink(const HidLink &) = delete;
    HidLink &operator=(const HidLink &) = delete;

    // The logger: its vendor and product id in the instance id, or its product name (both exact).
    static bool IsLogger(const TnrDevice &device);

    // Selects every logger in list order (the last one stays selected) and applies USBEnabled;
    // returns the connect button's caption. Errors of the device list pass to the caller.
    QString ConnectUSB();
    void DisconnectUSB();

    void GetDovraID();    // 00 00 04 <DvrIDPos> 00 00
    void GetBoardType();  // 00 01 03 00 00 00 00
    void ClearLog();      // 00 01 02 00 00 00 00
    void QueryBtnClick(); // log request at LogPos
    void SendQuery(const std::uint16_t &QueryPos);

    // The line that shows the report just sent: "HID TxData: 7 bytes [LogReq(1)] 00 01 01 ... ".
    QString LoadTxMemo(const QString &Cmnd) const;
    // The link's part of a download start: the first log request from position 0, page 1; returns
    // the memo line of that request.
    QString StartDownloadRequest();

    // Clear-display sequence: true when the clear timer must be switched on (idle only).
    bool ClearLogGBClick();
    // One tick of the clear timer; false when the timer must be switched off.
    bool ClearLogStateMachine();

    bool &USBEnabled;  // master switch; nothing sets it
    std::uint16_t &DvrIDPos;
    std::uint8_t &ClrLogState;  // 0 idle, 1 clear requested, 2 clear sent
    std::uint16_t LogPos = 0;
    bool LogPage2 = false;
    OutStr_t OutStr{};

private:
    struct OwnState {
        bool USBEnabled = false;
        std::uint16_t DvrIDPos = 1026;
        std::uint8_t ClrLogState = 0;
    };

    void send(std::uint8_t group, std::uint8_t code, std::uint16_t param1, std::uint16_t param2);

    TnrHid &m_hid;
    OwnState m_own;  // used when no window lends its fields
};

// The debug page's event-word decoder.
struct EventWordLabels {
    QString Event;                    // the event number
    QString EventType;
    std::optional<QString> EventStr;  // "Undefined!" above 80; else the label keeps its text
    QString ErrorState;               // "On" / "Off"
};
// The low 16 bits of the number typed; raises EConvertError for a text that is no integer.
std::uint16_t EventWordOf(const QString &typed);
EventWordLabels EventLabelsOf(const LogEventRec_t &rec, bool setState);

// Toggles the log reader's store flag; returns the button's new caption.
QString ToggleStoreFlag(bool &LogToDataBase);
