#include "mainwindow/SettingsPage.h"

#include "mainwindow/FileListPage.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/ViewerPage.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/WinPath.h"
#include "platform/boundary/HandlerBoundary.h"
#include "reports/ClearRecords.h"
#include "store/DB_Func.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "store/dataaccess/Connection.h"
#include "ui_MainForm.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <exception>
#include <functional>

using DataAccess::Connection;

namespace {

// A setting as the grid shows it: booleans as "True" / "False", an empty variant as "".
QString SettingText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

// Opens file on a connection of its own, so the database in use stays open when the chosen
// file cannot serve: raises when it is no database or lacks one of the program's tables.
void CheckUsableDatabase(const QString &file)
{
    Connection probe;
    probe.SetConnectionString(TdmDataBase::ConnectionStringFor(file));
    probe.Open();
    QStringList tables;
    probe.GetTableNames(tables);
    QStringList missing;
    for (const QString &name : TableNames)
        if (!tables.contains(name, Qt::CaseInsensitive))
            missing << name;
    if (!missing.isEmpty())
        throw EDatabaseError(QStringLiteral("It is not a logger database: it has no table %1.")
                                 .arg(missing.join(QStringLiteral(", "))));
}

// Runs the settings writes; when the settings file refuses one, showStored puts the stored
// settings back on screen, then the operator reads which file refused and why (the error log gets
// it as well, when it is on).
void StoreSettings(TMainFrm &form, const std::function<void()> &writes,
                   const std::function<void()> &showStored = {})
{
    try {
        writes();
    } catch (const ERegistryException &e) {
        // The operator is told even when the stored settings cannot be read back either.
        std::exception_ptr notShown;
        try {
            if (showStored)
                showStored();
        } catch (...) {
            notShown = std::current_exception();
        }
        Dialogs::MessageDlg(QStringLiteral("Settings could not be stored in the settings file :- ")
                                + QDir::toNativeSeparators(TRegistry::StorePath()) + QStringLiteral("\r")
                                + e.Message(),
                            MsgDlgType::Error, mbOK);
        form.LogErrorIfOn(e);
        if (notShown)
            std::rethrow_exception(notShown);
    }
}

} // namespace

SettingsPage::SettingsPage(TMainFrm &form) : m_form(form), ui(form.ui.get()) {}

void SettingsPage::SetUp()
{
    auto *dialog = new QFileDialog(&m_form);
    dialog->setObjectName(QStringLiteral("RegistryBrowse"));
    dialog->setNameFilter(QLatin1String(DatabaseFilter));
    dialog->setDefaultSuffix(QStringLiteral("mdb"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The same dialog on every desktop, and one that a test can answer.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_form.RegistryBrowse = dialog;

    ui->RegisterStrGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                         | QAbstractItemView::AnyKeyPressed);
    LogOut();
}

void SettingsPage::Connect()
{
    TMainFrm *form = &m_form;
    ConnectHandler(ui->ReloadBtn, &QAbstractButton::clicked, form, [this] { Reload(); });
    ConnectHandler(ui->SaveBtn, &QAbstractButton::clicked, form, [this] { SaveBtnClick(); });
    ConnectHandler(ui->BrowseBtn, &QAbstractButton::clicked, form, [this] { Browse(); });
    ConnectHandler(ui->SetPswrdBtn, &QAbstractButton::clicked, form, [this] { SetPswrdBtnClick(); });
    ConnectHandler(ui->PasswordEDT, &QLineEdit::textChanged, form, [this] { PasswordEDTChange(); });
    // clicked comes only from the operator's hand: a tick set by code stores nothing.
    ConnectHandler(ui->DeleteOnReadCB, &QAbstractButton::clicked, form,
                   [this] { FileBoxClicked(ui->DeleteOnReadCB, ui->BackupOnReadCB); });
    ConnectHandler(ui->BackupOnReadCB, &QAbstractButton::clicked, form,
                   [this] { FileBoxClicked(ui->BackupOnReadCB, ui->DeleteOnReadCB); });
    ConnectHandler(ui->SuppressWarningsCB, &QAbstractButton::clicked, form, [this] { SuppressWarningsCBClick(); });
    ConnectHandler(ui->LoadDatabaseFile1, &QAction::triggered, form, [this] { LoadDatabaseFile1Click(); });
    ConnectHandler(ui->ClearOldRecords, &QAction::triggered, form, [this] { ClearOldRecordsClick(); });
    // However the page comes to the front, nobody is logged in on it yet.
    ConnectHandler(ui->PageCtrl, &QTabWidget::currentChanged, form, [this] {
        if (ui->PageCtrl->currentWidget() == ui->SettingsSHT)
            LogOut();
    });
}

void SettingsPage::PageShown()
{
    LogOut();
    ui->PasswordEDT->setFocus();
    UpDateRegistrySettings();
}

void SettingsPage::LogOut()
{
    LogInState = 0;
    ui->SetPswrdBtn->setEnabled(false);
    ui->PasswordEDT->clear();
    SetSupervisorControls(false);
    if (ui->RegisterStrGrid->item(PasswordRow, 1))
        SetCell(1, PasswordRow, QLatin1String(HiddenPassword));
}

void SettingsPage::SetSupervisorControls(bool enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->RegisterStrGrid), static_cast<QWidget *>(ui->ReloadBtn),
                       static_cast<QWidget *>(ui->SaveBtn), static_cast<QWidget *>(ui->BrowseBtn)})
        w->setEnabled(enabled);
}

