#pragma once
// The program's main window. Its parts: the page control and its operator input (PageCtrlInput),
// the "Log File List" page (FileListPage), the log import (LogImportPage), the "Database Viewer"
// page (ViewerPage), the table check (TableCheck), the unit register (UnitRegisterPage), the
// settings page (SettingsPage), the HID link and debug page (HidLinkPage), the firmware copy
// (FirmwareCopyButton) and report printing (ReportPrinting); here the controls, the start-up and
// shut-down handlers, the page change, the status bar and the exception event. Each part holds its
// handlers and connects its own widgets to them through the connect helper, which runs every
// handler inside the handler boundary; ConnectHandlers connects the window's own and has each
// part connect its widgets.
#include <QMainWindow>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <memory>

namespace DataAccess { class DataSetModel; class DataSource; }
class DamagedDatabaseNotice;
class FileListPage;
class HidLinkPage;
class LogImportPage;
class PageCtrlInput;
class QBuffer;
class QFileDialog;
class QLabel;
class QMenu;
class QTimer;
class ReportPrinting;
class SettingsPage;
class TableCheck;
class TadpMRU;
class TfrxReport;
class TnrHid;
class UnitRegisterPage;
class ViewerPage;
struct TMessage;

namespace Ui {
class TMainFrm;
}

// Module states of the main window's unit.
extern std::uint8_t LogInState;   // 0 nobody logged in, 2 supervisor
extern std::uint8_t USBState;
extern std::uint8_t ClrLogState;
extern int DBSearchTry;           // how far the database search went (0 to 3)

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainFrm(QWidget *parent = nullptr);
    ~TMainFrm() override;

    // Documents-folder names, appended directly to GetMyDocuments().
    static constexpr const char *LoggerFolder = "\\HalverinLogger\\";
    static constexpr const char *BackupFolder = "\\HalverinLogger\\__backup\\";

    // ---- controls and state
    std::unique_ptr<Ui::TMainFrm> ui;
    QMenu *CheckFilePopupMenu = nullptr;
    QMenu *FileLoadPopupMenu = nullptr;
    QTimer *USBConnectTimer = nullptr;
    QTimer *USBQueryTimer = nullptr;
    QTimer *ClrLogTimer = nullptr;
    DataAccess::DataSource *MainDBGridDS = nullptr;        // the viewer grid's data set tells the view in force
    DataAccess::DataSetModel *MainDBGridModel = nullptr;

    QString AppPath;                // program folder with its trailing separator
    bool USBAttached = false;
    QString USBDrv;                 // letter of the last volume that came, "-" after a removal
    bool USBEnabled = false;
    bool LogToDataBase = false;
    std::uint16_t DvrIDPos = 0;
    QBuffer *Ms1 = nullptr;         // the log file being read
    QBuffer *Ms2 = nullptr;
    std::unique_ptr<QStringList> slProgNames;
    QString UnfoundTable;           // the table whose creation failed last
    QString OpenDialogFileName;     // the open dialog's current file name; the dialog is never shown

    // ---- report printing (ReportPrinting)
    TfrxReport *frxReport1 = nullptr;   // the report component; built-in definition from creation

    // ---- services the parts share
    // The user's documents folder without a trailing separator; raises Exception when unknown.
    QString GetMyDocuments() const;
    // Status bar: five panels; Red turns the whole bar red.
    void SetStatusPanel(int index, const QString &text);
    QString StatusPanelText(int index) const;
    void SetStatusBarRed(bool red);
    bool StatusBarRed() const { return m_statusRed; }
    bool DataBaseConnected() const;
    // Writes the error log when the setting "Log Errors" is on; a failing log is one warning line.
    void LogErrorIfOn(const std::exception &E);

    // ---- the parts, which hold the handlers of their pages and concerns
    FileListPage &FileListPart() { return *m_fileList; }
    LogImportPage &ImportPart() { return *m_import; }
    ViewerPage &ViewerPart() { return *m_viewer; }
    TableCheck &TableCheckPart() { return *m_tableCheck; }
    HidLinkPage &HidLinkPart() { return *m_hidLink; }
    SettingsPage &SettingsPart() { return *m_settings; }

    // ---- HID command link and debug page (HidLinkPage); the link is never opened
    TnrHid *nrHid1 = nullptr;
    // The window message of the component's device watch; hands it on to the link's page.
    void WMDeviceChange(TMessage &Msg);

    // ---- firmware copy (FirmwareCopyButton)
    QString USBFat;
    QString SourceFile;
    // ---- unit register (UnitRegisterPage), settings page (SettingsPage), recently-used files
    DataAccess::DataSource *UnitRegisterDS = nullptr;
    DataAccess::DataSetModel *UnitRegisterModel = nullptr;
    QFileDialog *RegistryBrowse = nullptr;
    TadpMRU *adpMRU1 = nullptr;
    // Only the batch count NumEvents, from the batch table.
    void RefreshNumEvents();

public slots:
    // ---- window
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void ApplicationEventsException(const std::exception &E);
    void LogError(const std::exception &E);
    void DisconnectUSB();
    void ExitSelectClick();
    void ContentsSelectClick();
    void Usb(QObject *Sender, QChar Drv, const QString &Drive, bool Attached);
    void USBConnectTimerTimer();
    void USBQueryTimerTimer();
    void ClrLogTimerTimer();
    // The operator brought another page to the front.
    void PageCtrlChange();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void ConnectHandlers();
    void BuildStatusBar();
    bool SearchDatabase();          // true when a database file was found
    QMargins FrameMargins() const;
    void PlaceWindow();
    void WatchForFrame();
    // The data sets the check's new tables belong to are opened again and the viewer set up.
    void FinishDataModuleOpening();

    PageCtrlInput *m_pageInput = nullptr;   // owned by the page control
    DamagedDatabaseNotice *m_damageNotice = nullptr;
    std::unique_ptr<FileListPage> m_fileList;
    std::unique_ptr<LogImportPage> m_import;
    std::unique_ptr<ViewerPage> m_viewer;
    std::unique_ptr<TableCheck> m_tableCheck;
    std::unique_ptr<HidLinkPage> m_hidLink;
    std::unique_ptr<UnitRegisterPage> m_unitRegister;
    std::unique_ptr<SettingsPage> m_settings;
    std::unique_ptr<ReportPrinting> m_reportPrinting;

    QLabel *m_statusPanels[5] = {};
    bool m_statusRed = false;
    bool m_shown = false;
    bool m_placing = false;
    QMargins m_placedFrame{-1, -1, -1, -1};   // the frame the window was placed with
};

// The main window; set by the program entry before its FormCreate runs.
extern TMainFrm *MainFrm;
