// The window's handlers that belong to no single part: the page change, which hands each page
// that comes to the front to its part, the device-change message and the batch count.
#include "mainwindow/MainForm.h"

#include "mainwindow/FileListPage.h"
#include "mainwindow/HidLinkPage.h"
#include "mainwindow/SettingsPage.h"
#include "mainwindow/UnitRegisterPage.h"
#include "mainwindow/ViewerPage.h"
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
        m_viewer->DBGridDataSetRGClick();
    } else if (page == ui->UnitRegisterSHT) {
        m_unitRegister->PageShown();
    } else if (page == ui->SettingsSHT) {
        m_settings->PageShown();
    } else if (!ui->PasswordEDT->text().isEmpty()) {
        LogInState = 0;
    }
}

void TMainFrm::WMDeviceChange(TMessage &)
{
    if (m_hidLink)
        m_hidLink->DeviceChange();
}

void TMainFrm::RefreshNumEvents()
{
    ui->NumEvents->setText(QString::number(dmDataBase->L3HalvernEventTbl->RecordCount()));
}
