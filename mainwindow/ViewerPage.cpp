/*
 * Runs the main form's database viewer page. SetUpGrid makes the form's data source and a grid
 * model that formats float cells. Connect routes clicks on the grid, its header, the navigator,
 * the two view buttons and a menu action to this page's handlers. The view buttons switch between
 * two views: the download table with its navigator, and the events of the current download, or the
 * whole event table when there are no downloads. Most handlers point the shared
 * L3DownLoadEventQuery at the current download's equipment row and read its Description for the
 * label. ListDownLoads then reuses that same query for event rows, so the order of these calls
 * decides what the grid and the label show.
 */
#include "mainwindow/ViewerPage.h"

#include "mainwindow/DBGridModel.h"
#include "mainwindow/MainForm.h"
#include "platform/Dialogs.h"
#include "platform/boundary/HandlerBoundary.h"
#include "reports/ReportQueries.h"
#include "reports/frxReport.h"
#include "store/L3Data.h"
#include "store/datawidgets/DBEdit.h"
#include "store/datawidgets/DBNavigator.h"
#include "store/datawidgets/GridView.h"
#include "ui_MainForm.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTableView>

using DataAccess::DataSet;
using DataAccess::DataSetModel;
using DataAccess::DataSource;
using DataAccess::Field;
using DataAccess::Query;
using DataAccess::Table;
using enum DataAccess::FieldType;

namespace {

// The grid's model: float columns are shown through EventDBGridGetFloatFormat.
class ViewerGridModel : public DBGridModel {
public:
    using DBGridModel::DBGridModel;

private:
    // Formats a displayed float column from its raw EditRole value; other roles, columns and
    // invalid indexes fall through to DBGridModel. The format starts as GridFloatFormat and
    // EventDBGridGetFloatFormat may swap it per column, so 3.14159 shows as "3.14t" in most
    // columns and 12.5 as "12.50t" in column 5.
    QVariant CellData(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid()) {
            if (const Field *field = ColumnField(this, index.column()); field && field->DataType() == ftFloat) {
                const QVariant value = DataSetModel::data(index, Qt::EditRole);
                // A missing or null value goes back as it is, so an empty cell does not show as
                // 0.00t.
                if (!value.isValid() || value.isNull())
                    return value;
                bool isFloat = true;
                QString format = QLatin1String(ViewerPage::GridFloatFormat);
                ViewerPage::EventDBGridGetFloatFormat(index.column(), index.row() + 1, isFloat, format);
                if (isFloat)
                    return QString::asprintf(format.toLatin1().constData(), value.toDouble());
            }
        }
        return DBGridModel::CellData(index, role);
    }
};

// Reads Description from whatever row the shared query holds; each caller runs
// DownloadPlantIDQuery just before, so that is the current download's equipment row.
QString UnitDescription()
{
    return dmDataBase->L3DownLoadEventQuery->FieldByName(QStringLiteral("Description"))->AsString();
}

// Points a query at every batch row.
void SelectAllEvents(Query *query)
{
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(QStringLiteral("select * from EventTable"));
    query->Open();
}

} // namespace

ViewerPage::ViewerPage(TMainFrm &form) : m_form(form), ui(form.ui.get()) {}

void ViewerPage::SetUpGrid()
{
    // Both objects get the form as parent, and the handlers reach them through the form's members.
    m_form.MainDBGridDS = new DataSource(&m_form);
    m_form.MainDBGridDS->setObjectName(QStringLiteral("MainDBGridDS"));
    m_form.MainDBGridModel = new ViewerGridModel(m_form.MainDBGridDS, &m_form);
    m_form.MainDBGridModel->setObjectName(QStringLiteral("MainDBGridModel"));

    QTableView *grid = ui->EventDBGrid;
    AttachView(m_form.MainDBGridModel, grid);
    // AutoEdit off: the grid only browses.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 0 stands for the fixed column, so the row header would only repeat it.
    grid->verticalHeader()->setVisible(false);
    // Rows keep a fixed height, and a minimum section size of 1 keeps the header from widening
    // narrow columns such as the 20-wide column 0.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->horizontalHeader()->setFixedHeight(22);
    // Tab moves on to the next control instead of along the grid's cells.
    grid->setTabKeyNavigation(false);

    ui->MainDBNav->SetVisibleButtons({DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext,
                                      DBNavigator::nbLast});
    ui->MainDBNav->SetDataSource(m_form.MainDBGridDS);
}

