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
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QScopedValueRollback>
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
    // The change handler is for the operator's changes only: a page that he brings to the front
    // by a click on its tab, the wheel or a key runs it; pages set by the program, or brought
    // forward because a tab was hidden, pass without it.
    ui->PageCtrl->tabBar()->installEventFilter(this);
    ui->PageCtrl->installEventFilter(this);
    connect(ui->PageCtrl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index < 0 || m_operatorPageEvent == 0)
            return;
        // Whatever the handler itself sets is the program's doing.
        const QScopedValueRollback<int> programOnly(m_operatorPageEvent, 0);
        PageCtrlChange();
    });

    connect(CheckFilePopupMenu, &QMenu::aboutToShow, this, &TMainFrm::CheckFilePopupMenuPopup);
    connect(ui->CheckAllFiles, &QAction::triggered, this, &TMainFrm::CheckAllFilesClick);
    connect(ui->UnCheckAllFiles, &QAction::triggered, this, &TMainFrm::UnCheckAllFilesClick);
    connect(ui->DeleteSelectedFile1, &QAction::triggered, this, &TMainFrm::DeleteSelectedFile1Click);
    connect(ui->LoadFilefromDirectory1, &QAction::triggered, this, &TMainFrm::LoadFilefromDirectory1Click);
}

namespace {

// A press on a tab: only the left button changes the page (a right or middle press changes nothing).
bool TabPress(QObject *watched, QEvent *event, QTabWidget *pages)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    return watched == pages->tabBar() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
}

// Steps through the tabs: the wheel or an arrow key on the tabs, Ctrl+Tab on the pages. 0 for any
// other input; wraps is set for Ctrl+Tab, which goes round.
int TabStep(QObject *watched, QEvent *event, QTabWidget *pages, bool &wraps)
{
    wraps = false;
    if (watched == pages->tabBar() && event->type() == QEvent::Wheel) {
        const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
        const int along = qAbs(delta.y()) > qAbs(delta.x()) ? delta.y() : delta.x();
        return along > 0 ? -1 : along < 0 ? 1 : 0;
    }
    if (event->type() != QEvent::KeyPress)
        return 0;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == pages->tabBar()) {
        const bool rtl = pages->tabBar()->isRightToLeft();
        if (key->key() == Qt::Key_Left)
            return rtl ? 1 : -1;
        if (key->key() == Qt::Key_Right)
            return rtl ? -1 : 1;
        return 0;
    }
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
        wraps = true;
        return key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) ? -1 : 1;
    }
    return 0;
}

// The next tab that is shown and enabled, or -1.
int NextShownTab(const QTabWidget *pages, int from, int step, bool wraps)
{
    const int count = pages->count();
    int index = from;
    for (int tried = 0; tried < count; ++tried) {
        index += step;
        if (wraps)
            index = (index + count) % count;
        else if (index < 0 || index >= count)
            return -1;
        if (pages->isTabVisible(index) && pages->isTabEnabled(index))
            return index;
    }
    return -1;
}

} // namespace

bool TMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    QTabWidget *pages = ui->PageCtrl;
    if (m_operatorPageEvent != 0 || (watched != pages && watched != pages->tabBar()))
        return QMainWindow::eventFilter(watched, event);

    // The tab bar's own stepping also lands on hidden tabs, which would show the settings and
    // debug pages; the steps are taken here over the shown tabs instead.
    bool wraps = false;
    if (const int step = TabStep(watched, event, pages, wraps)) {
        event->accept();
        const int next = NextShownTab(pages, pages->currentIndex(), step, wraps);
        if (next >= 0 && next != pages->currentIndex()) {
            const QScopedValueRollback<int> operatorInput(m_operatorPageEvent, 1);
            pages->setCurrentIndex(next);
        }
        return true;
    }
    if (event->type() == QEvent::Wheel && watched == pages->tabBar())
        return true;   // no step: nothing to do, and nothing for the tab bar to do either
    if (TabPress(watched, event, pages)) {
        // The tab bar handles the press here, so that exactly the change it makes is marked.
        const QScopedValueRollback<int> operatorInput(m_operatorPageEvent, 1);
        watched->event(event);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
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
