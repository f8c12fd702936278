/*
 * Runs the USB HID link page of the main form. A TnrHid component is built over a backend from a
 * replaceable factory, hidapi by default, wrapped so that device changes reach the main window's
 * device-change handler inside RunHandler. The link object gets the component, the form's
 * USBEnabled and DvrIDPos fields and ClrLogState. Connect wires the page's buttons, menu items and
 * memo double clicks, sets the component's close and receive callbacks and fills the device box.
 * The download and ID requests start the form's query timer, and clearing the log starts its
 * clear-log timer.
 */
#include "mainwindow/HidLinkPage.h"

#include "core/LogRecords.h"
#include "mainwindow/LogImportPage.h"
#include "mainwindow/MainForm.h"
#include "platform/Exception.h"
#include "platform/boundary/HandlerBoundary.h"
#include "store/L3Data.h"
#include "ui_MainForm.h"

#include <QEvent>
#include <QTimer>

namespace {

HidLinkPage::BackendFactory &Factory()
{
    // A function-local static, so a factory set through SetBackendFactory before a page is built
    // is used by every later MakeBackend; it starts empty.
    static HidLinkPage::BackendFactory factory;
    return factory;
}

// The backend as given, with its device watch delivered to the main window as a device-change
// message, which hands it on to the component.
class WindowMessageBackend : public Hid::Backend {
public:
    WindowMessageBackend(std::unique_ptr<Hid::Backend> inner, TMainFrm &form) : m_inner(std::move(inner)), m_form(form) {}
    QList<Hid::DeviceEntry> Enumerate() override { return m_inner->Enumerate(); }
    std::unique_ptr<Hid::Link> Open(const QString &path) override { return m_inner->Open(path); }
    // The watch callback passed in is not used; the inner backend's watch instead builds a
    // device-change message and hands it to the form.
    bool WatchChanges(std::function<void()>) override
    {
        return m_inner->WatchChanges([form = &m_form] {
            RunHandler([form] {
                TMessage msg;
                form->WMDeviceChange(msg);
            });
        });
    }

private:
    std::unique_ptr<Hid::Backend> m_inner;
    TMainFrm &m_form;
};

std::unique_ptr<Hid::Backend> MakeBackend(TMainFrm &form)
{
    // An empty factory falls back to the hidapi backend.
    std::unique_ptr<Hid::Backend> inner = Factory() ? Factory()() : Hid::MakeHidapiBackend();
    return std::make_unique<WindowMessageBackend>(std::move(inner), form);
}

TdmDataBase &DataModule()
{
    // Without dmDataBase the caller gets an Exception instead of a null reference.
    if (!dmDataBase)
        throw Exception(QStringLiteral("The data module does not exist"));
    return *dmDataBase;
}

// The page's data labels show "<caption> : <data>".
void SetLabelData(QLabel *label, const QString &data)
{
    // The caption is the text before the first " : ", so "Event : 3" with data "7" becomes "Event
    // : 7", and a plain "Event" also becomes "Event : 7".
    label->setText(label->text().section(QStringLiteral(" : "), 0, 0) + QStringLiteral(" : ") + data);
}

}  // namespace

bool MemoDoubleClicks::eventFilter(QObject *watched, QEvent *event)
{
    // The double click is reported but not consumed: the base eventFilter returns false, so the
    // memo still receives it.
    if (event->type() == QEvent::MouseButtonDblClick)
        emit DoubleClicked();
    return QObject::eventFilter(watched, event);
}

void HidLinkPage::SetBackendFactory(BackendFactory factory) { Factory() = std::move(factory); }

HidLinkPage::HidLinkPage(TMainFrm &form)
    : m_form(form), ui(form.ui.get()), m_hid(std::make_unique<TnrHid>(nullptr, MakeBackend(form))),
      m_link(*m_hid, form.USBEnabled, form.DvrIDPos, ClrLogState)
{
    m_hid->setObjectName(QStringLiteral("nrHid1"));
    // The form's nrHid1 points at this page's component; the destructor clears it only while it
    // still points here, so a pointer set by a later page stays.
    form.nrHid1 = m_hid.get();
}

