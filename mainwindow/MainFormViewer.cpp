// The "Database Viewer" page: the downloads grid (and its dormant batch view), the navigator,
// the unit description of the current download and the batch count.
#include "mainwindow/MainForm.h"

#include "mainwindow/MainFormStartup.h"
#include "platform/Dialogs.h"
#include "store/L3Data.h"
#include "store/dataaccess/DataSetModel.h"
#include "ui_MainForm.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>

namespace {

// The grid's model: float columns are shown through EventDBGridGetFloatFormat, and column 0,
// which has no field, looks like the fixed column it stands for.
class ViewerGridModel : public DataSetModel {
public:
    ViewerGridModel(DataSource *source, TMainFrm *form) : DataSetModel(source, form), m_form(form) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::BackgroundRole && index.column() == 0)
            return m_form->palette().brush(QPalette::Button);
        if (role == Qt::DisplayRole && index.isValid()) {
            if (const Field *field = FieldAt(index.column()); field && field->DataType() == ftFloat) {
                const QVariant value = DataSetModel::data(index, Qt::EditRole);
                if (!value.isValid() || value.isNull())
                    return value;
                bool isFloat = true;
                QString format = QLatin1String(TMainFrm::GridFloatFormat);
                m_form->EventDBGridGetFloatFormat(index.column(), index.row() + 1, isFloat, format);
                if (isFloat)
                    return QString::asprintf(format.toLatin1().constData(), value.toDouble());
            }
        }
        return DataSetModel::data(index, role);
    }

private:
    const Field *FieldAt(int column) const
    {
        const DataSource *source = Source();
        const DataSet *ds = source && source->Enabled() ? source->GetDataSet() : nullptr;
        if (!ds || !ds->Active())
            return nullptr;
        const QVector<Column> columns = Columns();
        if (columns.isEmpty())
            return column < ds->FieldCount() ? ds->Fields(column) : nullptr;
        return column < columns.size() ? ds->FindField(columns[column].fieldName) : nullptr;
    }

    TMainFrm *m_form;
};

QString UnitDescription()
{
    return dmDataBase->L3DownLoadEventQuery->FieldByName(QStringLiteral("Description"))->AsString();
}

// Stands where the report component loads a template and shows its preview; the band report
// engine plugs in here.
void ShowReportTemplate(const QString &) {}

} // namespace

void TMainFrm::ConnectViewerHandlers()
{
    MainDBGridDS = new DataSource(this);
    MainDBGridDS->setObjectName(QStringLiteral("MainDBGridDS"));
    MainDBGridModel = new ViewerGridModel(MainDBGridDS, this);
    MainDBGridModel->setObjectName(QStringLiteral("MainDBGridModel"));

    QTableView *grid = ui->EventDBGrid;
    MainDBGridModel->AttachView(grid);
    // AutoEdit off: the grid only browses.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 0 stands for the fixed column, so the row header would only repeat it.
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->horizontalHeader()->setFixedHeight(22);

    connect(grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        RunHandler([&] { EventDBGridClickCell(index.row() + 1, index.column()); });
    });
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { RunHandler([&] { EventDBGridClickCell(0, section); }); });

    const std::pair<QAbstractButton *, TAdvNavigateBtn> buttons[] = {
        {ui->MainDBNavFirst, nbFirst}, {ui->MainDBNavPrior, nbPrior}, {ui->MainDBNavNext, nbNext},
        {ui->MainDBNavLast, nbLast}};
    for (const auto &[button, kind] : buttons) {
        const TAdvNavigateBtn which = kind;
        connect(button, &QAbstractButton::clicked, this,
                [this, which] { RunHandler([&] { MainDBNavButtonClick(which); }); });
    }

    for (QAbstractButton *item : {static_cast<QAbstractButton *>(ui->DBGridDataSetRGDownLoads),
                                  static_cast<QAbstractButton *>(ui->DBGridDataSetRGEventData)})
        connect(item, &QAbstractButton::clicked, this, [this] { RunHandler([&] { DBGridDataSetRGClick(); }); });

    connect(ui->ShowDatabaseVersion1, &QAction::triggered, this,
            [this] { RunHandler([&] { ShowVersion1Click(); }); });
}

int TMainFrm::DBGridDataSetRGItemIndex() const
{
    return ui->DBGridDataSetRGEventData->isChecked() ? 1 : 0;
}

void TMainFrm::SetDownloadLBLData(const QString &Data)
{
    m_downloadLBLData = Data;
    ui->DownloadLBL->setText(QStringLiteral("Unit Description : ") + Data);
}

