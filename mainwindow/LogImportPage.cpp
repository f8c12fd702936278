#include "mainwindow/LogImportPage.h"

#include "core/BatchStore.h"
#include "core/ErrorLog.h"
#include "core/SettingOn.h"
#include "mainwindow/FileListControls.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/adpMRU.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/WinPath.h"
#include "platform/boundary/HandlerBoundary.h"
#include "store/L3Data.h"
#include "ui_MainForm.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

bool Connected()
{
    return dmDataBase && dmDataBase->L3ADOConnection->Connected();
}

// The reader's store steps as the window shows them: the grid holds its repaint for each step,
// the count label follows, and how far the file is shows beside the file's name while the window
// keeps repainting.
class EventTableSink : public DataModuleSink {
public:
    EventTableSink(TdmDataBase &db, QWidget *grid, QLabel *count, QProgressBar *progress)
        : DataModuleSink(db), m_grid(grid), m_count(count), m_progress(progress)
    {
        m_sinceRepaint.start();
    }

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
        return DataModuleSink::BeginStoreStep(DwnldRecrd);
    }

    // Repaints the grid with what it holds; the grid is never re-read here.
    void EndStoreStep() override { m_grid->setUpdatesEnabled(true); }

    void RecordsRead(qsizetype read, qsizetype total) override
    {
        if (!m_progress)
            return;
        m_progress->setMaximum(int(qMin<qsizetype>(total, INT_MAX)));
        m_progress->setValue(int(qMin<qsizetype>(read, INT_MAX)));
        // Paint, and let the window answer the system, a few times a second; the operator's
        // input waits until the import ends.
        if (m_sinceRepaint.elapsed() >= RepaintEveryMs || read == total) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            m_sinceRepaint.restart();
        }
    }

private:
    static constexpr int RepaintEveryMs = 100;
    QWidget *m_grid;
    QLabel *m_count;
    QProgressBar *m_progress;
    QElapsedTimer m_sinceRepaint;
    bool m_warned = false;
};

// Error box of a file that was not read.
QString FileNotReadText(const QString &name, const QString &reason)
{
    return QStringLiteral("The log file \"%1\" was not read:\n%2\n\nNothing of it was stored; the file stays where it is.")
        .arg(name, reason);
}

// Message of a file the database holds already (kept on the stick, or a program ended between
// storing it and moving it): nothing of it is stored again.
QString AlreadyStoredText(const QString &name, qint64 download)
{
    return QStringLiteral("The log file \"%1\" is already stored (download %2); it was not stored again.")
        .arg(name)
        .arg(download);
}

} // namespace

LogImportPage::LogImportPage(TMainFrm &form) : m_form(form), ui(form.ui.get()) {}

LogImportPage::~LogImportPage() = default;

void LogImportPage::Connect()
{
    ConnectHandler(ui->ReadLogFileBTN, &QPushButton::clicked, &m_form, [this] { ReadLogFileBTNClick(); });
    Progress();   // made with the page, hidden until an import runs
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
    qsizetype n = 0;
    while (n < 16 && text[n] != u'\0')
        ++n;
    // The characters as they are: a leading U+FEFF is no byte-order mark here.
    return QString(reinterpret_cast<const QChar *>(text), n);
}

