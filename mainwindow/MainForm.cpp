#include "mainwindow/MainForm.h"

#include "core/ErrorLog.h"
#include "core/SettingOn.h"
#include "mainwindow/DamagedDatabaseNotice.h"
#include "mainwindow/DBGridModel.h"
#include "mainwindow/FileListPage.h"
#include "mainwindow/FirmwareCopyButton.h"
#include "mainwindow/HidLinkPage.h"
#include "mainwindow/LogImportPage.h"
#include "mainwindow/PageCtrlInput.h"
#include "mainwindow/ReportPrinting.h"
#include "mainwindow/SettingsPage.h"
#include "mainwindow/ShutDown.h"
#include "mainwindow/TableCheck.h"
#include "mainwindow/UnitRegisterPage.h"
#include "mainwindow/ViewerPage.h"
#include "mainwindow/adpMRU.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Shell.h"
#include "platform/Volumes.h"
#include "platform/WinPath.h"
#include "platform/boundary/HandlerBoundary.h"
#include "store/dataaccess/Connection.h"
#include "ui_MainForm.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

TMainFrm *MainFrm = nullptr;
std::uint8_t LogInState = 0;
std::uint8_t USBState = 0;
std::uint8_t ClrLogState = 0;
int DBSearchTry = 0;

TMainFrm::TMainFrm(QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainFrm>()), m_fileList(std::make_unique<FileListPage>(*this)),
      m_import(std::make_unique<LogImportPage>(*this)), m_viewer(std::make_unique<ViewerPage>(*this)),
      m_tableCheck(std::make_unique<TableCheck>(*this))
{
    ui->setupUi(this);
    // Fixed border with minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(681, 779);

    for (QAction *separator : {ui->N1, ui->N2, ui->N3}) {
        separator->setSeparator(true);
        separator->setText(QString());  // some styles draw a separator's text as a section title
    }

    CheckFilePopupMenu = new QMenu(this);
    CheckFilePopupMenu->setObjectName(QStringLiteral("CheckFilePopupMenu"));
    CheckFilePopupMenu->addActions({ui->CheckAllFiles, ui->UnCheckAllFiles, ui->N3, ui->DeleteSelectedFile1});
    FileLoadPopupMenu = new QMenu(this);
    FileLoadPopupMenu->setObjectName(QStringLiteral("FileLoadPopupMenu"));
    FileLoadPopupMenu->addAction(ui->LoadFilefromDirectory1);

    // The three timers of the HID link run from creation.
    auto makeTimer = [this](const char *name, int interval) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(interval);
        timer->start();
        return timer;
    };
    USBConnectTimer = makeTimer("USBConnectTimer", 2000);
    USBQueryTimer = makeTimer("USBQueryTimer", 150);
    ClrLogTimer = makeTimer("ClrLogTimer", 150);

    // The HID component and the link over it; the link stays closed.
    m_hidLink = std::make_unique<HidLinkPage>(*this);

    // The file list chain: drive box -> folder list -> file list; the letters come from the volumes.
    ui->DriveComboBox->SetDriveSource([] {
        QList<DriveEntry> drives;
        for (const Volumes::Drive &drive : Volumes::VolumeMonitor::Instance().Drives())
            drives.append({drive.letter, drive.root});
        return drives;
    });
    ui->DriveComboBox->SetDirList(ui->DirectoryListBox);
    ui->DirectoryListBox->SetDriveCombo(ui->DriveComboBox);
    ui->DirectoryListBox->SetFileList(ui->CheckFileListBox);

    ui->RegisterStrGrid->horizontalHeader()->setVisible(false);
    ui->RegisterStrGrid->verticalHeader()->setVisible(false);

    BuildStatusBar();
    m_viewer->SetUpGrid();

    // Unit register, settings page, recently-used files (in memory only: no key, no menu).
    m_unitRegister = std::make_unique<UnitRegisterPage>(*this);
    m_unitRegister->SetUp();
    m_settings = std::make_unique<SettingsPage>(*this);
    m_settings->SetUp();
    adpMRU1 = new TadpMRU(this);
    adpMRU1->setObjectName(QStringLiteral("adpMRU1"));
    adpMRU1->SetMaxItems(20);
    adpMRU1->Loaded();

    m_pageInput = new PageCtrlInput(ui->PageCtrl, this, [this] { PageCtrlChange(); });
    // ---- report printing
    m_reportPrinting = std::make_unique<ReportPrinting>(*this);
    ConnectHandlers();
    m_damageNotice = new DamagedDatabaseNotice(this);
    // From here on every handler's escaped exception ends at this window's exception event.
    SetExceptionSink([this](const std::exception &e) { ApplicationEventsException(e); });
}

TMainFrm::~TMainFrm()
{
    // The page control's input filter goes before the widgets it watches are taken apart.
    delete m_pageInput;
    m_pageInput = nullptr;
    FormDestroy();
    SetExceptionSink(nullptr);
}

