#include "mainwindow/LogImportPage.h"

#include "core/BatchStore.h"
#include "core/SettingOn.h"
#include "mainwindow/FileListControls.h"
#include "mainwindow/HandlerBoundary.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/adpMRU.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "store/L3Data.h"
#include "ui_MainForm.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

namespace {

bool Connected()
{
    return dmDataBase && dmDataBase->L3ADOConnection->Connected();
}

// The reader's store steps, into the data module's event table under the current download.
class EventTableSink : public LogBatchSink {
public:
    EventTableSink(QWidget *grid, QLabel *count) : m_grid(grid), m_count(count) {}

    bool BeginStoreStep(std::uint16_t DwnldRecrd) override
    {
        m_grid->setUpdatesEnabled(false);
        m_count->setText(QString::number(DwnldRecrd));
        if (!Connected()) {
            // Once per file: the reader asks again at every later record of the file.
            if (!m_warned) {
                m_warned = true;
                Dialogs::MessageDlg(QLatin1String(ConnectionFailedText), MsgDlgType::Warning, mbOK);
            }
            return false;
        }
        Table *table = dmDataBase->L3HalvernEventTbl;
        if (!table->Active())
            table->Open();
        return true;
    }

    void StoreBatch(const BatchRow &row) override
    {
        AppendBatchRow(*dmDataBase->L3HalvernEventTbl,
                       dmDataBase->L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger(), row);
    }

    // Repaints the grid with what it holds; the grid is never re-read here.
    void EndStoreStep() override { m_grid->setUpdatesEnabled(true); }

private:
    QWidget *m_grid;
    QLabel *m_count;
    bool m_warned = false;
};

} // namespace

LogImportPage::LogImportPage(TMainFrm &form) : m_form(form), ui(form.ui.get()) {}

LogImportPage::~LogImportPage() = default;

void LogImportPage::Connect()
{
    ConnectHandler(ui->ReadLogFileBTN, &QPushButton::clicked, &m_form, &TMainFrm::ReadLogFileBTNClick);
}

LogReader &LogImportPage::Reader()
{
    if (!m_reader || m_readerModule != dmDataBase) {
        m_reader = std::make_unique<LogReader>(dmDataBase ? dmDataBase->BtchRec : m_orphanBatch);
        m_readerModule = dmDataBase;
    }
    return *m_reader;
}

QString LogImportPage::FileNameText() const
{
    char16_t text[16];
    std::memcpy(text, m_fileName.FileNameStr, sizeof text);
    return QString::fromUtf16(text);
}

void LogImportPage::ReadLogFileBTNClick()
{
    QPushButton *button = ui->ReadLogFileBTN;
    TCheckFileListBoxEx *list = ui->CheckFileListBox;

    button->setText(QLatin1String(LoadingCaption));
    button->setEnabled(false);
    button->repaint();
    ui->ReadingFileLBL->setVisible(true);
    list->clearSelection();
    list->setEnabled(false);

    // The files ticked now are the ones read, whatever re-reads the list while a message is open.
    struct Ticked {
        int index;
        QString name;
        QString path;
    };
    QList<Ticked> ticked;
    for (int i = 0; i < list->count(); ++i)
        if (list->Checked(i))
            ticked.append({i, list->item(i)->text(), list->FullPath(i)});

    {
        // Given back also when a file fails part way; the exception then goes on.
        const auto giveBack = qScopeGuard([this] {
            ui->ReadLogFileBTN->setEnabled(true);
            ui->ReadLogFileBTN->setText(QLatin1String(ReadLogFileCaption));
            ui->ReadingFileLBL->setVisible(false);
            ui->CheckFileListBox->Update();
            ui->CheckFileListBox->setEnabled(true);
        });
        for (const Ticked &file : ticked) {
            QListWidgetItem *item = list->item(file.index);
            if (item && item->text() == file.name)
                list->setCurrentRow(file.index, QItemSelectionModel::Select);
            ReadFile(file.path);
            list->clearSelection();
        }
    }

    if (!m_form.USBAttached) {
        ui->PageCtrl->setCurrentWidget(ui->DBViewerSHT);
        ui->PageCtrl->setTabVisible(ui->PageCtrl->indexOf(ui->LogFileListSHT), false);
    }
}

// One file: a download row, its batch rows, then the backup or deletion the settings ask for.
void LogImportPage::ReadFile(const QString &path)
{
    m_fileName.Assign(LogFileName(path));
    const QString serial = m_fileName.SerialNumber();
    const QByteArray bytes = LoadLogFile(path);
    QBuffer *ms1 = m_form.Ms1;
    ms1->close();
    ms1->setData(bytes);
    ms1->open(QIODevice::ReadOnly);
    dmDataBase->DownloadTableUpdateFileSerialNum(serial);
    ui->ReadingFileLBL->setText(QStringLiteral("Reading File : ") + LogFileName(path));
    // No event is handled until the file is read: painting now shows the name, and with it
    // what else changed (the disabled list, the entry being read).
    ui->ReadingFileLBL->repaint();
    Reader().ResetForFile();
    if (!m_form.ReadLogData(&m_form))
        return;
    if (SettingOn(ivBACKUPONREADLOGFILE)) {
        const QString backupPath = RenameToBackupName(path);
        MoveIntoBackupFolder(backupPath, BackupFolderPath(m_form.GetMyDocuments()));
    } else if (SettingOn(ivDELETEONREADLOGFILE)) {
        DeleteLogFile(path);
    }
}

bool LogImportPage::ReadLogData()
{
    LogReader &reader = Reader();
    m_form.Ms1->seek(0);
    EventTableSink sink(ui->EventDBGrid, ui->NumEvents);
    const LogReadResult read = reader.ReadLogData(m_form.Ms1->data(), sink);
    m_form.LogToDataBase = reader.LogToDataBase;
    Dialogs::ShowMessage(RecordsReadMessage(read.EndCount));
    return read.Result;
}

void LogImportPage::GetDateTimeStamp()
{
    const QDateTime stamp = ::GetDateTimeStamp(Reader().HalverinRec);
    if (dmDataBase)
        dmDataBase->DateTime_Stamp = stamp;
}

void LogImportPage::FileLoadLogs()
{
    QTreeWidget *view = ui->DataListView;
    view->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([view] { view->setUpdatesEnabled(true); });

    const QString &fileName = m_form.OpenDialogFileName;
    if (!QFileInfo(fileName).isFile())
        return;
    m_form.adpMRU1->AddItem(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()),
                          QStringLiteral("EInOutError"));
    view->clear();
    view->setColumnCount(3);
    view->setHeaderLabels({QString(), QString(), QString()});
    view->setColumnWidth(0, 50);
    view->setColumnWidth(1, 150);
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty())
            break;
        AddCaptureData(QString(), line);
    }
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()),
                          QStringLiteral("EInOutError"));
}

void LogImportPage::AddCaptureData(const QString &sCapt, const QString &sVal)
{
    // Blanks and control characters at both ends do not count.
    if (std::all_of(sVal.cbegin(), sVal.cend(), [](QChar c) { return c.unicode() <= 0x20; }))
        return;
    auto *row = new QTreeWidgetItem(ui->DataListView);
    row->setText(0, sCapt);
    row->setText(1, sVal);
}