// The serial number goes in as a parameter: it comes from a file name, and pasted between
// quotes a quote in it would change the statement.
void TMainFrm::DownloadPlantIDQuery()
{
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
void TMainFrm::SetGridColumns(const char *const *fields, const char *const *headers, const std::uint8_t *widths,
                              int count)
{
    MainDBGridModel->ClearColumns();
    for (int i = 0; i < count; ++i)
        MainDBGridModel->AddColumn(QLatin1String(fields[i]), QLatin1String(headers[i]), widths[i]);
}

void TMainFrm::DBGridDataSetRGClick()
{
    if (!dmDataBase)
        return;
    DownloadPlantIDQuery();
    SetDownloadLBLData(UnitDescription());
    ui->NumEvents->setText(QString::number(dmDataBase->L3HalvernEventTbl->RecordCount()));

    // BeginUpdate / EndUpdate, also when a step fails.
    struct Painting {
        QWidget *grid;
        ~Painting() { grid->setUpdatesEnabled(true); }
    } painting{ui->EventDBGrid};

    if (DBGridDataSetRGItemIndex() == 1) {
        ui->MainDBNav->setVisible(false);
        ui->EventDBGrid->setUpdatesEnabled(false);
        if (ListDownLoads())
            MainDBGridDS->SetDataSet(dmDataBase->L3DownLoadEventQuery);
        else
            MainDBGridDS->SetDataSet(dmDataBase->L3EventTbl);
        SetGridColumns(EventGridFields, EventGridHeaders, EventGridWidths, 6);
    } else {
        MainDBGridDS->SetDataSet(dmDataBase->L3DownLoadTbl);
        DownloadPlantIDQuery();
        SetDownloadLBLData(UnitDescription());
        ui->MainDBNav->setVisible(true);
        ui->EventDBGrid->setUpdatesEnabled(false);
        SetGridColumns(DownLoadGridFields, DownLoadGridHeaders, DownLoadGridWidths, 4);
    }
}

bool TMainFrm::ListDownLoads()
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

// What the navigator does itself before it reports the click.
void TMainFrm::MainDBNavButtonClick(TAdvNavigateBtn Button)
{
    DataSet *ds = MainDBGridDS->GetDataSet();
    if (!ds || !ds->Active())
        return;
    switch (Button) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    }
    MainDBNavClick(Button);
}

void TMainFrm::MainDBNavClick(TAdvNavigateBtn)
{
    if (!dmDataBase || MainDBGridDS->GetDataSet() != dmDataBase->L3DownLoadTbl)
        return;
    ListDownLoads();
    DBGridDataSetRGClick();
    DownloadPlantIDQuery();
    SetDownloadLBLData(UnitDescription());
}

void TMainFrm::EventDBGridClickCell(int ARow, int)
{
    if (DBGridDataSetRGItemIndex() != 0 || !dmDataBase)
        return;
    DataSet *ds = MainDBGridDS->GetDataSet();
    if (!ds)
        return;
    const QString key = ARow <= 0 ? MainDBGridModel->headerData(1, Qt::Horizontal).toString()
                                  : MainDBGridModel->index(ARow - 1, 1).data().toString();
    // A key that finds nothing (the header's text, say) leaves the current row where it was.
    ds->Locate(QStringLiteral("DownLoad"), key);
    DownloadPlantIDQuery();
    SetDownloadLBLData(UnitDescription());
}

void TMainFrm::EventDBGridGetFloatFormat(int ACol, int, bool &, QString &FloatFormat)
{
    if (ACol == 5)
        FloatFormat = QLatin1String(TotalWeightFloatFormat);
}

void TMainFrm::ShowVersion1Click()
{
    if (!dmDataBase)
        return;
    Dialogs::MessageDlg(QStringLiteral("ADO Version is ") + dmDataBase->L3ADOConnection->Version()
                            + QStringLiteral(" (Should be at least 2.8)"),
                        MsgDlgType::Information, mbOK);
}

void TMainFrm::DisplayUnitRegister() {}

// No event calls it.
void TMainFrm::QueryEventByDownLoad()
{
    Query *query = dmDataBase->L3DownLoadEventQuery;
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(QStringLiteral("select * from EventTable"));
    query->Open();
}

// No event calls it. Setting the column set again makes the grid read its rows afresh.
void TMainFrm::UpdateDBGrid()
{
    const QVector<DataSetModel::Column> columns = MainDBGridModel->Columns();
    MainDBGridModel->ClearColumns();
    for (const DataSetModel::Column &column : columns)
        MainDBGridModel->AddColumn(column.fieldName, column.title, column.width);
}

// No event calls it.
void TMainFrm::DBPrintBtnClick()
{
    Query *query = dmDataBase->L3EventQuery;
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(QStringLiteral("select * from EventTable"));
    query->Open();
    const QString fileName = AppPath + QLatin1String(EventAllReportName);
    if (QFileInfo(fileName).isFile())
        ShowReportTemplate(fileName);
    else
        Dialogs::MessageDlg(QStringLiteral("Report Framework\r\"") + fileName + QStringLiteral("\"\rfile Not found!"),
                            MsgDlgType::Warning, mbOK);
}
