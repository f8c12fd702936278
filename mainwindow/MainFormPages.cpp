// The window's handlers of its pages and concerns: each forwards to the part that holds the work.
#include "mainwindow/MainForm.h"

#include "core/FirmwareCopy.h"
#include "mainwindow/FileListPage.h"
#include "mainwindow/FirmwareCopyButton.h"
#include "mainwindow/HidLinkPage.h"
#include "mainwindow/LogImportPage.h"
#include "mainwindow/ReportPrinting.h"
#include "mainwindow/SettingsPage.h"
#include "mainwindow/TableCheck.h"
#include "mainwindow/UnitRegisterPage.h"
#include "reports/ClearRecords.h"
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
        UpDateRegistrySettings();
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
LogReader &TMainFrm::ImportReader() { return m_import->Reader(); }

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

// ---- HID link and debug page
void TMainFrm::ConnectUSB() { m_hidLink->ConnectUSB(); }
void TMainFrm::GetDovraID() { m_hidLink->Link().GetDovraID(); }
void TMainFrm::GetBoardType() { m_hidLink->Link().GetBoardType(); }
void TMainFrm::ClearLog() { m_hidLink->Link().ClearLog(); }
void TMainFrm::SendQuery(const std::uint16_t &QueryPos) { m_hidLink->Link().SendQuery(QueryPos); }
void TMainFrm::LoadTxMemo(const QString &Cmnd) { m_hidLink->LoadTxMemo(Cmnd); }
void TMainFrm::ClearLogStateMachine() { m_hidLink->ClearLogStateMachine(); }
// No reply is processed.
void TMainFrm::nrHid1AfterReceive(TnrHid *, const quint8 *, quint32) {}
void TMainFrm::WMDeviceChange(TMessage &)
{
    if (m_hidLink)
        m_hidLink->DeviceChange();
}
void TMainFrm::ConnectBtnClick() { ConnectUSB(); }
void TMainFrm::DisconnectBtnClick() { DisconnectUSB(); }
// No event calls it.
void TMainFrm::ConnectSelectClick() { ConnectUSB(); }
// No event calls it.
void TMainFrm::DisconnectSelectClick() { DisconnectUSB(); }
// No event calls it.
void TMainFrm::DownloadSelectClick() { DownloadBtnClick(); }
// No event calls it.
void TMainFrm::QueryBtnClick() { m_hidLink->Link().QueryBtnClick(); }
void TMainFrm::GetDovraIDBtnClick() { m_hidLink->GetDovraIDBtnClick(); }
void TMainFrm::ReadBoardTypeGBClick() { GetBoardType(); }
void TMainFrm::DownloadBtnClick() { m_hidLink->DownloadBtnClick(); }
void TMainFrm::DownLoadStopGBClick() { USBState = 0; }
// No event calls it.
void TMainFrm::USBStateMachine() { USBState = 0; }
void TMainFrm::ClearLogGBClick() { m_hidLink->ClearLogGBClick(); }
void TMainFrm::nrHid1Close() { nrHid1->SetActive(false); }
void TMainFrm::GetLogEventGBClick() { m_hidLink->GetLogEventGBClick(); }
void TMainFrm::SaveToDataBaseGBClick() { m_hidLink->SaveToDataBaseGBClick(); }
void TMainFrm::MemoDblClick() { m_hidLink->MemoDblClick(); }
void TMainFrm::AdvGlowButton1Click() { m_hidLink->ClearMemos(); }

// ---- firmware copy
void TMainFrm::CopyFirmwareBTNClick() { FirmwareCopyButton::Click(*this); }
QString TMainFrm::GetHardDiskPartitionType(QChar DriveLetter) { return FirmwareCopy::GetHardDiskPartitionType(DriveLetter); }
// ---- unit register
void TMainFrm::UnitRegisterNavigatorBtnInsert(QObject *) { m_unitRegister->Insert(); }
void TMainFrm::UnitRegisterNavigatorBtnPost(QObject *) { m_unitRegister->Post(); }

// ---- settings page, file check boxes, database file, record clearing
void TMainFrm::UpDateRegistrySettings() { m_settings->UpDateRegistrySettings(); }
void TMainFrm::Reload() { m_settings->Reload(); }
void TMainFrm::RefreshNumEvents()
{
    ui->NumEvents->setText(QString::number(dmDataBase->L3HalvernEventTbl->RecordCount()));
}
void TMainFrm::ReloadBtnClick() { Reload(); }
void TMainFrm::SaveBtnClick() { m_settings->Save(); }
void TMainFrm::BrowseBtnClick() { m_settings->Browse(); }
void TMainFrm::LoadDatabaseFile1Click() { m_settings->LoadDatabaseFile(); }
void TMainFrm::PasswordEDTChange() { m_settings->PasswordChanged(); }
void TMainFrm::SetPswrdBtnClick() { m_settings->LogIn(); }
void TMainFrm::RegisterStrGridCanEditCell(QObject *, int ARow, int ACol, bool &CanEdit)
{
    SettingsPage::CanEditCell(ARow, ACol, CanEdit);
}
void TMainFrm::DeleteOnReadCBClick() { m_settings->FileBoxClicked(ui->DeleteOnReadCB, ui->BackupOnReadCB); }
void TMainFrm::BackupOnReadCBClick() { m_settings->FileBoxClicked(ui->BackupOnReadCB, ui->DeleteOnReadCB); }
void TMainFrm::SuppressWarningsCBClick() { m_settings->SuppressWarningsClicked(); }
// Bound to no event and called by nothing.
void TMainFrm::CheckLogIn(QObject *) {}
void TMainFrm::ClearOldRecordsClick()
{
    ClearRecrds->ShowForToday();
    Reload();
}
// ---- report printing
void TMainFrm::PrintSelectClick() { m_reportPrinting->PrintSelectClick(); }
