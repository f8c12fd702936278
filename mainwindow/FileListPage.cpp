/*
 * Drives the log file list page of the main form. It picks the folder to show when the page
 * appears or when "Load File from Directory" runs, keeps the mask at the log file mask, and puts
 * the stored settings in three check boxes without storing them. It also handles the file list's
 * pop-up menu for ticking, unticking and deleting ticked files. Folder changes go through the
 * linked drive box and folder list, which in turn refill the file list.
 */
#include "mainwindow/FileListPage.h"

#include "core/SettingOn.h"
#include "core/USBAttached.h"
#include "mainwindow/FileListControls.h"
#include "mainwindow/MainForm.h"
#include "platform/Dialogs.h"
#include "platform/boundary/HandlerBoundary.h"
#include "ui_MainForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSignalBlocker>

namespace {

bool FolderExists(const QString &path)
{
    return QFileInfo(path).isDir();   // follows symbolic links
}

// Shows folder, or, when it does not exist, an empty list and a word on why.
void ShowFolder(TDirectoryListBoxEx *folders, const QString &folder)
{
    // An existing folder goes to the folder list; otherwise both lists are emptied rather than
    // pointed elsewhere, and a warning names the folder with native separators.
    if (FolderExists(folder)) {
        folders->SetDirectory(folder);
        return;
    }
    folders->ClearDirectory();
    Dialogs::MessageDlg(QStringLiteral("The folder \"%1\" does not exist, so no log files are listed.")
                            .arg(QDir::toNativeSeparators(folder)),
                        MsgDlgType::Warning, mbOK);
}

// A tick set by the program must not look like the operator's click, so nothing is stored.
void SetTick(QCheckBox *box, tINFOVARIABLE variable)
{
    // Blocking the box's signals keeps its toggled handler from running for this change.
    const QSignalBlocker block(box);
    box->setChecked(SettingOn(variable));
}

} // namespace

FileListPage::FileListPage(TMainFrm &form) : m_form(form), ui(form.ui.get()) {}

void FileListPage::Connect()
{
    TMainFrm *form = &m_form;
    // The menu items get their state and wording on aboutToShow, from the ticks at that moment.
    ConnectHandler(form->CheckFilePopupMenu, &QMenu::aboutToShow, form, [this] { CheckFilePopupMenuPopup(); });
    ConnectHandler(ui->CheckAllFiles, &QAction::triggered, form, [this] { CheckAllFilesClick(); });
    ConnectHandler(ui->UnCheckAllFiles, &QAction::triggered, form, [this] { UnCheckAllFilesClick(); });
    ConnectHandler(ui->DeleteSelectedFile1, &QAction::triggered, form, [this] { DeleteSelectedFile1Click(); });
    ConnectHandler(ui->LoadFilefromDirectory1, &QAction::triggered, form, [this] { LoadFilefromDirectory1Click(); });
}

void FileListPage::PageShown()
{
    ui->LogFileGB->setVisible(true);
    ui->DownloadGB->setVisible(false);
    ui->CheckFileListBox->SetMask(QLatin1String(LogFileMask));
    if (m_form.USBAttached) {
        // SetDrive re-reads the drives; an unknown letter leaves Drive() as '-', so RootOf below
        // returns empty text.
        ui->DriveComboBox->SetDrive(QLatin1Char(FirstUsbDrive()));
        const QString root = ui->DriveComboBox->RootOf(ui->DriveComboBox->Drive());
        // A volume that is no stick was reported: no stick folder to show, the lists stay.
        if (!root.isEmpty()) {
            const QString halverin = QDir(root).filePath(QStringLiteral("HALVERIN"));
            // A HALVERIN folder under the stick's root is preferred, else the root itself; this
            // path calls SetDirectory directly, so a failure throws EInOutError instead of
            // warning.
            ui->DirectoryListBox->SetDirectory(FolderExists(halverin) ? halverin : root);
        }
    } else {
        // Without a stick, the C drive is shown and then the documents folder's
        // HalverinLogger/HALVERIN, falling back to HalverinLogger; a missing folder empties the
        // lists and warns.
        ui->DriveComboBox->SetDrive(QLatin1Char('C'));
        const QString logger = m_form.GetMyDocuments() + QStringLiteral("/HalverinLogger");
        const QString halverin = logger + QStringLiteral("/HALVERIN");
        ShowFolder(ui->DirectoryListBox, FolderExists(halverin) ? halverin : logger);
    }
    // The ticks are shown after the folder, whatever branch was taken.
    ShowStoredTicks();
}

