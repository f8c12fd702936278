#include "reports/ReportSelHV_DB.h"

#include "mainwindow/MainFormStartup.h"
#include "platform/Clock.h"
#include "store/L3Data.h"
#include "ui_ReportSelHV_DB.h"

#include <QLocale>
#include <QPointer>
#include <QShowEvent>

TReportSelectHV *ReportSelectHV = nullptr;

namespace {

// The short date format of the user's regional settings, with the four-digit year that the
// database grids show (as JetSql::DateTimeToStr writes dates).
QString ShortDateFormat()
{
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// A read-only edit showing one field of a data source's current row, following whatever the
// data set does (moves, re-opens, closes) and whichever data set the source is given.
class FieldEdit : public QObject {
public:
    FieldEdit(QLineEdit *edit, DataSource *source, QString field)
        : QObject(edit), m_edit(edit), m_source(source), m_field(std::move(field))
    {
        connect(source, &DataSource::DataSetChanged, this, &FieldEdit::Bind);
        connect(source, &DataSource::EnabledChanged, this, &FieldEdit::Show);
        Bind();
    }

private:
    void Bind()
    {
        for (const QMetaObject::Connection &link : std::as_const(m_links))
            disconnect(link);
        m_links.clear();
        if (DataSet *ds = m_source ? m_source->GetDataSet() : nullptr) {
            m_links << connect(ds, &DataSet::CurrentChanged, this, &FieldEdit::Show)
                    << connect(ds, &DataSet::ResetDone, this, &FieldEdit::Show)
                    << connect(ds, &DataSet::RowChanged, this, &FieldEdit::Show)
                    << connect(ds, &DataSet::AfterClose, this, &FieldEdit::Show);
        }
        Show();
    }
    void Show()
    {
        DataSet *ds = m_source && m_source->Enabled() ? m_source->GetDataSet() : nullptr;
        Field *field = ds && ds->Active() ? ds->FindField(m_field) : nullptr;
        m_edit->setText(field ? field->AsString() : QString());
    }

    QLineEdit *m_edit;
    QPointer<DataSource> m_source;
    QString m_field;
    QList<QMetaObject::Connection> m_links;
};

// What the picker holds: its date and the time of day to the whole second.
QDateTime PickerValue(const QDateTimeEdit *picker)
{
    const QDateTime value = picker->dateTime();
    const QTime t = value.time();
    return QDateTime(value.date(), QTime(t.hour(), t.minute(), t.second()));
}

} // namespace

TReportSelectHV::TReportSelectHV(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TReportSelectHV>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Like a date picker, each starts on the moment it was made.
    for (QDateTimeEdit *picker : {ui->FromDateTimePicker, ui->ToDateTimePicker}) {
        picker->setDisplayFormat(ShortDateFormat());
        picker->setDateTime(Clock::Now());
    }
    if (dmDataBase) {
        new FieldEdit(ui->DBAdvEdit1, dmDataBase->DownLoadDS, QStringLiteral("DovraID"));
        new FieldEdit(ui->DBAdvEdit2, dmDataBase->DownLoadDS, QStringLiteral("DateTime"));
        new FieldEdit(ui->DBAdvEdit3, dmDataBase->DownLoadDS, QStringLiteral("DownLoad"));
        new FieldEdit(ui->DBAdvEdit4, dmDataBase->EquipmentQueryDS, QStringLiteral("Description"));
    }
    ConnectHandlers();
}

TReportSelectHV::~TReportSelectHV() = default;

void TReportSelectHV::ConnectHandlers()
{
    connect(ui->NoDateRangeCB, &QAbstractButton::clicked, this, [this] { RunHandler([&] { NoDateRangeCBClick(); }); });
    for (QAbstractButton *item : {static_cast<QAbstractButton *>(ui->ReportGroupingRGItem0),
                                  static_cast<QAbstractButton *>(ui->ReportGroupingRGItem1)})
        connect(item, &QAbstractButton::clicked, this, [this] { RunHandler([&] { ReportGroupingRGClick(); }); });
    const std::pair<QAbstractButton *, TAdvNavigateBtn> buttons[] = {
        {ui->DBAdvGlowNavigator1First, nbFirst}, {ui->DBAdvGlowNavigator1Prior, nbPrior},
        {ui->DBAdvGlowNavigator1Next, nbNext}, {ui->DBAdvGlowNavigator1Last, nbLast}};
    for (const auto &[button, kind] : buttons) {
        const TAdvNavigateBtn which = kind;
        connect(button, &QAbstractButton::clicked, this,
                [this, which] { RunHandler([&] { DBAdvGlowNavigator1ButtonClick(which); }); });
    }
    connect(ui->PrintGB, &QAbstractButton::clicked, this, [this] { RunHandler([&] { PrintGBClick(); }); });
    connect(ui->ClosePrintGB, &QAbstractButton::clicked, this, [this] { RunHandler([&] { ClosePrintGBClick(); }); });
}

void TReportSelectHV::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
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
    return ui->ReportGroupingRGItem0->isChecked() ? 0 : 1;
}

void TReportSelectHV::SetReportGroupingRGItemIndex(int Index)
{
    (Index == 0 ? ui->ReportGroupingRGItem0 : ui->ReportGroupingRGItem1)->setChecked(true);
}

ReportQueries::Choice TReportSelectHV::CurrentChoice() const
{
    return {ui->NoDateRangeCB->isChecked(), PickerValue(ui->FromDateTimePicker), PickerValue(ui->ToDateTimePicker),
            ui->DBAdvEdit3->text()};
}

void TReportSelectHV::ApplyVisibility()
{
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
    const bool ranged = !ui->NoDateRangeCB->isChecked();
    ui->FromDateTimePicker->setEnabled(ranged);
    ui->ToDateTimePicker->setEnabled(ranged);
}

// What the navigator does itself before it reports the click.
void TReportSelectHV::DBAdvGlowNavigator1ButtonClick(TAdvNavigateBtn Button)
{
    DataSet *ds = dmDataBase ? dmDataBase->DownLoadDS->GetDataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    switch (Button) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    }
    DBAdvGlowNavigator1Click(Button);
}

void TReportSelectHV::DBAdvGlowNavigator1Click(TAdvNavigateBtn)
{
    UnitDescriptionQuery();
}

void TReportSelectHV::PrintGBClick()
{
    if (ReportGroupingRGItemIndex() == 0)
        ReportByDownload();
    else
        ReportAllData();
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
