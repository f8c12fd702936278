#include "mainwindow/UnitRegisterPage.h"

#include "mainwindow/DBGridModel.h"
#include "mainwindow/EditSerial.h"
#include "mainwindow/MainForm.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/boundary/HandlerBoundary.h"
#include "store/L3Data.h"
#include "store/datawidgets/DBEdit.h"
#include "store/datawidgets/DBNavigator.h"
#include "store/datawidgets/GridView.h"
#include "ui_EditSerial.h"
#include "ui_MainForm.h"

#include <QHeaderView>
#include <QTimer>

using DataAccess::DataSet;
using DataAccess::DataSource;
using DataAccess::Field;
using DataAccess::Table;

namespace {

// The register's grid: the serial number right-aligned, no header texts, and a changed row
// posted when the cursor leaves it rather than at each cell.
class UnitRegisterGridModel : public DBGridModel {
public:
    using DBGridModel::DBGridModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
            return QString();
        return DBGridModel::headerData(section, orientation, role);
    }

private:
    QVariant CellData(const QModelIndex &index, int role) const override
    {
        if (role == Qt::TextAlignmentRole && index.column() == 1)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return DBGridModel::CellData(index, role);
    }

    bool SetCell(const QModelIndex &index, const QVariant &value, int role) override
    {
        Field *field = ColumnField(this, index.column());
        if (role != Qt::EditRole || !field || field->ReadOnly())
            return false;
        DataSet *ds = field->Owner();
        if (index.row() != ds->RecNo() && !ds->MoveTo(index.row()))  // posts a row that is being left
            return false;
        if (field->Value() == field->Convert(value))
            return true;
        ds->Edit();
        field->SetValue(value);
        emit dataChanged(index, index);
        return true;
    }
};

Table *Units()
{
    return dmDataBase->L3EquipmentTbl;
}

QString FieldText(DataSet *units, const char *name)
{
    return units->FieldByName(QLatin1String(name))->AsString();
}

// Shown after the handler that failed: a box opened inside a grid's row change would leave the
// grid thinking its mouse button still held.
void ShowError(QObject *context, const QString &text)
{
    QTimer::singleShot(0, context, [text] { Dialogs::MessageDlg(text, MsgDlgType::Error, mbOK); });
}

} // namespace

UnitRegisterPage::UnitRegisterPage(TMainFrm &form) : m_form(form), ui(form.ui.get()) {}

void UnitRegisterPage::SetUp()
{
    m_form.UnitRegisterDS = new DataSource(&m_form);
    m_form.UnitRegisterDS->setObjectName(QStringLiteral("UnitRegisterDS"));
    auto *model = new UnitRegisterGridModel(m_form.UnitRegisterDS, &m_form);
    model->setObjectName(QStringLiteral("UnitRegisterModel"));
    m_form.UnitRegisterModel = model;
    for (int i = 0; i < 3; ++i)
        model->AddColumn(QLatin1String(GridFields[i]), QString(), GridWidths[i]);

    QTableView *grid = ui->UnitRegisterSG;
    AttachView(model, grid);
    grid->setItemDelegate(new FieldLengthDelegate(grid));
    grid->verticalHeader()->setVisible(false);  // column 0 is the fixed column
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->horizontalHeader()->setFixedHeight(22);

    DBNavigator *nav = ui->UnitRegisterNavigator;
    nav->SetVisibleButtons({DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext, DBNavigator::nbLast,
                            DBNavigator::nbInsert, DBNavigator::nbDelete, DBNavigator::nbPost});
    nav->SetDataSource(m_form.UnitRegisterDS);
    nav->SetButtonHandler(DBNavigator::nbInsert, [this] { UnitRegisterNavigatorBtnInsert(); });
    nav->SetButtonHandler(DBNavigator::nbPost, [this] { UnitRegisterNavigatorBtnPost(); });

    m_description = new DBEdit(ui->DBAdvEdit1, m_form.UnitRegisterDS, QStringLiteral("Description"));
}

