// The main window's creation and show handlers and the database search at start-up.
#include "mainwindow/MainForm.h"

#include "core/USBAttached.h"
#include "core/UsbDetector.h"
#include "core/WindowPlacement.h"
#include "mainwindow/DamagedDatabaseNotice.h"
#include "mainwindow/TableCheck.h"
#include "mainwindow/UnitRegisterPage.h"
#include "mainwindow/ViewerPage.h"
#include "platform/Dialogs.h"
#include "platform/VersionInfo.h"
#include "platform/WinPath.h"
#include "platform/boundary/HandlerBoundary.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "ui_MainForm.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using DataAccess::Table;

namespace {

QString ProgramFolder()
{
    return WinPath::ExtractFilePath(QCoreApplication::applicationFilePath());
}

QString SettingText(tINFOVARIABLE variable)
{
    return Info->ReturnVariable(variable).toString();
}

bool IsFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

} // namespace

void TMainFrm::FormCreate()
{
    // The streams and the list exist when this handler ends, whatever failed before.
    const auto streams = qScopeGuard([this] {
        if (!Ms1)
            Ms1 = new QBuffer(this);
        if (!Ms2)
            Ms2 = new QBuffer(this);
        if (!slProgNames)
            slProgNames = std::make_unique<QStringList>();
    });

    LogInState = 0;
    USBState = 0;
    ClrLogState = 0;

    ui->ClearDisplayUnit->setVisible(false);
    ui->ClearDisplayUnit->setEnabled(false);
    ui->N2->setVisible(false);
    ui->ShowDatabaseVersion1->setVisible(false);
    for (QWidget *button : {static_cast<QWidget *>(ui->ConnectBtn), static_cast<QWidget *>(ui->DisconnectBtn),
                            static_cast<QWidget *>(ui->DownloadBtn), static_cast<QWidget *>(ui->StopDownLoadBTN)}) {
        button->setVisible(false);
        button->setEnabled(false);
    }
    ui->GetDovraIDBtn->setVisible(false);
    ui->DBGridDataSetRGDownLoads->setChecked(true);
    ui->DBGridDataSetRG->setVisible(false);
    ui->SuppressWarningsCB->setVisible(false);
    ui->Title1->setVisible(false);
    ui->Panel1->setVisible(false);
    ui->DataListView->setVisible(false);
    ui->CopyFirmwareBTN->setVisible(false);
    ui->DBCtrls1Panel->setVisible(false);
    ui->PageCtrl->setTabVisible(ui->PageCtrl->indexOf(ui->SettingsSHT), false);
    ui->PageCtrl->setTabVisible(ui->PageCtrl->indexOf(ui->CalDataSHT), false);
    ui->TxMemo->setVisible(false);
    ui->RxMemo->setVisible(true);
    ui->PrintBtn->move(111, 52);
    DvrIDPos = 1026;

    AppPath = ProgramFolder();

    setWindowTitle(QStringLiteral("Halverin Loader Data Logger (USB Stick)"));
    setWindowIcon(QIcon(QStringLiteral(":/images/AppIcon.png")));
    ui->LogoImage->setPixmap(QPixmap(QStringLiteral(":/images/Halverin.png")));

    // The whole path is made, the "HalverinLogger" folder above the backup folder included.
    QDir().mkpath(WinPath::ToNative(GetMyDocuments() + QLatin1String(BackupFolder)));

    LogToDataBase = false;
    ui->SaveToDataBaseGB->setText(QStringLiteral("Database Disabled"));

    const bool usbPresent = CountUsbDrives() > 0;
    ui->PageCtrl->setTabVisible(ui->PageCtrl->indexOf(ui->LogFileListSHT), usbPresent);
    if (usbPresent)
        USBAttached = true;

    // The detector lives as long as the process, so it reaches the window through its global.
    // The detector is called from the volume layer's notifier, so the handler runs in the boundary.
    StartUsbDetector([](QObject *Sender, QChar Drv, const QString &Drive, bool Attached) {
        RunHandler([&] {
            if (MainFrm)
                MainFrm->Usb(Sender, Drv, Drive, Attached);
        });
    });

    ui->LogFileGB->setVisible(false);
    ui->DownloadGB->setVisible(true);
    USBEnabled = false;

    if (SearchDatabase())
        ui->PageCtrl->setCurrentWidget(ui->DBViewerSHT);
}

bool TMainFrm::SearchDatabase()
{
    DBSearchTry = 0;
    const QString name = SettingText(ivDATABASENAME);

    const QString settingsFile = WinPath::ToNative(SettingText(ivDATABASEPATH) + QStringLiteral("\\") + name);
    if (IsFile(settingsFile))
        return true;

    const QString documentsFolder = WinPath::ToNative(GetMyDocuments() + QLatin1String(LoggerFolder));
    const QString programFolder = AppPath;
    const QString candidates[2] = {documentsFolder, programFolder};
    for (int i = 0; i < 2; ++i) {
        DBSearchTry = i + 1;
        const QString file = candidates[i] + name;
        if (!IsFile(file))
            continue;
        const int answer = Dialogs::MessageDlg(QStringLiteral("Database Found in :- ") + file
                                                   + QStringLiteral(" Update Registry?"),
                                               MsgDlgType::Confirmation, mbOKCancel, mbCancel);
        if (answer == mrOk)
            Info->SetVariable(ivDATABASEPATH, candidates[i]);
        return true;
    }

    DBSearchTry = 3;
    Dialogs::MessageDlg(QStringLiteral("Database Filename doesn't exist :- ") + programFolder + name,
                        MsgDlgType::Error, mbOK);
    return false;
}