void ViewerPage::Connect()
{
    TMainFrm *form = &m_form;
    QTableView *grid = ui->EventDBGrid;
    // A cell click passes its row plus one and a header click passes 0, the numbering
    // EventDBGridClickCell expects.
    ConnectHandler(grid, &QAbstractItemView::clicked, form,
                   [this](const QModelIndex &index) { EventDBGridClickCell(index.row() + 1); });
    ConnectHandler(grid->horizontalHeader(), &QHeaderView::sectionClicked, form, [this] { EventDBGridClickCell(0); });

    DBNavigator *nav = ui->MainDBNav;
    // A press runs the navigator's own Click; its Clicked signal is what reaches MainDBNavClick.
    ConnectHandler(nav, &DBNavigator::Pressed, nav, &DBNavigator::Click);
    ConnectHandler(nav, &DBNavigator::Clicked, form, [this] { MainDBNavClick(); });

    for (QAbstractButton *item : {static_cast<QAbstractButton *>(ui->DBGridDataSetRGDownLoads),
                                  static_cast<QAbstractButton *>(ui->DBGridDataSetRGEventData)})
        ConnectHandler(item, &QAbstractButton::clicked, form, [this] { DBGridDataSetRGClick(); });

    ConnectHandler(ui->ShowDatabaseVersion1, &QAction::triggered, form, [this] { ShowVersion1Click(); });
}

int ViewerPage::DataSetRGItemIndex() const
{
    // Any state other than the event data button being checked counts as the downloads view.
    return ui->DBGridDataSetRGEventData->isChecked() ? 1 : 0;
}

void ViewerPage::SetDownloadLBLData(const QString &Data)
{
    m_downloadLBLData = Data;
    ui->DownloadLBL->setText(QStringLiteral("Unit Description : ") + Data);
}

// The serial number goes in as a parameter: it comes from a file name, and pasted between
// quotes a quote in it would change the statement.
void ViewerPage::DownloadPlantIDQuery()
{
    // Once the query is open, its current row is the equipment row whose SerialNumber equals the
    // current download's DovraID.
    Query *query = dmDataBase->L3DownLoadEventQuery;
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(QStringLiteral("SELECT * FROM EquipmentTable WHERE EquipmentTable.SerialNumber = :SerialNumber"));
    query->ParamByName(QStringLiteral("SerialNumber"))
        ->SetValue(dmDataBase->L3DownLoadTbl->FieldByName(QStringLiteral("DovraID"))->AsString());
    query->Open();
}

// Only the column set is replaced: the model reads the rows it shows from the data set as the
// view asks for them, so a rebuild costs the same for ten downloads as for fifty thousand.
void ViewerPage::SetGridColumns(const char *const *fields, const char *const *headers, const std::uint8_t *widths,
                                int count)
{
    // Each array must hold at least count entries; the download view's 4 give columns "",
    // DownLoad, DovraID and DateTime at widths 20, 70, 250 and 200.
    m_form.MainDBGridModel->ClearColumns();
    for (int i = 0; i < count; ++i)
        m_form.MainDBGridModel->AddColumn(QLatin1String(fields[i]), QLatin1String(headers[i]), widths[i]);
}

void ViewerPage::DBGridDataSetRGClick()
{
    if (!dmDataBase)
        return;
    DownloadPlantIDQuery();
    SetDownloadLBLData(UnitDescription());
    ui->NumEvents->setText(QString::number(dmDataBase->L3HalvernEventTbl->RecordCount()));

    // BeginUpdate / EndUpdate, also when a step fails.
    QWidget *grid = ui->EventDBGrid;
    // Each branch switches painting off, and this guard turns it back on however the method
    // leaves, by return or exception.
    const auto painting = qScopeGuard([grid] { grid->setUpdatesEnabled(true); });

    // In the event view, the grid shows the shared query once ListDownLoads has pointed it at the
    // current download's events. It shows the whole L3EventTbl when the download table is empty.
    if (DataSetRGItemIndex() == 1) {
        ui->MainDBNav->setVisible(false);
        grid->setUpdatesEnabled(false);
        if (ListDownLoads())
            m_form.MainDBGridDS->SetDataSet(dmDataBase->L3DownLoadEventQuery);
        else
            m_form.MainDBGridDS->SetDataSet(dmDataBase->L3EventTbl);
        SetGridColumns(EventGridFields, EventGridHeaders, EventGridWidths, 6);
    } else {
        m_form.MainDBGridDS->SetDataSet(dmDataBase->L3DownLoadTbl);
        DownloadPlantIDQuery();
        SetDownloadLBLData(UnitDescription());
        ui->MainDBNav->setVisible(true);
        grid->setUpdatesEnabled(false);
        SetGridColumns(DownLoadGridFields, DownLoadGridHeaders, DownLoadGridWidths, 4);
    }
}

