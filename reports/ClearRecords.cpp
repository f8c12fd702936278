#include "reports/ClearRecords.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/boundary/HandlerBoundary.h"
#include "store/L3Data.h"
#include "store/dataaccess/JetSql.h"
#include "store/dataaccess/Transaction.h"

#include "ui_ClearRecords.h"

#include <QApplication>

namespace JetSql = DataAccess::JetSql;
using DataAccess::Query;
using DataAccess::Table;

TClearRecrds *ClearRecrds = nullptr;

namespace RecordClearing {

namespace {
// Closes the query and makes the statement its one line; the day texts go in as parameters.
qint64 Run(Query &query, const QString &statement, const QString &From = {}, const QString &To = {})
{
    query.Close();
    query.SQL().Clear();
    query.SQL().Add(statement);
    if (query.FindParam(QStringLiteral("FromDate"))) {
        query.ParamByName(QStringLiteral("FromDate"))->SetValue(From);
        query.ParamByName(QStringLiteral("ToDate"))->SetValue(To);
    }
    return query.ExecSQL();
}
}

QString DayText(const QDate &day)
{
    return JetSql::FormatDateTime(QDateTime(day, QTime(0, 0)), QStringLiteral("yyyy/MM/dd"));
}

// The range test is worded as the data-access layer knows it, so it runs on the date index.
qint64 DeleteBatchRows(Query &query, const QString &From, const QString &To)
{
    return Run(query,
               QStringLiteral("delete * from EventTable where  FORMAT (DateTime , 'yyyy/MM/dd') between :FromDate and :ToDate"),
               From, To);
}

qint64 DeleteDownloadsWithoutBatches(Query &query)
{
    return Run(query, QStringLiteral("delete * from DownloadReqTable where DownloadReqTable.DownLoad not in ( select DownLoad from EventTable)"));
}

qint64 DeleteDownloadsImported(Query &query, const QString &From, const QString &To)
{
    return Run(query,
               QStringLiteral("delete * from DownloadReqTable where  FORMAT (DateTime , 'yyyy/MM/dd') between :FromDate and :ToDate"),
               From, To);
}

}

namespace {

// A delete of many rows holds the GUI thread for a while: the operator sees the busy cursor over
// windows drawn whole (a message box that has just closed leaves a hole until they repaint).
class BusyCursor {
public:
    BusyCursor()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->repaint();
    }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

const auto EventsDeleted = QStringLiteral(" Event Records Deleted!");
const auto DownloadsDeleted = QStringLiteral(" Downloads Records Deleted!");
const auto EventsFailed = QStringLiteral("Error Deleting Event Records!");
const auto DownloadsFailed = QStringLiteral("Error Deleting Download Records!");

void Inform(const QString &text)
{
    Dialogs::MessageDlg(text, MsgDlgType::Information, mbOK);
}

// The operator is told why (another program's lock, a full disk) on a second line; the cause
// goes to the error log like any other.
void InformFailed(const QString &failed, const std::exception &e)
{
    HandleException(e);
    Inform(failed + u'\n' + MessageOf(e));
}

// Runs one delete on its own and tells the operator the rows it took, or that it failed (the
// cause goes to the error log).
template <typename Delete>
void Counted(Delete &&deleteRows, const QString &deleted, const QString &failed)
{
    try {
        qint64 count = 0;
        {
            BusyCursor busy;
            count = deleteRows();
        }
        Inform(QString::number(count) + deleted);
    } catch (const std::exception &e) {
        HandleException(e);
        Inform(failed);
    }
}

// Read again, so the main window's grid and the report dialog see what is left.
void Reopen(Table *table)
{
    table->Close();
    table->Open();
}

}

TClearRecrds::TClearRecrds(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TClearRecrds>())
{
    ui->setupUi(this);
    // No border, so the caption is never shown; a dialog without a parent is centred on the screen.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    ConnectHandler(ui->DeleteRecordsGB, &QPushButton::clicked, this, &TClearRecrds::DeleteRecordsGBClick);
    ConnectHandler(ui->CloseDeleteRecsGB, &QPushButton::clicked, this, &TClearRecrds::CloseDeleteRecsGBClick);
}

TClearRecrds::~TClearRecrds() = default;

void TClearRecrds::ShowForToday()
{
    const QDateTime now = Clock::Now();
    ui->FromDateTimePicker->setDateTime(now);
    ui->ToDateTimePicker->setDateTime(now);
    exec();
}

QString TClearRecrds::FromText() const
{
    return RecordClearing::DayText(ui->FromDateTimePicker->date());
}

QString TClearRecrds::ToText() const
{
    return RecordClearing::DayText(ui->ToDateTimePicker->date());
}

// Both deletes are one transaction: a failure or a killed program leaves no download without its
// batches behind for a later clearing of the range to miss. The boxes come after the commit, so
// no lock is held while one waits for the operator.
void TClearRecrds::DeleteRecordsGBClick()
{
    qint64 batches = 0;
    qint64 downloads = 0;
    const QString *failed = &EventsFailed;
    try {
        BusyCursor busy;
        DataAccess::Transaction work(*dmDataBase->L3ADOConnection);
        batches = DeleteEventRecordRange();
        if (batches > 0) {
            failed = &DownloadsFailed;
            downloads = DeleteDownloadRecordRange();
        }
        work.Commit();
    } catch (const std::exception &e) {
        InformFailed(*failed, e);
        return;
    }
    Inform(QString::number(batches) + EventsDeleted);
    if (batches == 0)
        return;
    Inform(QString::number(downloads) + DownloadsDeleted);
    Reopen(dmDataBase->L3HalvernEventTbl);
    Reopen(dmDataBase->L3DownLoadTbl);
    ShowBatchCount();
}

void TClearRecrds::ShowBatchCount()
{
    dmDataBase->ActivateDataSourceEventTable();
    dmDataBase->ActivateDataSourceDownLoadTable();
    emit BatchCountChanged();
}

void TClearRecrds::CloseDeleteRecsGBClick()
{
    close();
}

qint64 TClearRecrds::DeleteEventRecordRange()
{
    return RecordClearing::DeleteBatchRows(*dmDataBase->L3EventQuery, FromText(), ToText());
}

qint64 TClearRecrds::DeleteDownloadRecordRange()
{
    return RecordClearing::DeleteDownloadsWithoutBatches(*dmDataBase->L3EventQuery);
}

void TClearRecrds::DeleteRecords()
{
    const QString From = FromText();
    const QString To = ToText();
    Counted([&] { return RecordClearing::DeleteBatchRows(*dmDataBase->L3EventQuery, From, To); },
            EventsDeleted, QStringLiteral("Error Deleting Records!"));
    Counted([&] { return RecordClearing::DeleteDownloadsImported(*dmDataBase->L3DownloadQuery, From, To); },
            QStringLiteral(" Download Records Deleted!"), QStringLiteral("Error Deleting Records!"));
    Reopen(dmDataBase->L3DownLoadTbl);
    Reopen(dmDataBase->L3HalvernEventTbl);
    ShowBatchCount();
}
