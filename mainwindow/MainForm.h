#pragma once
// The program's main window: the pages, menus and status bar, and the handlers of start-up,
// shut-down and the application-wide exception event.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <memory>

class QBuffer;
class QLabel;
class QMenu;
class QTimer;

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

    // The user's documents folder without a trailing separator; raises Exception when unknown.
    QString GetMyDocuments() const;

    // Status bar: five panels; Red turns the whole bar red.
    void SetStatusPanel(int index, const QString &text);
    QString StatusPanelText(int index) const;
    void SetStatusBarRed(bool red);
    bool StatusBarRed() const { return m_statusRed; }

    std::unique_ptr<Ui::TMainFrm> ui;
    QMenu *CheckFilePopupMenu = nullptr;
    QMenu *FileLoadPopupMenu = nullptr;
    QTimer *USBConnectTimer = nullptr;
    QTimer *USBQueryTimer = nullptr;
    QTimer *ClrLogTimer = nullptr;

    QString AppPath;                // program folder with its trailing separator
    bool USBAttached = false;
    QString USBDrv;                 // letter of the last volume that came, "-" after a removal
    bool USBEnabled = false;
    bool LogToDataBase = false;
    std::uint16_t DvrIDPos = 0;
    QBuffer *Ms1 = nullptr;         // the log file being read
    QBuffer *Ms2 = nullptr;
    std::unique_ptr<QStringList> slProgNames;

public slots:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void ApplicationEventsException(const std::exception &E);
    void LogError(const std::exception &E);
    void DisconnectUSB();
    void ExitSelectClick();
    void ContentsSelectClick();
    // Volume arrivals and removals from the USB detector.
    void Usb(QObject *Sender, QChar Drv, const QString &Drive, bool Attached);

    void USBConnectTimerTimer();
    void USBQueryTimerTimer();
    void ClrLogTimerTimer();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Marks the page changes that the operator makes on the page control (MainFormFileList.cpp).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ConnectHandlers();
    void BuildStatusBar();
    bool SearchDatabase();          // true when a database file was found
    bool DataBaseConnected() const;
    void ConnectViewerHandlers();   // MainFormViewer.cpp
    void ConnectImportHandlers();   // MainFormImport.cpp

    QLabel *m_statusPanels[5] = {};
    bool m_statusRed = false;
    bool m_shown = false;

    // ==== table check and database viewer (MainFormTables.cpp, MainFormViewer.cpp): begin ====
public:
    // Buttons of the navigator MainDBNav.
    enum TAdvNavigateBtn { nbFirst, nbPrior, nbNext, nbLast };

    // Column sets of the viewer grid; column 0 has no field and is the grid's fixed column.
    static constexpr const char *DownLoadGridFields[4] = {"", "DownLoad", "DovraID", "DateTime"};
    static constexpr const char *DownLoadGridHeaders[4] = {"", "DownLoad", "Plant ID", "DownloadDateTime"};
    static constexpr std::uint8_t DownLoadGridWidths[4] = {20, 70, 250, 200};
    static constexpr const char *EventGridFields[6] = {"", "DateTime", "TruckID", "Product", "NoOfBuckets",
                                                       "TotalWeight"};
    static constexpr const char *EventGridHeaders[6] = {"", "Batch Start", "Truck ID", "Product", "Buckets",
                                                        "Total Weight"};
    static constexpr std::uint8_t EventGridWidths[6] = {20, 147, 170, 170, 80, 80};
    // Grid float format, and the one of the event view's total weight.
    static constexpr const char *GridFloatFormat = "%2.2ft";
    static constexpr const char *TotalWeightFloatFormat = "%.2ft";
    // Report template of all batch rows.
    static constexpr const char *EventAllReportName = "HalverinUSB Event All_Report.fr3";

    QString UnfoundTable;                          // the table whose creation failed last
    class DataSource *MainDBGridDS = nullptr;      // the viewer grid's data set tells the view in force
    class DataSetModel *MainDBGridModel = nullptr;

    bool AllTablesFound();
    bool AllFieldsFound();
    void AddAllFields(class DataSet *DataSet);
    bool ExtraTablesFound();

    bool ListDownLoads();
    void UpdateDBGrid();
    // The data text of DownloadLBL (the unit description).
    QString DownloadLBLData() const { return m_downloadLBLData; }
    void SetDownloadLBLData(const QString &Data);
    // Item of the hidden radio group "Data View": 0 downloads, 1 event data.
    int DBGridDataSetRGItemIndex() const;

public slots:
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

private:
    void ListTableNames();
    bool TableListed(const QString &name) const;
    void SetGridColumns(const char *const *fields, const char *const *headers, const std::uint8_t *widths,
                        int count);
    void MainDBNavButtonClick(TAdvNavigateBtn Button);
    QString m_downloadLBLData;
    // ==== table check and database viewer: end ====

    // ==== log file list page and log import (MainFormFileList.cpp, MainFormImport.cpp): begin ====
public:
    // Reads the whole of Ms1 and stores its complete batches under the current download; false
    // when the database connection was missing.
    bool ReadLogData(QObject *Sender);
    // The date-time of a time word and a date word, with the range fixes; TimeStamp is not changed.
    QDateTime GetDateTimeStamp1(std::uint32_t &TimeStamp, std::uint16_t DateStamp);
    // The last record's words with the date fixes only, into dmDataBase->DateTime_Stamp.
    void GetDateTimeStamp();
    // Shows the text file that OpenDialogFileName names in DataListView (no control invokes it).
    void FileLoadLogs(QObject *Sender);
    void AddCaptureData(const QString &sCapt, const QString &sVal);
    QString OpenDialogFileName;     // the open dialog's current file name; the dialog is never shown
    QString FileNameText() const;   // FileName.FileNameStr of the file imported last
    std::uint16_t DwnldRecrd() const;
public slots:
    void PageCtrlChange();
    void ReadLogFileBTNClick();
    void CheckFilePopupMenuPopup();
    void CheckAllFilesClick();
    void UnCheckAllFilesClick();
    void DeleteSelectedFile1Click();
    void LoadFilefromDirectory1Click();
private:
    void ConnectFileListHandlers();
    struct ImportState;
    struct ImportStateDeleter {
        void operator()(ImportState *state) const;
    };
    ImportState &Import();
    std::unique_ptr<ImportState, ImportStateDeleter> m_import;
    int m_operatorPageEvent = 0;    // > 0 while the page control handles the operator's input
    // ==== log file list page and log import: end ====
};

// The main window; set by the program entry before its FormCreate runs.
extern TMainFrm *MainFrm;