// Fixed cells (the header row, the two location rows, the name column) look like the grid's
// fixed cells; a cell is editable only where the grid's can-edit-cell event allows it.
void SettingsPage::SetCell(int ACol, int ARow, const QString &text)
{
    QTableWidget *grid = ui->RegisterStrGrid;
    QTableWidgetItem *item = grid->item(ARow, ACol);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(ARow, ACol, item);
    }
    item->setText(text);
    bool canEdit = false;
    RegisterStrGridCanEditCell(ARow, ACol, canEdit);
    item->setFlags(canEdit ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    if (ARow < 3 || ACol == 0)
        item->setBackground(grid->palette().brush(QPalette::Button));
}

void SettingsPage::UpDateRegistrySettings()
{
    QTableWidget *grid = ui->RegisterStrGrid;
    grid->setRowCount(GridRows);
    grid->setColumnCount(2);
    SetCell(0, 0, QStringLiteral("Parameter"));
    SetCell(1, 0, QStringLiteral("Setting"));
    // The hidden page has never been laid out; it takes the size that it would be shown in.
    if (!ui->SettingsSHT->isVisible() && ui->PageCtrl->currentWidget()) {
        ui->SettingsSHT->resize(ui->PageCtrl->currentWidget()->size());
        ui->SettingsSHT->layout()->activate();
    }
    grid->setColumnWidth(0, 120);
    grid->setColumnWidth(1, grid->width() - 130);
    for (unsigned i = 0; i <= ivBACKUPONREADLOGFILE; ++i) {
        const int row = int(i) + 1;
        SetCell(0, row, Info->ReturnVariableName(i));
        // The stored password is neither shown nor read (nor created) until a supervisor logs in.
        if (i == ivSUPERVISORPASSWORD && LogInState != 2)
            SetCell(1, row, QLatin1String(HiddenPassword));
        else
            SetCell(1, row, SettingText(Info->ReturnVariable(i)));
    }
}

void SettingsPage::Reload()
{
    UpDateRegistrySettings();
    if (!dmDataBase)
        return;
    dmDataBase->ActivateDataSourceEventTable();
    dmDataBase->ActivateDataSourceDownLoadTable();
    m_form.RefreshNumEvents();
}

