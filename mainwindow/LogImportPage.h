#pragma once
// "Read Log File": every ticked log file becomes one download row with its batch rows, and is then
// backed up or deleted as the settings say. Holds the import's state between files.
#include "core/BatchStore.h"
#include "core/LogImport.h"
#include "core/LogRecords.h"

#include <QDateTime>
#include <QString>
#include <memory>

class QObject;
class QProgressBar;
class TdmDataBase;
class TMainFrm;
namespace Ui {
class TMainFrm;
}

class LogImportPage {
public:
    explicit LogImportPage(TMainFrm &form);
    ~LogImportPage();

    void Connect();
    void ReadLogFileBTNClick();
    bool ReadLogData();
    void GetDateTimeStamp();
    // Shows the text file that OpenDialogFileName names in DataListView (no control invokes it).
    void FileLoadLogs();
    void AddCaptureData(const QString &sCapt, const QString &sVal);
    QString FileNameText() const;
    std::uint16_t DwnldRecrd() const { return m_reader ? m_reader->DwnldRecrd : 0; }
    // The batch state, kept between records, on the data module's accumulator; the HID download
    // start resets it as well.
    LogReader &Reader();

private:
    LogFileStoreResult ReadFile(const QString &path);
    void AfterRead(const QString &path);
    QProgressBar *Progress();

    TMainFrm &m_form;
    Ui::TMainFrm *ui;
    FileName_t m_fileName;
    // The reader keeps the batch state between records; it works on the data module's accumulator.
    std::unique_ptr<LogReader> m_reader;
    TdmDataBase *m_readerModule = nullptr;
    BtchRec_t m_orphanBatch;   // the accumulator while no data module exists
    QProgressBar *m_progress = nullptr;   // owned by the form
};