bool TMainFrm::DataBaseConnected() const
{
    return dmDataBase && dmDataBase->L3ADOConnection && dmDataBase->L3ADOConnection->Connected();
}

void TMainFrm::FormShow()
{
    // First, so that a step below that fails leaves the window placed and its status bar on screen.
    PlaceWindow();
    WatchForFrame();

    // The unit register's data source names the data module's unit table.
    m_unitRegister->Bind();

    AppPath = ProgramFolder();
    ui->NumEvents->setText(QStringLiteral("0"));
    SetStatusPanel(2, QStringLiteral("V") + VersionInfo::FileVersion());
    SetStatusPanel(4, QStringLiteral("Ver: ") + VersionInfo::Comments());
    ui->Title2->setText(QStringLiteral("Halverin Logger (USB)"));

    // Without an open database the steps that need one are left out, so the window stays usable.
    const bool connected = DataBaseConnected();
    if (connected) {
        // The check comes before the activations: a missing batch table would otherwise stop this
        // handler before the check could create it.
        bool created = false;
        m_tableCheck->AllTablesFound(&created);
        if (created)
            FinishDataModuleOpening();
        dmDataBase->ActivateDataSourceEventTable();
        dmDataBase->ActivateDataSourceDownLoadTable();
        ui->NumEvents->setText(QString::number(dmDataBase->L3HalvernEventTbl->RecordCount()));
    }

    ui->MainDBNav->setEnabled(true);
    ui->DBGridDataSetRGDownLoads->setChecked(true);
    ui->PageCtrl->setCurrentWidget(ui->DBViewerSHT);

    if (!connected) {
        // A file that failed to open as damaged is named before the operator hears the outcome.
        m_damageNotice->Flush();
        Dialogs::MessageDlg(QStringLiteral("Connection to DataBase Failed"), MsgDlgType::Warning, mbOK);
        return;
    }
    dmDataBase->L3DownLoadTbl->Last();
    m_viewer->DBGridDataSetRGClick();
}

// The data module's opening stops at the first table that is missing; once the check has
// created it, the remaining steps of that opening run here, so the first window shows the data.
void TMainFrm::FinishDataModuleOpening()
{
    for (Table *table : {dmDataBase->L3HalvernEventTbl, dmDataBase->L3EquipmentTbl, dmDataBase->L3DownLoadTbl})
        table->SetActive(true);
    dmDataBase->EventDS->SetDataSet(dmDataBase->L3HalvernEventTbl);
    dmDataBase->EventDS->SetEnabled(true);
    dmDataBase->DownLoadDS->SetDataSet(dmDataBase->L3DownLoadTbl);
    dmDataBase->DownLoadDS->SetEnabled(true);
}

// The window manager's border around the client area; none before the frame is known.
QMargins TMainFrm::FrameMargins() const
{
    const QWindow *window = windowHandle();
    return window ? window->frameMargins() : QMargins();
}

// Sizes the window to the work area's height and centres it, with the window manager's frame
// counted in; runs again when the frame becomes known or changes, never for the operator's moves.
void TMainFrm::PlaceWindow()
{
    const QScreen *screen = this->screen();
    if (!screen || m_placing)
        return;
    const QScopedValueRollback<bool> placing(m_placing, true);
    const QMargins frame = FrameMargins();
    m_placedFrame = frame;
    const QRect client = PlaceInWorkArea(screen->availableGeometry(), 681, frame);
    setFixedSize(client.size());
    // The client's own geometry: move() would subtract a frame that the widget may not know yet.
    setGeometry(client);
}

// The window manager adds its frame some time after the window is shown, and Qt gets no event
// for it; the frame is looked for until it is there (or for two seconds on screen without one).
void TMainFrm::WatchForFrame()
{
    auto *watch = new QTimer(this);
    watch->setInterval(50);
    ConnectHandler(watch, &QTimer::timeout, this, [this, watch, tries = 0]() mutable {
        const QMargins frame = FrameMargins();
        if (frame != m_placedFrame)
            PlaceWindow();
        // Counted only once the window is on the screen: a message box of the show handler
        // keeps it off the screen until it is answered.
        const bool exposed = windowHandle() && windowHandle()->isExposed();
        if (!frame.isNull() || (exposed && ++tries >= 40)) {
            watch->stop();
            watch->deleteLater();
        }
    });
    watch->start();
}

void TMainFrm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (m_shown && !m_placing && FrameMargins() != m_placedFrame)
        RunHandler([this] { PlaceWindow(); });
}

void TMainFrm::Usb(QObject *, QChar Drv, const QString &, bool Attached)
{
    const int tab = ui->PageCtrl->indexOf(ui->LogFileListSHT);
    if (Attached) {
        USBAttached = true;
        ui->PageCtrl->setTabVisible(tab, true);
        ui->DriveComboBox->SetDrive(Drv);
        USBDrv = QString(Drv);
    } else {
        ui->DriveComboBox->SetDrive(QLatin1Char('C'));
        USBAttached = false;
        ui->PageCtrl->setTabVisible(tab, false);
        USBDrv = QStringLiteral("-");
    }
}
