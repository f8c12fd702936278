/*
 * Collects the batch report choices and starts the print. The constructor binds four edits and a
 * first/prior/next/last navigator to the data module's DownLoadDS and EquipmentQueryDS, then
 * routes the clicks through ConnectHandler. A show requested by the program and each navigator
 * click run ReportQueries::QueryUnit with the text of the edit bound to DovraID. Print reads the
 * grouping buttons, the no-range checkbox and both pickers through CurrentChoice and hands them,
 * with the output set by SetReportOutput, to ReportQueries.
 */
#include "reports/ReportSelHV_DB.h"

#include "core/ErrorLog.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/boundary/HandlerBoundary.h"
#include "store/L3Data.h"
#include "store/datawidgets/DBEdit.h"
#include "store/datawidgets/DBNavigator.h"
#include "ui_ReportSelHV_DB.h"

#include <QShowEvent>

// ClosePrintGBClick closes the dialog through this pointer rather than through this, and does
// nothing while it is null.
TReportSelectHV *ReportSelectHV = nullptr;

namespace {

// What the picker holds: its date and the time of day to the whole second.
QDateTime PickerValue(const QDateTimeEdit *picker)
{
    const QDateTime value = picker->dateTime();
    const QTime t = value.time();
    // Rebuilding the time drops the milliseconds, e.g. 10:15:30.750 becomes 10:15:30.000, so a
    // range bound compares on whole seconds.
    return QDateTime(value.date(), QTime(t.hour(), t.minute(), t.second()));
}

} // namespace

TReportSelectHV::TReportSelectHV(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TReportSelectHV>())
{
    ui->setupUi(this);
    // The dialog keeps its dialog behaviour but gets no title bar or frame from the window system.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Like a date picker, each starts on the moment it was made.
    for (QDateTimeEdit *picker : {ui->FromDateTimePicker, ui->ToDateTimePicker})
        picker->setDateTime(Clock::Now());
    ui->DBAdvGlowNavigator1->SetVisibleButtons({DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext,
                                                DBNavigator::nbLast});
    // Without the data module no edit or navigator is bound; otherwise the first three edits show
    // columns of DownLoadDS's current row and the fourth a column of EquipmentQueryDS.
    if (dmDataBase) {
        ui->DBAdvGlowNavigator1->SetDataSource(dmDataBase->DownLoadDS);
        new DBEdit(ui->DBAdvEdit1, dmDataBase->DownLoadDS, QStringLiteral("DovraID"));
        new DBEdit(ui->DBAdvEdit2, dmDataBase->DownLoadDS, QStringLiteral("DateTime"));
        new DBEdit(ui->DBAdvEdit3, dmDataBase->DownLoadDS, QStringLiteral("DownLoad"));
        new DBEdit(ui->DBAdvEdit4, dmDataBase->EquipmentQueryDS, QStringLiteral("Description"));
    }
    ConnectHandlers();
}

TReportSelectHV::~TReportSelectHV() = default;

void TReportSelectHV::ConnectHandlers()
{
    ConnectHandler(ui->NoDateRangeCB, &QAbstractButton::clicked, this, &TReportSelectHV::NoDateRangeCBClick);
    for (QAbstractButton *item : {static_cast<QAbstractButton *>(ui->ReportGroupingRGItem0),
                                  static_cast<QAbstractButton *>(ui->ReportGroupingRGItem1)})
        ConnectHandler(item, &QAbstractButton::clicked, this, &TReportSelectHV::ReportGroupingRGClick);
    DBNavigator *nav = ui->DBAdvGlowNavigator1;
    // The navigator's own Pressed is tied to its Click, so a press performs the move; Clicked then
    // reaches this form after the row has changed.
    ConnectHandler(nav, &DBNavigator::Pressed, nav, &DBNavigator::Click);
    ConnectHandler(nav, &DBNavigator::Clicked, this, &TReportSelectHV::DBAdvGlowNavigator1Click);
    ConnectHandler(ui->PrintGB, &QAbstractButton::clicked, this, &TReportSelectHV::PrintGBClick);
    ConnectHandler(ui->ClosePrintGB, &QAbstractButton::clicked, this, &TReportSelectHV::ClosePrintGBClick);
}

void TReportSelectHV::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore from minimized; only
    // a show the program asked for refreshes visibility and the unit query.
    if (!event->spontaneous())
        RunHandler([&] { FormShow(); });
}

void TReportSelectHV::SetDateRange(const QDateTime &From, const QDateTime &To)
{
    ui->FromDateTimePicker->setDateTime(From);
    ui->ToDateTimePicker->setDateTime(To);
}

int TReportSelectHV::ReportGroupingRGItemIndex() const
{
    // Any state but item 0 checked, neither button checked included, reads as 1.
    return ui->ReportGroupingRGItem0->isChecked() ? 0 : 1;
}

// Index 0 checks item 0; every other value checks item 1.
void TReportSelectHV::SetReportGroupingRGItemIndex(int Index)
{
    (Index == 0 ? ui->ReportGroupingRGItem0 : ui->ReportGroupingRGItem1)->setChecked(true);
}

ReportQueries::Choice TReportSelectHV::CurrentChoice() const
{
    // Both pickers are read through PickerValue, and the last member is the text of the edit bound
    // to the DownLoad column.
    return {ui->NoDateRangeCB->isChecked(), PickerValue(ui->FromDateTimePicker), PickerValue(ui->ToDateTimePicker),
            ui->DBAdvEdit3->text()};
}

void TReportSelectHV::ApplyVisibility()
{
    // Grouping 0 shows the download group box and navigator; the all-units grouping hides both,
    // since no single download is chosen.
    const bool oneDownload = ReportGroupingRGItemIndex() == 0;
    ui->AdvGroupBox2->setVisible(oneDownload);
    ui->DBAdvGlowNavigator1->setVisible(oneDownload);
}

void TReportSelectHV::UnitDescriptionQuery()
{
    ReportQueries::QueryUnit(*dmDataBase, ui->DBAdvEdit1->text());
}

void TReportSelectHV::FormShow()
{
    ApplyVisibility();
    UnitDescriptionQuery();
}

void TReportSelectHV::ReportGroupingRGClick()
{
    ApplyVisibility();
}

void TReportSelectHV::NoDateRangeCBClick()
{
    // A checked box disables both pickers; their values still go into CurrentChoice.
    const bool ranged = !ui->NoDateRangeCB->isChecked();
    ui->FromDateTimePicker->setEnabled(ranged);
    ui->ToDateTimePicker->setEnabled(ranged);
}

void TReportSelectHV::DBAdvGlowNavigator1Click(TAdvNavigateBtn)
{
    UnitDescriptionQuery();
}

void TReportSelectHV::PrintGBClick()
{
    // The operator asked for a report: a failure (a damaged template, a database error) is
    // shown, then logged like any other.
    try {
        if (ReportGroupingRGItemIndex() == 0)
            ReportByDownload();
        else
            ReportAllData();
    } catch (const std::exception &e) {
        Dialogs::MessageDlg(ErrorLog::MessageOf(e), MsgDlgType::Error, mbOK);
        // Rethrown after the dialog, so the exception still leaves the handler.
        throw;
    }
}

void TReportSelectHV::ClosePrintGBClick()
{
    if (ReportSelectHV)
        ReportSelectHV->close();
}

void TReportSelectHV::ReportByDownload()
{
    ReportQueries::ReportByDownload(*dmDataBase, CurrentChoice(), m_output);
}

void TReportSelectHV::ReportAllData()
{
    ReportQueries::ReportAllData(*dmDataBase, CurrentChoice(), m_output);
}