// An empty download table (Bof and Eof both true) returns false and leaves the query untouched.
// Otherwise the label is filled from the equipment row first, because the query is then repointed
// at that download's events ordered by DateTime, and UnitDescription would read an event row.
bool ViewerPage::ListDownLoads()
{
    Table *downloads = dmDataBase->L3DownLoadTbl;
    if (downloads->Bof() && downloads->Eof())
        return false;
    DownloadPlantIDQuery();
    SetDownloadLBLData(UnitDescription());
    Query *query = dmDataBase->L3DownLoadEventQuery;
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(QStringLiteral("select * from EventTable where  DownLoad =  :DownLoad ORDER BY EventTable.DateTime"));
    query->ParamByName(QStringLiteral("DownLoad"))->SetValue(downloads->FieldByName(QStringLiteral("DownLoad"))->Value());
    query->Open();
    return true;
}

// Acts only while the grid browses the download table. The events of the navigator's new row are
// loaded, the view is rebuilt, and the last two calls bring the query back to the equipment row
// for the label.
void ViewerPage::MainDBNavClick()
{
    if (!dmDataBase || m_form.MainDBGridDS->GetDataSet() != dmDataBase->L3DownLoadTbl)
        return;
    ListDownLoads();
    DBGridDataSetRGClick();
    DownloadPlantIDQuery();
    SetDownloadLBLData(UnitDescription());
}

// Acts only in the downloads view, where column 1 holds DownLoad. A click on model row 2 arrives
// as ARow 3 and reads index(2, 1), while ARow 0 takes column 1's header text. Locate moves the
// data set to that download, and the label follows.
void ViewerPage::EventDBGridClickCell(int ARow)
{
    if (DataSetRGItemIndex() != 0 || !dmDataBase)
        return;
    DataSet *ds = m_form.MainDBGridDS->GetDataSet();
    if (!ds)
        return;
    const QString key = ARow <= 0 ? m_form.MainDBGridModel->headerData(1, Qt::Horizontal).toString()
                                  : m_form.MainDBGridModel->index(ARow - 1, 1).data().toString();
    // A key that finds nothing (the header's text, say) leaves the current row where it was.
    ds->Locate(QStringLiteral("DownLoad"), key);
    DownloadPlantIDQuery();
    SetDownloadLBLData(UnitDescription());
}

// Static, so the grid model calls it without a page; only column 5, the event view's Total Weight,
// gets another format.
void ViewerPage::EventDBGridGetFloatFormat(int ACol, int, bool &, QString &FloatFormat)
{
    if (ACol == 5)
        FloatFormat = QLatin1String(TotalWeightFloatFormat);
}

void ViewerPage::ShowVersion1Click()
{
    if (!dmDataBase)
        return;
    Dialogs::MessageDlg(QStringLiteral("ADO Version is ") + dmDataBase->L3ADOConnection->Version()
                            + QStringLiteral(" (Should be at least 2.8)"),
                        MsgDlgType::Information, mbOK);
}

void ViewerPage::QueryEventByDownLoad()
{
    SelectAllEvents(dmDataBase->L3DownLoadEventQuery);
}

// Setting the column set again makes the grid read its rows afresh.
void ViewerPage::UpdateDBGrid()
{
    const QVector<DataSetModel::Column> columns = m_form.MainDBGridModel->Columns();
    m_form.MainDBGridModel->ClearColumns();
    for (const DataSetModel::Column &column : columns)
        m_form.MainDBGridModel->AddColumn(column.fieldName, column.title, column.width);
}

// All events go into L3EventQuery, and the template is looked for under AppPath; when it is not a
// file, a warning naming the path is shown.
void ViewerPage::DBPrintBtnClick()
{
    SelectAllEvents(dmDataBase->L3EventQuery);
    const QString fileName = m_form.AppPath + QLatin1String(EventAllReportName);
    if (QFileInfo(fileName).isFile())
        ReportQueries::LoadAndShow(*dmDataBase, *m_form.frxReport1, fileName);
    else
        Dialogs::MessageDlg(QStringLiteral("Report Framework\r\"") + fileName + QStringLiteral("\"\rfile Not found!"),
                            MsgDlgType::Warning, mbOK);
}
