// The page control's change handler and the "Log File List" page: folders, mask, the file list's
// pop-up menu and "Load File from Directory".
#include "mainwindow/MainForm.h"

#include "mainwindow/FileListControls.h"
#include "mainwindow/USBAttached.h"
#include "platform/Dialogs.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "ui_MainForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTabBar>

namespace {

// Suffix of the logger's log files; the mask has no dot before it.
constexpr char LogFileSuffix[] = "hvs";

bool FolderExists(const QString &path)
{
    return QFileInfo(path).isDir();   // follows symbolic links
}

// A tick set by the program must not look like the operator's click, so nothing is stored.
void SetTick(QCheckBox *box, tINFOVARIABLE variable)
{
    const bool on = Info->ReturnVariable(variable).toBool();
    const QSignalBlocker block(box);
    box->setChecked(on);
}

} // namespace

void TMainFrm::ConnectFileListHandlers()
{
    // The change handler is for the operator's tab clicks only: remember the clicked tab and run
    // the handler when that click has brought its page to the front. Pages set by the program, or
    // brought forward because a tab was hidden, pass without it.
    QTabBar *tabs = ui->PageCtrl->tabBar();
    connect(tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        m_clickedTab = index != ui->PageCtrl->currentIndex() ? index : -1;
    });
    connect(ui->PageCtrl, &QTabWidget::currentChanged, this, [this](int index) {
        const bool byClick = index >= 0 && index == m_clickedTab;
        m_clickedTab = -1;
        if (byClick)
            PageCtrlChange();
    });

    connect(CheckFilePopupMenu, &QMenu::aboutToShow, this, &TMainFrm::CheckFilePopupMenuPopup);
    connect(ui->CheckAllFiles, &QAction::triggered, this, &TMainFrm::CheckAllFilesClick);
    connect(ui->UnCheckAllFiles, &QAction::triggered, this, &TMainFrm::UnCheckAllFilesClick);
    connect(ui->DeleteSelectedFile1, &QAction::triggered, this, &TMainFrm::DeleteSelectedFile1Click);
    connect(ui->LoadFilefromDirectory1, &QAction::triggered, this, &TMainFrm::LoadFilefromDirectory1Click);
}

void TMainFrm::PageCtrlChange()
{
    ui->LogFileGB->setVisible(false);
    ui->DownloadGB->setVisible(true);

    QWidget *page = ui->PageCtrl->currentWidget();
    if (page == ui->LogFileListSHT) {
        ui->LogFileGB->setVisible(true);
        ui->DownloadGB->setVisible(false);
        ui->CheckFileListBox->SetMask(QStringLiteral("*") + QLatin1String(LogFileSuffix) + QStringLiteral(";"));
        if (USBAttached) {
            ui->DriveComboBox->SetDrive(QLatin1Char(FirstUsbDrive()));
            const QString root = ui->DriveComboBox->RootOf(ui->DriveComboBox->Drive());
            // A volume that is no stick was reported: no stick folder to show, the lists stay.
            if (!root.isEmpty()) {
                const QString halverin = QDir(root).filePath(QStringLiteral("HALVERIN"));
                ui->DirectoryListBox->SetDirectory(FolderExists(halverin) ? halverin : root);
            }
        } else {
            ui->DriveComboBox->SetDrive(QLatin1Char('C'));
            const QString logger = GetMyDocuments() + QStringLiteral("/HalverinLogger");
            const QString halverin = logger + QStringLiteral("/HALVERIN");
            ui->DirectoryListBox->SetDirectory(FolderExists(halverin) ? halverin : logger);
        }
        SetTick(ui->SuppressWarningsCB, ivSUPPRESSWARNINGS);
        SetTick(ui->BackupOnReadCB, ivBACKUPONREADLOGFILE);
        SetTick(ui->DeleteOnReadCB, ivDELETEONREADLOGFILE);
    } else if (page == ui->DBViewerSHT) {
        DBGridDataSetRGClick();
    } else if (page == ui->UnitRegisterSHT) {
        ui->LogFileGB->setVisible(false);
        ui->DownloadGB->setVisible(false);
        if (dmDataBase)
            dmDataBase->L3EquipmentTbl->SetActive(true);
        DisplayUnitRegister();
    } else if (page == ui->SettingsSHT) {
        // The settings page's tab is hidden for good; its refresh belongs to the settings code.
        ui->SetPswrdBtn->setEnabled(false);
        ui->PasswordEDT->setFocus();
        ui->PasswordEDT->clear();
        const bool supervisor = LogInState == 2;
        for (QWidget *w : {static_cast<QWidget *>(ui->RegisterStrGrid), static_cast<QWidget *>(ui->ReloadBtn),
                           static_cast<QWidget *>(ui->SaveBtn), static_cast<QWidget *>(ui->BrowseBtn)})
            w->setEnabled(supervisor);
    } else if (!ui->PasswordEDT->text().isEmpty()) {
        LogInState = 0;
    }
}