void SettingsPage::SaveBtnClick()
{
    // The grid shows what is stored, also after a refused write.
    StoreSettings(
        m_form,
        [this] {
            for (unsigned i = 0; i <= ivBACKUPONREADLOGFILE; ++i) {
                const QTableWidgetItem *item = ui->RegisterStrGrid->item(int(i) + 1, 1);
                Info->SetVariable(i, item ? item->text() : QString());
            }
        },
        [this] { UpDateRegistrySettings(); });
    Reload();
}

QString SettingsPage::Browse()
{
    QFileDialog *dialog = m_form.RegistryBrowse;
    dialog->setDirectory(Info->ReturnVariable(ivDATABASEPATH).toString());
    dialog->selectFile(Info->ReturnVariable(ivDATABASENAME).toString());
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    const QString file = dialog->selectedFiles().constFirst();
    SetCell(1, 1, WinPath::ExtractFilePath(file));
    SetCell(1, 2, WinPath::ExtractFileName(file));
    try {
        CheckUsableDatabase(file);
        dmDataBase->OpenDBConnection(file);
        // The report's unit check reads the unit table; nothing else would open it again here.
        dmDataBase->L3EquipmentTbl->SetActive(true);
    } catch (const std::exception &e) {
        // The operator chose the file, so the operator hears why it is not used; the log gets it too.
        const QString reason = QString::fromUtf8(e.what());
        Dialogs::MessageDlg(QStringLiteral("Database file could not be opened :- ") + file + QStringLiteral("\r")
                                + reason,
                            MsgDlgType::Error, mbOK);
        throw;
    }
    return file;
}

void SettingsPage::LoadDatabaseFile1Click()
{
    const QString file = Browse();
    if (!file.isEmpty()) {
        StoreSettings(m_form, [&file] {
            // With its trailing separator, as the start-up search stores a folder.
            Info->SetVariable(ivDATABASEPATH, WinPath::ExtractFilePath(file));
            Info->SetVariable(ivDATABASENAME, WinPath::ExtractFileName(file));
        });
    }
    Reload();
    // The viewer's unit description belonged to the previous database.
    if (!file.isEmpty())
        m_form.ViewerPart().DBGridDataSetRGClick();
}

void SettingsPage::PasswordEDTChange()
{
    const QString text = ui->PasswordEDT->text();
    const bool matches = text == Info->ReturnMasterPassword()
                         || text == Info->ReturnVariable(ivSUPERVISORPASSWORD).toString();
    ui->SetPswrdBtn->setEnabled(matches);
}

void SettingsPage::SetPswrdBtnClick()
{
    LogInState = 2;
    ui->PasswordEDT->clear();
    SetSupervisorControls(true);
    UpDateRegistrySettings();
}

void SettingsPage::RegisterStrGridCanEditCell(int ARow, int ACol, bool &CanEdit)
{
    if (ACol == 1 && ARow == PasswordRow)
        CanEdit = true;
}

void SettingsPage::FileBoxClicked(QCheckBox *clicked, QCheckBox *other)
{
    if (clicked->isChecked())
        other->setChecked(false);  // clicked is not emitted for a tick set here
    // A box never shows a choice that the import will not follow.
    StoreSettings(
        m_form,
        [this] {
            Info->SetVariable(ivDELETEONREADLOGFILE, ui->DeleteOnReadCB->isChecked());
            Info->SetVariable(ivBACKUPONREADLOGFILE, ui->BackupOnReadCB->isChecked());
        },
        [this] { m_form.FileListPart().ShowStoredTicks(); });
    Reload();
}

void SettingsPage::SuppressWarningsCBClick()
{
    StoreSettings(
        m_form, [this] { Info->SetVariable(ivSUPPRESSWARNINGS, ui->SuppressWarningsCB->isChecked()); },
        [this] { m_form.FileListPart().ShowStoredTicks(); });
    Reload();
}

void SettingsPage::ClearOldRecordsClick()
{
    ClearRecrds->ShowForToday();
    Reload();
}