HidLinkPage::~HidLinkPage()
{
    if (m_form.nrHid1 == m_hid.get())
        m_form.nrHid1 = nullptr;
}

void HidLinkPage::Connect()
{
    TMainFrm *form = &m_form;
    ConnectHandler(ui->ConnectBtn, &QPushButton::clicked, form, [this] { ConnectUSB(); });
    ConnectHandler(ui->DisconnectBtn, &QPushButton::clicked, form, [this] { DisconnectUSB(); });
    ConnectHandler(ui->DownloadBtn, &QPushButton::clicked, form, [this] { DownloadBtnClick(); });
    ConnectHandler(ui->StopDownLoadBTN, &QPushButton::clicked, form, [this] { DownLoadStopGBClick(); });
    // Both stop buttons lead to the same handler, as do the clear-log menu item and button below.
    ConnectHandler(ui->DownLoadStopGB, &QPushButton::clicked, form, [this] { DownLoadStopGBClick(); });
    ConnectHandler(ui->GetDovraIDBtn, &QPushButton::clicked, form, [this] { GetDovraIDBtnClick(); });
    ConnectHandler(ui->ClearDisplayUnit, &QAction::triggered, form, [this] { ClearLogGBClick(); });
    ConnectHandler(ui->ClearLogGB, &QPushButton::clicked, form, [this] { ClearLogGBClick(); });
    ConnectHandler(ui->ReadBoardTypeGB, &QPushButton::clicked, form, [this] { m_link.GetBoardType(); });
    ConnectHandler(ui->GetLogEventGB, &QPushButton::clicked, form, [this] { GetLogEventGBClick(); });
    ConnectHandler(ui->SaveToDataBaseGB, &QPushButton::clicked, form, [this] { SaveToDataBaseGBClick(); });
    ConnectHandler(ui->AdvGlowButton1, &QPushButton::clicked, form, [this] { AdvGlowButton1Click(); });
    for (QPlainTextEdit *memo : {ui->RxMemo, ui->TxMemo}) {
        // Each memo gets its own filter, parented to the memo and watching its viewport, which is
        // where a text edit's mouse events arrive.
        auto *clicks = new MemoDoubleClicks(memo);
        memo->viewport()->installEventFilter(clicks);
        ConnectHandler(clicks, &MemoDoubleClicks::DoubleClicked, form, [this] { MemoDblClick(); });
    }

    // OnClose runs inside RunHandler as the connected handlers do; OnAfterReceive is set straight
    // to nrHid1AfterReceive without it.
    m_hid->OnClose = [this](TnrHid *) { RunHandler([this] { nrHid1Close(); }); };
    m_hid->OnAfterReceive = &HidLinkPage::nrHid1AfterReceive;
    FillDeviceBox();
}

void HidLinkPage::DeviceChange()
{
    // The component updates its devices before the box is refilled from them.
    m_hid->WMDeviceChange();
    FillDeviceBox();
}

// Keeps the operator's choice where that device is still there.
void HidLinkPage::FillDeviceBox()
{
    QComboBox *box = ui->nrDeviceBox1;
    // Items hold the instance id as data and show the friendly name, or the id when the name is
    // empty; when the chosen id is gone, the box keeps the first item as current after the refill,
    // or none when it is empty.
    const QString chosen = box->currentData().toString();
    box->clear();
    const int count = m_hid->DeviceCount();
    for (int i = 0; i < count; ++i) {
        const TnrDevice device = m_hid->Device(i);
        box->addItem(device.NameFriendly.isEmpty() ? device.InstanceId : device.NameFriendly, device.InstanceId);
    }
    const int index = box->findData(chosen);
    if (index >= 0)
        box->setCurrentIndex(index);
}

void HidLinkPage::ConnectUSB()
{
    // Set only when the scan went through: an error of the device list leaves the caption alone.
    ui->ConnectBtn->setText(m_link.ConnectUSB());
}

