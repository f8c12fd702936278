// "Read Log File": every ticked log file becomes one download row with its batch rows, and is then
// backed up or deleted as the settings say.
#include "mainwindow/MainForm.h"

#include "mainwindow/FileListControls.h"
#include "mainwindow/LogImport.h"
#include "mainwindow/LogRecords.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "ui_MainForm.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLabel>
#include <QFile>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

struct TMainFrm::ImportState {
    FileName_t FileName;
    // The reader keeps the batch state between records; it works on the data module's accumulator.
    std::unique_ptr<LogReader> Reader;
    TdmDataBase *ReaderModule = nullptr;
    BtchRec_t OrphanBatch;   // the accumulator while no data module exists
};

void TMainFrm::ImportStateDeleter::operator()(ImportState *state) const
{
    delete state;
}

TMainFrm::ImportState &TMainFrm::Import()
{
    if (!m_import)
        m_import.reset(new ImportState);
    ImportState &state = *m_import;
    if (!state.Reader || state.ReaderModule != dmDataBase) {
        state.Reader = std::make_unique<LogReader>(dmDataBase ? dmDataBase->BtchRec : state.OrphanBatch);
        state.ReaderModule = dmDataBase;
    }
    return state;
}

QString TMainFrm::FileNameText() const
{
    if (!m_import)
        return {};
    char16_t text[16];
    std::memcpy(text, m_import->FileName.FileNameStr, sizeof text);
    return QString::fromUtf16(text);
}

std::uint16_t TMainFrm::DwnldRecrd() const
{
    return m_import && m_import->Reader ? m_import->Reader->DwnldRecrd : 0;
}

namespace {

bool Connected()
{
    return dmDataBase && dmDataBase->L3ADOConnection->Connected();
}

// A setting is on when it reads as the text "True"; a true Boolean from the registry does.
bool SettingOn(tINFOVARIABLE variable)
{
    const QVariant value = Info->ReturnVariable(variable);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toString() == QLatin1String("True");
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
        Table *table = dmDataBase->L3HalvernEventTbl;
        const qint64 download = dmDataBase->L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger();
        table->Append();
        try {
            table->FieldByName(QStringLiteral("DateTime"))->SetValue(row.DateTime);
            table->FieldByName(QStringLiteral("EndDateTime"))->SetValue(row.EndDateTime);
            table->FieldByName(QStringLiteral("DownLoad"))->SetValue(download);
            table->FieldByName(QStringLiteral("StartWeight"))->SetValue(row.StartWeight);
            table->FieldByName(QStringLiteral("TotalWeight"))->SetValue(row.TotalWeight);
            table->FieldByName(QStringLiteral("NoOfBuckets"))->SetValue(row.NoOfBuckets);
            table->FieldByName(QStringLiteral("Product"))->SetValue(row.Product);
            table->FieldByName(QStringLiteral("TruckID"))->SetValue(row.TruckID);
            table->Post();
        } catch (...) {
            // The half-filled row must not be posted later by a move or a close.
            table->Cancel();
            throw;
        }
    }

    // Repaints the grid with what it holds; the grid is never re-read here.
    void EndStoreStep() override { m_grid->setUpdatesEnabled(true); }

private:
    QWidget *m_grid;
    QLabel *m_count;
    bool m_warned = false;
};

} // namespace

void TMainFrm::ConnectImportHandlers()
{
    connect(ui->ReadLogFileBTN, &QPushButton::clicked, this, &TMainFrm::ReadLogFileBTNClick);
    ConnectFileListHandlers();
}

void TMainFrm::ReadLogFileBTNClick()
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

    // Given back also when a file fails part way; the exception then goes on.
    struct GiveBack {
        TMainFrm *form;
        ~GiveBack()
        {
            form->ui->ReadLogFileBTN->setEnabled(true);
            form->ui->ReadLogFileBTN->setText(QLatin1String(ReadLogFileCaption));
            form->ui->ReadingFileLBL->setVisible(false);
            form->ui->CheckFileListBox->Update();
            form->ui->CheckFileListBox->setEnabled(true);
        }
    };
    {
        GiveBack giveBack{this};
        for (const Ticked &file : ticked) {
            QListWidgetItem *item = list->item(file.index);
            if (item && item->text() == file.name)
                list->setCurrentRow(file.index, QItemSelectionModel::Select);
            const QString &path = file.path;
            ImportState &state = Import();
            state.FileName.Assign(LogFileName(path));
            const QString serial = state.FileName.SerialNumber();
            const QByteArray bytes = LoadLogFile(path);
            Ms1->close();
            Ms1->setData(bytes);
            Ms1->open(QIODevice::ReadOnly);
            dmDataBase->DownloadTableUpdateFileSerialNum(serial);
            ui->ReadingFileLBL->setText(QStringLiteral("Reading File : ") + LogFileName(path));
            // No event is handled until the file is read: painting now shows the name, and with
            // it what else changed (the disabled list, the entry being read).
            ui->ReadingFileLBL->repaint();
            Import().Reader->ResetForFile();
            if (ReadLogData(this)) {
                if (SettingOn(ivBACKUPONREADLOGFILE)) {
                    const QString backupPath = RenameToBackupName(path);
                    MoveIntoBackupFolder(backupPath, BackupFolderPath(GetMyDocuments()));
                } else if (SettingOn(ivDELETEONREADLOGFILE)) {
                    DeleteLogFile(path);
                }
            }
            list->clearSelection();
        }
    }

    if (!USBAttached) {
        ui->PageCtrl->setCurrentWidget(ui->DBViewerSHT);
        ui->PageCtrl->setTabVisible(ui->PageCtrl->indexOf(ui->LogFileListSHT), false);
    }
}

bool TMainFrm::ReadLogData(QObject *)
{
    ImportState &state = Import();
    Ms1->seek(0);
    EventTableSink sink(ui->EventDBGrid, ui->NumEvents);
    const LogReadResult read = state.Reader->ReadLogData(Ms1->data(), sink);
    LogToDataBase = state.Reader->LogToDataBase;
    Dialogs::ShowMessage(RecordsReadMessage(read.EndCount));
    return read.Result;
}

QDateTime TMainFrm::GetDateTimeStamp1(std::uint32_t &TimeStamp, std::uint16_t DateStamp)
{
    return ::GetDateTimeStamp1(TimeStamp, DateStamp);
}

void TMainFrm::GetDateTimeStamp()
{
    ImportState &state = Import();
    const QDateTime stamp = ::GetDateTimeStamp(state.Reader->HalverinRec);
    if (dmDataBase)
        dmDataBase->DateTime_Stamp = stamp;
}

void TMainFrm::FileLoadLogs(QObject *)
{
    QTreeWidget *view = ui->DataListView;
    view->setUpdatesEnabled(false);
    struct Resume {
        QTreeWidget *view;
        ~Resume() { view->setUpdatesEnabled(true); }
    } resume{view};

    if (!QFileInfo(OpenDialogFileName).isFile())
        return;
    QFile file(OpenDialogFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(OpenDialogFileName, file.errorString()),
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
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(OpenDialogFileName, file.errorString()),
                          QStringLiteral("EInOutError"));
}

void TMainFrm::AddCaptureData(const QString &sCapt, const QString &sVal)
{
    // Blanks and control characters at both ends do not count.
    if (std::all_of(sVal.cbegin(), sVal.cend(), [](QChar c) { return c.unicode() <= 0x20; }))
        return;
    auto *row = new QTreeWidgetItem(ui->DataListView);
    row->setText(0, sCapt);
    row->setText(1, sVal);
}
