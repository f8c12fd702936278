/*
 * Copies the logger board's firmware from the documents folder onto a USB stick. CopyToStick
 * resolves the drive, warns if its file system is not FAT32 and makes the target folder. It then
 * builds the source path and hands both paths to ReplaceFile. ReplaceFile writes through a
 * QSaveFile, fsyncs the data, commits the rename and then syncs the folder. Every outcome of the
 * copy ends in one operator message.
 */
#include "core/FirmwareCopy.h"

#include "platform/Dialogs.h"
#include "platform/Volumes.h"
#include "platform/WinPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace FirmwareCopy {

namespace {

constexpr char StickFolder[] = "KX710bin";
constexpr char TargetName[] = "KX710V1.bin";
constexpr char SourceFolder[] = "SorvaneldLogger\\KX710_mf";
constexpr char SourceName[] = "KX710V1_Sorvaneld_Wireless.vorn";

// Logs the failure and returns false, so each failure in ReplaceFile is a single return statement.
bool fail(const QString &what)
{
    qWarning("Firmware copy: %s", qPrintable(what));
    return false;
}

// The rename is on the medium only once its folder is synced.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failed open or fsync is only logged, because the copy has already been committed.
    if (fd < 0 || ::fsync(fd) != 0)
        qWarning("Firmware copy: folder %s not synced: %s", qPrintable(folder), std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
}

}  // namespace

QString GetHardDiskPartitionType(QChar DriveLetter) { return Volumes::FileSystemName(DriveLetter); }

bool ReplaceFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(source, in.errorString()));
    QSaveFile out(target);
    // Returning early without commit lets QSaveFile discard its temporary file, so target stays as
    // it was.
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("%1: %2").arg(target, out.errorString()));
    // 64 KiB chunks keep memory use flat for any file size.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got < 0)
            return fail(QStringLiteral("%1: %2").arg(source, in.errorString()));
        // A read of 0 bytes marks end of file.
        if (got == 0)
            break;
        if (out.write(buffer, got) != got)
            return fail(QStringLiteral("%1: %2").arg(target, out.errorString()));
    }
    // The data must reach the medium before commit renames the temporary file over target.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return fail(QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    if (!out.commit())
        return fail(QStringLiteral("%1: %2").arg(target, out.errorString()));
    // A failed folder sync is logged, not returned, because the new file is already in place.
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

void CopyToStick(QString &USBDrv, QString &USBFat, QString &SourceFile, const Environment &env)
{
    if (USBDrv.isEmpty())
        USBDrv = QString(QChar::fromLatin1(env.FirstUsbDrive()));
    const QChar drive = USBDrv.at(0);
    USBFat = GetHardDiskPartitionType(drive);
    // The FAT32 check only warns; the copy still goes ahead.
    if (USBFat != QLatin1String("FAT32"))
        Dialogs::MessageDlg(QStringLiteral("USB Stick must be formatted with FAT32"), MsgDlgType::Error, mbOK);

    // No volume behind the letter: no folder, and the copy fails below.
    const QString root = Volumes::RootFolder(drive);
    const QString folder = root.isEmpty() ? QString() : QDir(root).filePath(QLatin1String(StickFolder));
    // A folder that cannot be made is only logged; ReplaceFile then fails and the operator sees
    // the copy error.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir() && !QDir(root).mkdir(QLatin1String(StickFolder)))
        qWarning("Firmware copy: folder %s not made", qPrintable(folder));

    SourceFile = WinPath::ToNative(env.GetMyDocuments() + QLatin1Char('\\') + QLatin1String(SourceFolder)
                                   + QLatin1Char('\\') + QLatin1String(SourceName));
    // A missing source stops here, before anything is written to the stick.
    if (!QFileInfo(SourceFile).isFile()) {
        Dialogs::MessageDlg(QStringLiteral("Board Firmware File not Found"), MsgDlgType::Error, mbOK);
        return;
    }
    // An empty folder (no volume) skips ReplaceFile and counts as a failed copy.
    const bool copied = !folder.isEmpty() && ReplaceFile(SourceFile, QDir(folder).filePath(QLatin1String(TargetName)));
    if (copied)
        Dialogs::MessageDlg(QStringLiteral("File Copied to USB Stick"), MsgDlgType::Confirmation, mbOK);
    else
        Dialogs::MessageDlg(QStringLiteral("File Copy Error"), MsgDlgType::Error, mbOK);
}

}  // namespace FirmwareCopy
