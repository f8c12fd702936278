// The window's handlers of its pages and concerns: each forwards to the part that holds the work.
#include "mainwindow/MainForm.h"

#include "mainwindow/FileListPage.h"
#include "mainwindow/LogImportPage.h"
#include "mainwindow/ReportPrinting.h"
#include "mainwindow/TableCheck.h"
#include "store/L3Data.h"
#include "ui_MainForm.h"

void TMainFrm::PageCtrlChange()
{
    ui->LogFileGB->setVisible(false);
    ui->DownloadGB->setVisible(true);

    QWidget *page = ui->PageCtrl->currentWidget();
    if (page == ui->LogFileListSHT) {
        m_fileList->PageShown();
    } else if (page == ui->DBViewerSHT) {
        DBGridDataSetRGClick();
    } else if (page == ui->UnitRegisterSHT) {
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

// ---- file list
void TMainFrm::CheckFilePopupMenuPopup() { m_fileList->PopupMenuPopup(); }
void TMainFrm::CheckAllFilesClick() { m_fileList->CheckAll(); }
void TMainFrm::UnCheckAllFilesClick() { m_fileList->UnCheckAll(); }
void TMainFrm::DeleteSelectedFile1Click() { m_fileList->DeleteSelected(); }
void TMainFrm::LoadFilefromDirectory1Click() { m_fileList->LoadFromDirectory(); }

// ---- import
void TMainFrm::ReadLogFileBTNClick() { m_import->ReadLogFileBTNClick(); }
bool TMainFrm::ReadLogData(QObject *) { return m_import->ReadLogData(); }
QDateTime TMainFrm::GetDateTimeStamp1(std::uint32_t &TimeStamp, std::uint16_t DateStamp)
{
    return ::GetDateTimeStamp1(TimeStamp, DateStamp);
}
void TMainFrm::GetDateTimeStamp() { m_import->GetDateTimeStamp(); }
// Shows the text file that OpenDialogFileName names in DataListView (no control invokes it).
void TMainFrm::FileLoadLogs(QObject *) { m_import->FileLoadLogs(); }
void TMainFrm::AddCaptureData(const QString &sCapt, const QString &sVal) { m_import->AddCaptureData(sCapt, sVal); }
QString TMainFrm::FileNameText() const { return m_import->FileNameText(); }
std::uint16_t TMainFrm::DwnldRecrd() const { return m_import->DwnldRecrd(); }

// ---- table check
bool TMainFrm::AllTablesFound() { return m_tableCheck->AllTablesFound(); }
// No event calls it.
bool TMainFrm::AllFieldsFound() { return m_tableCheck->AllFieldsFound(); }
// No event calls it.
void TMainFrm::AddAllFields(::DataSet *DataSet) { TableCheck::AddAllFields(DataSet); }
// No event calls it.
bool TMainFrm::ExtraTablesFound() { return m_tableCheck->ExtraTablesFound(); }

// ---- viewer
bool TMainFrm::ListDownLoads() { return m_viewer->ListDownLoads(); }
// No event calls it.
void TMainFrm::UpdateDBGrid() { m_viewer->UpdateDBGrid(); }
QString TMainFrm::DownloadLBLData() const { return m_viewer->DownloadLBLData(); }
void TMainFrm::SetDownloadLBLData(const QString &Data) { m_viewer->SetDownloadLBLData(Data); }
int TMainFrm::DBGridDataSetRGItemIndex() const { return m_viewer->DataSetRGItemIndex(); }
void TMainFrm::DBGridDataSetRGClick() { m_viewer->DataSetRGClick(); }
void TMainFrm::DownloadPlantIDQuery() { m_viewer->DownloadPlantIDQuery(); }
void TMainFrm::MainDBNavClick(TAdvNavigateBtn) { m_viewer->NavClick(); }
void TMainFrm::EventDBGridClickCell(int ARow, int) { m_viewer->ClickCell(ARow); }
void TMainFrm::EventDBGridGetFloatFormat(int ACol, int, bool &, QString &FloatFormat)
{
    ViewerPage::GetFloatFormat(ACol, FloatFormat);
}
void TMainFrm::ShowVersion1Click() { m_viewer->ShowVersion(); }
void TMainFrm::DisplayUnitRegister() {}
// No event calls it.
void TMainFrm::QueryEventByDownLoad() { m_viewer->QueryEventByDownLoad(); }
// No event calls it.
void TMainFrm::DBPrintBtnClick() { m_viewer->PrintBtnClick(); }

// ---- report printing
void TMainFrm::PrintSelectClick() { m_reportPrinting->PrintSelectClick(); }
