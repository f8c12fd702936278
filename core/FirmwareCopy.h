#pragma once
// The firmware copy: the logger board's firmware file from the documents folder onto the USB
// stick, into a fixed folder under a fixed name, with its messages.
#include <QChar>
#include <QString>
#include <functional>

namespace FirmwareCopy {

// What the copy needs of the main window.
struct Environment {
    std::function<char()> FirstUsbDrive;      // the lowest USB drive letter, or '-'
    std::function<QString()> GetMyDocuments;  // raises when the folder is unknown
};

// The file-system name of the volume behind a drive letter ("FAT32", "FAT", "exFAT", ...);
// empty when no volume has that letter.
QString GetHardDiskPartitionType(QChar DriveLetter);

// The button's work: fills USBDrv when it is empty, then USBFat and SourceFile, and tells the
// operator how it went. An unknown documents folder raises after the stick's folder is made.
void CopyToStick(QString &USBDrv, QString &USBFat, QString &SourceFile, const Environment &env);

// Writes source under target's name through a temporary file beside target, flushed to the medium
// before it replaces target, so target is never half written. False (target untouched) on failure.
bool ReplaceFile(const QString &source, const QString &target);

}  // namespace FirmwareCopy