void HidLinkPage::DisconnectUSB() { m_link.DisconnectUSB(); }

void HidLinkPage::GetDovraIDBtnClick()
{
    ui->ActiveDovraRecord->clear();
    // USBState 1 and the running query timer begin the query, and the download button is disabled
    // before the request goes out.
    USBState = 1;
    m_form.USBQueryTimer->start();
    ui->DownloadBtn->setEnabled(false);
    m_link.GetDovraID();
}

void HidLinkPage::DownloadBtnClick()
{
    TdmDataBase &data = DataModule();
    // The batch record is reset to empty text and no buckets, and the download table updated,
    // before any reply arrives.
    data.BtchRec.Customer.Assign(EmptyBatchText);
    data.BtchRec.Truck.Assign(EmptyBatchText);
    data.BtchRec.NoOfBuckets = 0;
    data.DownloadTableUpdateUSB();

    // The replies are counted and flagged from the start, as a log file's records are.
    LogReader &reader = m_form.ImportPart().Reader();
    reader.DwnldRecrd = 0;
    reader.FullRecord.fill(0);
    USBState = 1;
    m_form.USBQueryTimer->start();
    // The request text that the link returns is appended to the sent-data memo.
    ui->TxMemo->appendPlainText(m_link.StartDownloadRequest());
    ui->DownloadBtn->setEnabled(false);
    ui->LoggedEntriesLabel->setText(QStringLiteral("DownLoading Record :-"));
}

void HidLinkPage::LoadTxMemo(const QString &Cmnd) { ui->TxMemo->appendPlainText(m_link.LoadTxMemo(Cmnd)); }

void HidLinkPage::ClearLogGBClick()
{
    // The clear-log timer starts only when the link accepts the request, and ClearLogStateMachine
    // stops it once the link returns false.
    if (m_link.ClearLogGBClick())
        m_form.ClrLogTimer->start();
}

void HidLinkPage::ClearLogStateMachine()
{
    if (!m_link.ClearLogStateMachine())
        m_form.ClrLogTimer->stop();
}

void HidLinkPage::GetLogEventGBClick()
{
    // The event word comes from the edit's text; the event-string label is updated only when the
    // labels carry one, and otherwise keeps its previous text.
    LogEventIn.EventWord = EventWordOf(ui->USBDat1EDT->text());
    TdmDataBase &data = DataModule();
    data.GetLogEvent();
    const EventWordLabels labels = EventLabelsOf(LogEventRec, data.SetState);
    SetLabelData(ui->EventLBL, labels.Event);
    SetLabelData(ui->EventTypeLBL, labels.EventType);
    if (labels.EventStr)
        SetLabelData(ui->EventStrLBL, *labels.EventStr);
    SetLabelData(ui->ErrorStateLBL, labels.ErrorState);
}

// The form's LogToDataBase flag is toggled and the button takes the caption returned for the new
// state.
void HidLinkPage::SaveToDataBaseGBClick() { ui->SaveToDataBaseGB->setText(ToggleStoreFlag(m_form.LogToDataBase)); }

void HidLinkPage::MemoDblClick()
{
    // Their own shown state: the page itself is hidden.
    if (!ui->RxMemo->isHidden()) {
        // A double click swaps which memo is shown; when both are hidden nothing changes.
        ui->RxMemo->setVisible(false);
        ui->TxMemo->setVisible(true);
    } else if (!ui->TxMemo->isHidden()) {
        ui->RxMemo->setVisible(true);
        ui->TxMemo->setVisible(false);
    }
}

// Stopping only sets USBState to 0; neither timer is touched here.
void HidLinkPage::DownLoadStopGBClick() { USBState = 0; }

// The close callback turns the component inactive.
void HidLinkPage::nrHid1Close() { m_hid->SetActive(false); }

void HidLinkPage::AdvGlowButton1Click()
{
    // Both memos are emptied together, whichever one is shown.
    ui->RxMemo->clear();
    ui->TxMemo->clear();
}
