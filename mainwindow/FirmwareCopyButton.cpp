/*
 * Connects the firmware copy button to a handler that passes the window's USB drive, FAT and
 * source file fields to FirmwareCopy::CopyToStick, with callbacks for the first USB drive and the
 * documents folder.
 */
#include "mainwindow/FirmwareCopyButton.h"

#include "core/FirmwareCopy.h"
#include "core/USBAttached.h"
#include "mainwindow/MainForm.h"
#include "platform/boundary/HandlerBoundary.h"
#include "ui_MainForm.h"

namespace FirmwareCopyButton {

void Connect(TMainFrm &form)
{
    ConnectHandler(form.ui->CopyFirmwareBTN, &QPushButton::clicked, &form, [&form] { CopyFirmwareBTNClick(form); });
}

void CopyFirmwareBTNClick(TMainFrm &form)
{
    FirmwareCopy::Environment env;
    env.FirstUsbDrive = [] { return FirstUsbDrive(); };
    env.GetMyDocuments = [&form] { return form.GetMyDocuments(); };
    FirmwareCopy::CopyToStick(form.USBDrv, form.USBFat, form.SourceFile, env);
}

}  // namespace FirmwareCopyButton