void FileListPage::ShowStoredTicks()
{
    SetTick(ui->SuppressWarningsCB, ivSUPPRESSWARNINGS);
    SetTick(ui->BackupOnReadCB, ivBACKUPONREADLOGFILE);
    SetTick(ui->DeleteOnReadCB, ivDELETEONREADLOGFILE);
}

void FileListPage::CheckFilePopupMenuPopup()
{
    const int ticked = ui->CheckFileListBox->CheckedCount();
    // With no ticks the delete item is disabled and keeps its last text; one tick gives the
    // singular wording and more give the plural.
    ui->DeleteSelectedFile1->setEnabled(ticked > 0);
    if (ticked == 1)
        ui->DeleteSelectedFile1->setText(QStringLiteral("De&lete Selected File"));
    else if (ticked > 1)
        ui->DeleteSelectedFile1->setText(QStringLiteral("De&lete Selected Files"));
    ui->CheckAllFiles->setEnabled(true);
    ui->UnCheckAllFiles->setEnabled(true);
}

void FileListPage::CheckAllFilesClick()
{
    TCheckFileListBoxEx *list = ui->CheckFileListBox;
    for (int i = 0; i < list->count(); ++i)
        list->SetChecked(i, true);
    // The first row is also selected when there is one; the message counts every listed file,
    // ticked before or not, e.g. "12 Files Selected".
    if (list->count() > 0)
        list->setCurrentRow(0, QItemSelectionModel::Select);
    Dialogs::MessageDlg(QString::number(list->count()) + QStringLiteral(" Files Selected"), MsgDlgType::Information,
                        mbOK, mbOK);
}

void FileListPage::UnCheckAllFilesClick()
{
    TCheckFileListBoxEx *list = ui->CheckFileListBox;
    for (int i = 0; i < list->count(); ++i)
        list->SetChecked(i, false);
    // Unticking leaves the selection as it was; the message again counts every listed file.
    Dialogs::MessageDlg(QString::number(list->count()) + QStringLiteral(" Files De-Selected"), MsgDlgType::Information,
                        mbOK, mbOK);
}

void FileListPage::DeleteSelectedFile1Click()
{
    TCheckFileListBoxEx *list = ui->CheckFileListBox;
    // Each ticked file is asked about in turn and is removed only on Yes, with No as the default
    // button.
    for (int i = 0; i < list->count(); ++i) {
        if (!list->Checked(i))
            continue;
        list->setCurrentRow(i, QItemSelectionModel::Select);
        // Taken before the question: the list may be re-read while it is open.
        const QString name = list->item(i)->text();
        const QString path = list->FullPath(i);
        // The question reads "Delete :- " and the file name, then "Are you sure?" on the next
        // line.
        const int answer = Dialogs::MessageDlg(QStringLiteral("Delete :- ") + name + QStringLiteral("\n\r")
                                                   + QStringLiteral("Are you sure?"),
                                               MsgDlgType::Confirmation, mbYesNo, mbNo);
        if (answer == mrYes)
            QFile::remove(path);
    }
    // The folder is read again after the loop, so removed files vanish from the list and all
    // remaining ticks are cleared.
    list->Update();
}

void FileListPage::LoadFilefromDirectory1Click()
{
    ui->LogFileGB->setVisible(true);
    ui->DownloadGB->setVisible(false);
    // The program brings the page forward itself, so the change handler does not run.
    ui->PageCtrl->setTabVisible(ui->PageCtrl->indexOf(ui->LogFileListSHT), true);
    ui->PageCtrl->setCurrentWidget(ui->LogFileListSHT);
    // The C drive is set first; the folder comes last, SorvaneldLogger/SORV_NEL under the
    // documents folder or else SorvaneldLogger, and a missing one empties the lists and warns.
    ui->DriveComboBox->SetDrive(QLatin1Char('C'));
    const QString sibling = m_form.GetMyDocuments() + QStringLiteral("/SorvaneldLogger");
    const QString folder = sibling + QStringLiteral("/SORV_NEL");
    // The list shows log files only, whatever page change came before, and the boxes what the
    // import will do with them.
    ui->CheckFileListBox->SetMask(QLatin1String(LogFileMask));
    ShowStoredTicks();
    ShowFolder(ui->DirectoryListBox, FolderExists(folder) ? folder : sibling);
}