void TMainFrm::BuildStatusBar()
{
    struct Panel {
        int width;
        Qt::Alignment align;
    };
    // The last panel reaches to the bar's right edge.
    const Panel panels[5] = {{155, Qt::AlignLeft}, {150, Qt::AlignLeft}, {65, Qt::AlignHCenter},
                             {170, Qt::AlignLeft}, {40, Qt::AlignHCenter}};
    // The panels sit side by side with hardly a gap, so the last one keeps the room that is left
    // for "Ver: " and the written-out date.
    auto *panelsBox = new QWidget(ui->StatusBar);
    panelsBox->setObjectName(QStringLiteral("StatusPanels"));
    auto *layout = new QHBoxLayout(panelsBox);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    QFont font = ui->StatusBar->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    panelsBox->setFont(font);
    ui->StatusBar->addWidget(panelsBox, 1);
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(panelsBox);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setAlignment(panels[i].align | Qt::AlignVCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (i < 4) {
            label->setFixedWidth(panels[i].width);
            layout->addWidget(label);
        } else {
            label->setMinimumWidth(panels[i].width);
            layout->addWidget(label, 1);
        }
        m_statusPanels[i] = label;
    }
}

void TMainFrm::SetStatusPanel(int index, const QString &text)
{
    if (index >= 0 && index < 5)
        m_statusPanels[index]->setText(text);
}

QString TMainFrm::StatusPanelText(int index) const
{
    return index >= 0 && index < 5 ? m_statusPanels[index]->text() : QString();
}

void TMainFrm::SetStatusBarRed(bool red)
{
    m_statusRed = red;
    ui->StatusBar->setStyleSheet(red ? QStringLiteral("QStatusBar { background: red; }") : QString());
}

// The one place where the window's handlers are connected, each through the connect helper.
void TMainFrm::ConnectHandlers()
{
    ConnectHandler(USBConnectTimer, &QTimer::timeout, this, &TMainFrm::USBConnectTimerTimer);
    ConnectHandler(USBQueryTimer, &QTimer::timeout, this, &TMainFrm::USBQueryTimerTimer);
    ConnectHandler(ClrLogTimer, &QTimer::timeout, this, &TMainFrm::ClrLogTimerTimer);
    m_hidLink->Connect();
    FirmwareCopyButton::Connect(*this);
    ConnectHandler(ui->CheckFileListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        CheckFilePopupMenu->popup(ui->CheckFileListBox->viewport()->mapToGlobal(pos));
    });
    ConnectHandler(ui->EventDBGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        FileLoadPopupMenu->popup(ui->EventDBGrid->viewport()->mapToGlobal(pos));
    });
    // F10 opens the menu bar, as on the system the program comes from; its menu has no mnemonic.
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName(QStringLiteral("MenuBarShortcut"));
    ConnectHandler(menuKey, &QShortcut::activated, this,
                   [this] { ui->MainMenu->setActiveAction(ui->DataBase1->menuAction()); });
    m_fileList->Connect();
    m_import->Connect();
    m_viewer->Connect();
    m_unitRegister->Connect();
    m_settings->Connect();
    m_reportPrinting->Connect();
}

QString TMainFrm::GetMyDocuments() const
{
    QString path;
    if (!Shell::GetPersonalFolder(path))
        throw Exception(QStringLiteral("Could not find MyDocuments folder location."));
    return path;
}

void TMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        RunHandler([this] { FormShow(); });
    }
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    RunHandler([this] { FormClose(); });
    QMainWindow::closeEvent(event);
}

void TMainFrm::FormClose()
{
    if (fShutDown)
        fShutDown->show();
    DisconnectUSB();
    if (fShutDown)
        fShutDown->close();
    slProgNames.reset();
}

void TMainFrm::FormDestroy()
{
    delete Ms1;
    Ms1 = nullptr;
    delete Ms2;
    Ms2 = nullptr;
}

void TMainFrm::DisconnectUSB()
{
    m_hidLink->DisconnectUSB();
}

// Bound to no control: kept for a menu that closes the link and then the window.
void TMainFrm::ExitSelectClick()
{
    DisconnectUSB();
    close();
}

// Bound to no control: the program has no help file, so there are no contents to show.
void TMainFrm::ContentsSelectClick() {}

void TMainFrm::USBConnectTimerTimer()
{
    USBConnectTimer->stop();
}

void TMainFrm::USBQueryTimerTimer()
{
    USBQueryTimer->stop();
}

void TMainFrm::ClrLogTimerTimer()
{
    m_hidLink->ClearLogStateMachine();
}

void TMainFrm::ApplicationEventsException(const std::exception &E)
{
    // A damaged database file is told to the operator, whatever met it; nothing else reaches the
    // screen from here.
    if (const auto *damaged = dynamic_cast<const EDatabaseDamaged *>(&E))
        m_damageNotice->Tell(*damaged);
    LogErrorIfOn(E);
}

void TMainFrm::LogErrorIfOn(const std::exception &E)
{
    // A failing log must not escape the exception event either, nor pass without a word.
    try {
        if (SettingOn(ivLOGFILE))
            LogError(E);
    } catch (const std::exception &failure) {
        ErrorLog::WarnHandled(QStringLiteral("Error log not written"), failure);
        ErrorLog::WarnHandled(QStringLiteral("Error not logged"), E);
    }
}

void TMainFrm::LogError(const std::exception &E)
{
    const QString path = WinPath::ToNative(GetMyDocuments() + QLatin1String(LoggerFolder)
                                           + QLatin1String(ErrorLog::FileName));
    const QDateTime timeNow = Clock::Now();
    const QDateTime dateNow = Clock::Now();
    ErrorLog::Append(path, ErrorLog::Entry(ErrorLog::ClassNameOf(E), ErrorLog::MessageOf(E), timeNow, dateNow,
                                           QLocale::system()));
}
