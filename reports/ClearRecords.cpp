#include "reports/ClearRecords.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/boundary/HandlerBoundary.h"
#include "store/L3Data.h"
#include "store/dataaccess/JetSql.h"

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

void Inform(const QString &text)
{
    Dialogs::MessageDlg(text, MsgDlgType::Information, mbOK);
}

// Runs one delete and tells the operator the rows it took, or that it failed; 0 after a failure.
// The cause of a failure goes to the error log like any other.
template <typename Delete>
qint64 Counted(Delete &&deleteRows, const QString &deleted, const QString &failed)
{
    try {
        qint64 count = 0;
        {
            BusyCursor busy;
            count = deleteRows();
        }
        Inform(QString::number(count) + deleted);
        return count;
    } catch (const std::exception &e) {
        HandleException(e);
        Inform(failed);
        return 0;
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

void TClearRecrds::DeleteRecordsGBClick()
{
    if (DeleteEventRecordRange() == 0)
        return;
    DeleteDownloadRecordRange();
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
    return Counted([this] { return RecordClearing::DeleteBatchRows(*dmDataBase->L3EventQuery, FromText(), ToText()); },
                   QStringLiteral(" Event Records Deleted!"), QStringLiteral("Error Deleting Event Records!"));
}

void TClearRecrds::DeleteDownloadRecordRange()
{
    Counted([] { return RecordClearing::DeleteDownloadsWithoutBatches(*dmDataBase->L3EventQuery); },
            QStringLiteral(" Downloads Records Deleted!"), QStringLiteral("Error Deleting Download Records!"));
}

void TClearRecrds::DeleteRecords()
{
    const QString From = FromText();
    const QString To = ToText();
    Counted([&] { return RecordClearing::DeleteBatchRows(*dmDataBase->L3EventQuery, From, To); },
            QStringLiteral(" Event Records Deleted!"), QStringLiteral("Error Deleting Records!"));
    Counted([&] { return RecordClearing::DeleteDownloadsImported(*dmDataBase->L3DownloadQuery, From, To); },
            QStringLiteral(" Download Records Deleted!"), QStringLiteral("Error Deleting Records!"));
    Reopen(dmDataBase->L3DownLoadTbl);
    Reopen(dmDataBase->L3HalvernEventTbl);
    ShowBatchCount();
}
