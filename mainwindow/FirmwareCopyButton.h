#pragma once
// "Copy Firmware to USB": the window's part of the firmware copy (its drive, documents folder
// and fields); the copy itself is FirmwareCopy's.
class TMainFrm;

namespace FirmwareCopyButton {

// Connects the button to CopyFirmwareBTNClick through the window's connect helper.
void Connect(TMainFrm &form);
void CopyFirmwareBTNClick(TMainFrm &form);

}  // namespace FirmwareCopyButton