void LogImportPage::ReadLogFileBTNClick()
{
    QPushButton *button = ui->ReadLogFileBTN;
    TCheckFileListBoxEx *list = ui->CheckFileListBox;

    button->setText(QLatin1String(LoadingCaption));
    button->setEnabled(false);
    button->repaint();
    ui->ReadingFileLBL->setVisible(true);
    Progress()->reset();
    Progress()->setVisible(true);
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
        // Given back also when an exception escapes the handling of a file.
        const auto giveBack = qScopeGuard([this] {
            ui->ReadLogFileBTN->setEnabled(true);
            ui->ReadLogFileBTN->setText(QLatin1String(ReadLogFileCaption));
            ui->ReadingFileLBL->setVisible(false);
            Progress()->setVisible(false);
            ui->CheckFileListBox->Update();
            ui->CheckFileListBox->setEnabled(true);
        });
        for (qsizetype k = 0; k < ticked.size(); ++k) {
            const Ticked &file = ticked.at(k);
            QListWidgetItem *item = list->item(file.index);
            if (item && item->text() == file.name)
                list->setCurrentRow(file.index, QItemSelectionModel::Select);
            bool stored = false;
            try {
                const LogFileStoreResult result = ReadFile(file.path);
                stored = true;
                // Moved or deleted before the message, which may stay open for long: a program
                // ended meanwhile must not leave a stored file behind to be read again.
                AfterRead(file.path);
                Dialogs::ShowMessage(result.AlreadyStored ? AlreadyStoredText(file.name, result.AlreadyStored)
                                                          : RecordsReadMessage(result.Read.EndCount));
            } catch (const std::exception &e) {
                m_form.LogErrorIfOn(e);
                // The stick (or the folder) is gone: the files after this one cannot be read either.
                const QString folder = WinPath::ExtractFilePath(file.path);
                if (!stored && !folder.isEmpty() && !QFileInfo(folder).isDir()) {
                    QStringList notRead;
                    for (qsizetype rest = k; rest < ticked.size(); ++rest)
                        notRead << ticked.at(rest).name;
                    Dialogs::MessageDlg(QStringLiteral("The folder \"%1\" can no longer be read (was the stick removed?).\n"
                                                       "These log files were not read:\n%2")
                                            .arg(QDir::toNativeSeparators(folder), notRead.join(u'\n')),
                                        MsgDlgType::Error, mbOK);
                    list->clearSelection();
                    break;
                }
                Dialogs::MessageDlg(stored ? QStringLiteral("The log file \"%1\" was read, but could not be backed up "
                                                            "or deleted:\n%2")
                                                 .arg(file.name, ErrorLog::MessageOf(e))
                                           : FileNotReadText(file.name, ErrorLog::MessageOf(e)),
                                    MsgDlgType::Error, mbOK);
            }
            list->clearSelection();
        }
    }

    if (!m_form.USBAttached) {
        ui->PageCtrl->setCurrentWidget(ui->DBViewerSHT);
        ui->PageCtrl->setTabVisible(ui->PageCtrl->indexOf(ui->LogFileListSHT), false);
    }
}

// One file: its download row and batch rows stored as one unit, unless the database holds the
// file already. Raises when the file was not stored; nothing of it is then kept.
LogFileStoreResult LogImportPage::ReadFile(const QString &path)
{
    // Named first, so that any box about this file shows beside its name, not the last file's
    // name or count.
    ui->ReadingFileLBL->setText(QStringLiteral("Reading File : ") + LogFileName(path));
    Progress()->reset();
    m_fileName.Assign(LogFileName(path));
    const QString serial = m_fileName.SerialNumber();
    const QByteArray bytes = LoadLogFile(path);
    QBuffer *ms1 = m_form.Ms1;
    ms1->close();
    ms1->setData(bytes);
    ms1->open(QIODevice::ReadOnly);
    if (!Connected())
        throw EDatabaseError(QLatin1String(ConnectionFailedText));
    // Painting now shows the name, and with it what else changed (the disabled list, the entry
    // being read); the reader repaints as it goes.
    ui->ReadingFileLBL->repaint();
    Progress()->repaint();
    EventTableSink sink(*dmDataBase, ui->EventDBGrid, ui->NumEvents, Progress());
    const LogFileStoreResult result = ImportLogFileOnce(*dmDataBase, Reader(), LogFileName(path), bytes, serial, sink);
    if (result.AlreadyStored)
        return result;
    m_form.LogToDataBase = Reader().LogToDataBase;
    if (!result.Read.Result)
        throw EDatabaseError(QLatin1String(ConnectionFailedText));
    return result;
}

// The backup or deletion the settings ask for, once the file is stored.
void LogImportPage::AfterRead(const QString &path)
{
    if (SettingOn(ivBACKUPONREADLOGFILE))
        DisposeOfReadFile(path, ReadFileDisposal::Backup, BackupFolderPath(m_form.GetMyDocuments()));
    else if (SettingOn(ivDELETEONREADLOGFILE))
        DisposeOfReadFile(path, ReadFileDisposal::Delete, QString());
}

// Records read of the file's records, in the group of the file's name; made here as the form has
// no place for it.
QProgressBar *LogImportPage::Progress()
{
    if (!m_progress) {
        m_progress = new QProgressBar(ui->LogFileGB);
        m_progress->setObjectName(QStringLiteral("ReadingFilePB"));
        m_progress->setFormat(QStringLiteral("%v of %m records"));
        m_progress->setTextVisible(true);
        // In the row of the hidden "Suppress Warnings" box, under the tick boxes.
        m_progress->setGeometry(10, 124, 316, 22);
        m_progress->setVisible(false);
    }
    return m_progress;
}

bool LogImportPage::ReadLogData()
{
    LogReader &reader = Reader();
    m_form.Ms1->seek(0);
    if (!dmDataBase)
        throw EDatabaseError(QLatin1String(ConnectionFailedText));
    EventTableSink sink(*dmDataBase, ui->EventDBGrid, ui->NumEvents, nullptr);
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
