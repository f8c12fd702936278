#pragma once
// The program's main window. Its parts: the page control and its operator input (PageCtrlInput),
// the "Log File List" page (FileListPage), the log import (LogImportPage), the "Database Viewer"
// page (ViewerPage), the table check (TableCheck), the unit register (UnitRegisterPage), the
// settings page (SettingsPage), the HID link and debug page (HidLinkPage), the firmware copy
// (FirmwareCopyButton) and report printing (ReportPrinting); here the controls, the start-up and
// shut-down handlers, the status bar and the exception event. Every handler is connected in one
// place (ConnectHandlers) through the connect helper, which runs it inside the handler boundary.
#include "mainwindow/ViewerPage.h"

#include <QMainWindow>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <memory>

class DataSetModel;
class DataSource;
class FileListPage;
class HidLinkPage;
class LogImportPage;
class LogReader;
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
    using TAdvNavigateBtn = ViewerPage::TAdvNavigateBtn;

    // ---- controls and state
    std::unique_ptr<Ui::TMainFrm> ui;
    QMenu *CheckFilePopupMenu = nullptr;
    QMenu *FileLoadPopupMenu = nullptr;
    QTimer *USBConnectTimer = nullptr;
    QTimer *USBQueryTimer = nullptr;
    QTimer *ClrLogTimer = nullptr;
    DataSource *MainDBGridDS = nullptr;        // the viewer grid's data set tells the view in force
    DataSetModel *MainDBGridModel = nullptr;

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
    // Writes the error log when the setting "Log Errors" is on; a failing log goes to stderr.
    void LogErrorIfOn(const std::exception &E);

    // ---- table check (TableCheck)
    bool AllTablesFound();
    bool AllFieldsFound();
    void AddAllFields(class DataSet *DataSet);
    bool ExtraTablesFound();

    // ---- viewer (ViewerPage)
    bool ListDownLoads();
    void UpdateDBGrid();
    QString DownloadLBLData() const;
    void SetDownloadLBLData(const QString &Data);
    int DBGridDataSetRGItemIndex() const;   // 0 downloads, 1 event data

    // ---- log import (LogImportPage)
    bool ReadLogData(QObject *Sender);
    QDateTime GetDateTimeStamp1(std::uint32_t &TimeStamp, std::uint16_t DateStamp);
    void GetDateTimeStamp();
    void FileLoadLogs(QObject *Sender);
    void AddCaptureData(const QString &sCapt, const QString &sVal);
    QString FileNameText() const;
    std::uint16_t DwnldRecrd() const;
    // The import's batch state, which the HID download start resets as well.
    LogReader &ImportReader();

    // ---- HID command link and debug page (HidLinkPage); the link is never opened
    TnrHid *nrHid1 = nullptr;
    void ConnectUSB();
    void GetDovraID();
    void GetBoardType();
    void ClearLog();
    void SendQuery(const std::uint16_t &QueryPos);
    void LoadTxMemo(const QString &Cmnd);
    void ClearLogStateMachine();
    // Runs on the component's reading thread.
    void nrHid1AfterReceive(TnrHid *Com, const quint8 *Buffer, quint32 Received);
    void WMDeviceChange(TMessage &Msg);
    HidLinkPage &HidLinkPart() { return *m_hidLink; }

    // ---- firmware copy (FirmwareCopyButton)
    QString USBFat;
    QString SourceFile;
    QString GetHardDiskPartitionType(QChar DriveLetter);
    // ---- unit register (UnitRegisterPage), settings page (SettingsPage), recently-used files
    DataSource *UnitRegisterDS = nullptr;
    DataSetModel *UnitRegisterModel = nullptr;
    QFileDialog *RegistryBrowse = nullptr;
    TadpMRU *adpMRU1 = nullptr;
    void UpDateRegistrySettings();
    // Fills the settings grid, activates the batch and download data sets, shows the batch count.
    void Reload();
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
    void PageCtrlChange();
    // ---- file list
    void CheckFilePopupMenuPopup();
    void CheckAllFilesClick();
    void UnCheckAllFilesClick();
    void DeleteSelectedFile1Click();
    void LoadFilefromDirectory1Click();
    // ---- import
    void ReadLogFileBTNClick();
    // ---- viewer
    void DBGridDataSetRGClick();
    void DownloadPlantIDQuery();
    void MainDBNavClick(TAdvNavigateBtn Button);
    // ARow counts the grid's header as row 0, as the grid numbers its rows.
    void EventDBGridClickCell(int ARow, int ACol);
    void EventDBGridGetFloatFormat(int ACol, int ARow, bool &IsFloat, QString &FloatFormat);
    void ShowVersion1Click();
    void DisplayUnitRegister();
    void QueryEventByDownLoad();
    void DBPrintBtnClick();
    // ---- HID link and debug page
    void ConnectBtnClick();
    void DisconnectBtnClick();
    void ConnectSelectClick();
    void DisconnectSelectClick();
    void DownloadSelectClick();
    void QueryBtnClick();
    void GetDovraIDBtnClick();
    void ReadBoardTypeGBClick();
    void DownloadBtnClick();
    void DownLoadStopGBClick();
    void USBStateMachine();
    void ClearLogGBClick();
    void nrHid1Close();
    void GetLogEventGBClick();
    void SaveToDataBaseGBClick();
    void MemoDblClick();
    void AdvGlowButton1Click();
    // ---- firmware copy
    void CopyFirmwareBTNClick();
    // ---- unit register
    void UnitRegisterNavigatorBtnInsert(QObject *Sender);
    void UnitRegisterNavigatorBtnPost(QObject *Sender);
    // ---- settings page, file check boxes, database file, record clearing
    void ReloadBtnClick();
    void SaveBtnClick();
    void BrowseBtnClick();
    void LoadDatabaseFile1Click();
    void PasswordEDTChange();
    void SetPswrdBtnClick();
    void RegisterStrGridCanEditCell(QObject *Sender, int ARow, int ACol, bool &CanEdit);
    void DeleteOnReadCBClick();
    void BackupOnReadCBClick();
    void SuppressWarningsCBClick();
    void CheckLogIn(QObject *Sender);
    void ClearOldRecordsClick();
    // ---- report printing
    void PrintSelectClick();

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
