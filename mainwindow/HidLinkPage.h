#pragma once
// The USB HID command link to the logger and the "Debug Sheet" page: the link's buttons, the
// three timers, the sent-report memo, the event-word decoder and the store-flag toggle. The link's
// master switch stays off, so no report reaches a device; the component only keeps its device list.
#include "core/HidLink.h"
#include "platform/Hid.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

class TMainFrm;
namespace Ui {
class TMainFrm;
}

// The window message that the component's device watch delivers to the main window.
constexpr std::uint32_t WM_DEVICECHANGE = 537;
struct TMessage {
    std::uint32_t Msg = WM_DEVICECHANGE;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

// Double clicks on a memo's text area, as a signal the connect helper can take.
class MemoDoubleClicks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;
signals:
    void DoubleClicked();
};

class HidLinkPage {
public:
    using BackendFactory = std::function<std::unique_ptr<Hid::Backend>()>;
    // Where the component's devices come from (hidapi unless a test plays them).
    static void SetBackendFactory(BackendFactory factory);

    // Makes the component (form.nrHid1) and the link over it.
    explicit HidLinkPage(TMainFrm &form);
    ~HidLinkPage();

    // Connects the page's controls, the menu item and the component's events.
    void Connect();
    HidLink &Link() { return m_link; }

    // A device came or went: the component reads its list again and the device box follows it.
    void DeviceChange();
    void ConnectUSB();
    void DisconnectUSB();
    void GetDovraIDBtnClick();
    void DownloadBtnClick();
    void DownLoadStopGBClick();
    void LoadTxMemo(const QString &Cmnd);
    void ClearLogGBClick();
    void ClearLogStateMachine();
    void GetLogEventGBClick();
    void SaveToDataBaseGBClick();
    void MemoDblClick();
    void AdvGlowButton1Click();   // clears both memos
    void nrHid1Close();
    // Runs on the component's reading thread; no reply is processed.
    static void nrHid1AfterReceive(TnrHid *, const quint8 *, quint32) {}

private:
    void FillDeviceBox();

    TMainFrm &m_form;
    Ui::TMainFrm *ui;
    std::unique_ptr<TnrHid> m_hid;
    HidLink m_link;
};