void TMainFrm::CheckFilePopupMenuPopup()
{
    const int ticked = ui->CheckFileListBox->CheckedCount();
    ui->DeleteSelectedFile1->setEnabled(ticked > 0);
    if (ticked == 1)
        ui->DeleteSelectedFile1->setText(QStringLiteral("De&lete Selected File"));
    else if (ticked > 1)
        ui->DeleteSelectedFile1->setText(QStringLiteral("De&lete Selected Files"));
    ui->CheckAllFiles->setEnabled(true);
    ui->UnCheckAllFiles->setEnabled(true);
}

void TMainFrm::CheckAllFilesClick()
{
    TCheckFileListBoxEx *list = ui->CheckFileListBox;
    for (int i = 0; i < list->count(); ++i)
        list->SetChecked(i, true);
    if (list->count() > 0)
        list->setCurrentRow(0, QItemSelectionModel::Select);
    Dialogs::MessageDlg(QString::number(list->count()) + QStringLiteral(" Files Selected"), MsgDlgType::Information,
                        mbOK, mbOK);
}

void TMainFrm::UnCheckAllFilesClick()
{
    TCheckFileListBoxEx *list = ui->CheckFileListBox;
    for (int i = 0; i < list->count(); ++i)
        list->SetChecked(i, false);
    Dialogs::MessageDlg(QString::number(list->count()) + QStringLiteral(" Files De-Selected"), MsgDlgType::Information,
                        mbOK, mbOK);
}

void TMainFrm::DeleteSelectedFile1Click()
{
    TCheckFileListBoxEx *list = ui->CheckFileListBox;
    for (int i = 0; i < list->count(); ++i) {
        if (!list->Checked(i))
            continue;
        list->setCurrentRow(i, QItemSelectionModel::Select);
        // Taken before the question: the list may be re-read while it is open.
        const QString name = list->item(i)->text();
        const QString path = list->FullPath(i);
        const int answer = Dialogs::MessageDlg(QStringLiteral("Delete :- ") + name + QStringLiteral("\n\r")
                                                   + QStringLiteral("Are you sure?"),
                                               MsgDlgType::Confirmation, mbYesNo, mbNo);
        if (answer == mrYes)
            QFile::remove(path);
    }
    list->Update();
}

void TMainFrm::LoadFilefromDirectory1Click()
{
    ui->LogFileGB->setVisible(true);
    ui->DownloadGB->setVisible(false);
    // The program brings the page forward itself, so the change handler does not run.
    ui->PageCtrl->setTabVisible(ui->PageCtrl->indexOf(ui->LogFileListSHT), true);
    ui->PageCtrl->setCurrentWidget(ui->LogFileListSHT);
    ui->DriveComboBox->SetDrive(QLatin1Char('C'));
    const QString sibling = GetMyDocuments() + QStringLiteral("/SorvaneldLogger");
    const QString folder = sibling + QStringLiteral("/SORV_NEL");
    ui->DirectoryListBox->SetDirectory(FolderExists(folder) ? folder : sibling);
}