void UnitRegisterPage::Connect()
{
    DBNavigator *nav = ui->UnitRegisterNavigator;
    ConnectHandler(nav, &DBNavigator::Pressed, nav, [this](DBNavigator::NavigateBtn button) { NavigatorPressed(button); });
    // The grid shows the row being edited from its edit buffer, so it shows the typing at once.
    ConnectHandler(ui->DBAdvEdit1, &QLineEdit::textEdited, m_description, [this](const QString &text) {
        m_description->Write(text);
        ui->UnitRegisterSG->viewport()->update();
    });
}

void UnitRegisterPage::Bind()
{
    if (!dmDataBase)
        return;
    m_form.UnitRegisterDS->SetDataSet(Units());
    // Every post of the table, whoever moves its row (the grid, the navigator, the edit), reaches
    // the operator's box when it fails.
    QObject::disconnect(m_postErrorLink);
    m_postErrorLink = QObject::connect(Units(), &DataSet::PostError, &m_form,
                                       [this](const std::exception &E) { UnitNotStored(E); });
}

void UnitRegisterPage::UnitNotStored(const std::exception &E)
{
    DataSet *units = Units();
    const QString serial = FieldText(units, "SerialNumber");
    const QString reason = MessageOf(E);
    const QString text = units->GetState() == DataSet::dsInsert
        ? QStringLiteral("Unit Serial Number \"%1\" was not stored:\n%2").arg(serial, reason)
        : QStringLiteral("Unit \"%1\" with the description \"%2\" was not stored:\n%3\n"
                         "The change is kept: press Post (\u2713) to try again.")
              .arg(serial, FieldText(units, "Description"), reason);
    QTimer::singleShot(0, &m_form, [this, text] {
        Dialogs::MessageDlg(text, MsgDlgType::Error, mbOK);
        // The grid's row goes back to the unit that holds the change, from the one clicked.
        if (!dmDataBase || Units()->RecNo() < 0)
            return;
        QTableView *grid = ui->UnitRegisterSG;
        const int column = qMax(0, grid->currentIndex().column());
        grid->selectionModel()->setCurrentIndex(grid->model()->index(int(Units()->RecNo()), column),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
}

void UnitRegisterPage::NavigatorPressed(int button)
{
    DBNavigator *nav = ui->UnitRegisterNavigator;
    DataSet *units = nav->ActiveDataSet();
    if (button != DBNavigator::nbDelete || !units || units->IsEmpty()) {
        nav->Click(DBNavigator::NavigateBtn(button));
        return;
    }
    const QString serial = FieldText(units, "SerialNumber");
    try {
        nav->Click(DBNavigator::nbDelete);
    } catch (const std::exception &E) {
        ShowError(&m_form, QStringLiteral("Unit \"%1\" was not deleted:\n%2").arg(serial, MessageOf(E)));
        throw;
    }
}

void UnitRegisterPage::PageShown()
{
    ui->DownloadGB->setVisible(false);
    if (dmDataBase)
        Units()->SetActive(true);
    DisplayUnitRegister();
}

void UnitRegisterPage::UnitRegisterNavigatorBtnInsert()
{
    if (SerialNumberFRM->exec() != QDialog::Accepted)
        return;
    Bind();
    Table *units = Units();
    units->Open();
    const QString serial = SerialNumberFRM->ui->SerialNumEDT->text();
    // The column holds so many characters: a longer number would be cut or refused by the store.
    const int limit = TextLength(units->FieldByName(QStringLiteral("SerialNumber")));
    if (limit > 0 && serial.size() > limit) {
        Dialogs::MessageDlg(QStringLiteral("Unit Serial Number longer than %1 characters").arg(limit),
                            MsgDlgType::Warning, mbOK);
        return;
    }
    if (units->Locate(QStringLiteral("SerialNumber"), serial)) {
        Dialogs::MessageDlg(QStringLiteral("Duplicate Unit Serial Number"), MsgDlgType::Warning, mbOK);
        return;
    }
    units->Insert();
    units->FieldByName(QStringLiteral("SerialNumber"))->SetAsString(serial);
    try {
        units->Post();
    } catch (...) {
        // The dialog keeps the number for another try; a row left pending here would be posted
        // again, and fail again, by every move in the grid.
        units->Cancel();
        throw;
    }
    ui->UnitRegisterSG->viewport()->update();
}

void UnitRegisterPage::UnitRegisterNavigatorBtnPost()
{
    Bind();
    Units()->Post();
    ui->UnitRegisterSG->viewport()->update();
}
