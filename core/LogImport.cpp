#include "core/LogImport.h"
#include "platform/WinPath.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The record is packed, so its UTF-16 fields may be unaligned: copy through aligned buffers.
void FileName_t::Assign(const QString &name)
{
    char16_t text[16] = {};
    const qsizetype n = qMin<qsizetype>(name.size(), 15);
    std::memcpy(text, name.utf16(), std::size_t(n) * sizeof(char16_t));
    std::memcpy(FileNameStr, text, sizeof text);
}

QString FileName_t::SerialNumber() const
{
    char16_t serial[4];
    std::memcpy(serial, SerialN, sizeof serial);
    qsizetype n = 0;
    while (n < 4 && serial[n] != u'\0')
        ++n;
    // Taken as the characters they are: a leading U+FEFF is part of the name, not a byte-order mark.
    return QString(reinterpret_cast<const QChar *>(serial), n);
}

QString LogFileName(const QString &path)
{
    return WinPath::ExtractFileName(path);
}

QString UnitSerialNumber(const QString &path)
{
    FileName_t name;
    name.Assign(LogFileName(path));
    return name.SerialNumber();
}

QByteArray LoadLogFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    return bytes;
}

QString BackupFileName(const QString &path)
{
    const qsizetype nameStart = path.size() - LogFileName(path).size();
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString stem = dot >= nameStart ? path.left(dot) : path;
    return stem + QLatin1String(BackupExtension);
}

QString BackupFolderPath(const QString &documentsFolder)
{
    return documentsFolder + QString::fromLatin1(BackupFolderName).replace(u'\\', u'/');
}

QString NumberedBackupName(const QString &name, int n)
{
    if (n < 2)
        return name;
    const qsizetype ext = name.endsWith(QLatin1String(BackupExtension))
                              ? name.size() - qsizetype(sizeof BackupExtension - 1)
                              : name.size();
    return name.left(ext) + QStringLiteral(" (%1)").arg(n) + name.mid(ext);
}

namespace {
// fsync of a file or a folder; a folder's fsync puts a rename, creation or removal in it on disk.
bool SyncPath(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool SyncFolderOf(const QString &path)
{
    const QString folder = WinPath::ExtractFilePath(path);
    return SyncPath(folder.isEmpty() ? QStringLiteral(".") : folder, true);
}

bool SameFileSystem(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev;
}

// The first of name, "name (2)", "name (3)", ... that nothing in folder holds (a dangling link
// counts as taken).
QString FreeBackupPath(const QString &folder, const QString &name)
{
    QString target = folder + name;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = folder + NumberedBackupName(name, n);
    return target;
}
} // namespace

QString RenameToBackupName(const QString &path, bool *renamed)
{
    // A leftover of that name (a move that failed earlier) stays; this file takes the next free
    // numbered name, so it never stays behind as a log to be imported again.
    const QString backupPath = FreeBackupPath(WinPath::ExtractFilePath(path), LogFileName(BackupFileName(path)));
    // QFile::rename never replaces an existing file.
    const bool ok = QFile::rename(path, backupPath);
    if (ok)
        SyncFolderOf(path);
    if (renamed)
        *renamed = ok;
    return backupPath;
}

QString MoveIntoBackupFolder(const QString &backupPath, const QString &backupFolder)
{
    if (!QFileInfo::exists(backupPath))
        return {};
    QString folder = backupFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // An older backup of the same name stays; the new one gets the next free numbered name.
    const QString target = FreeBackupPath(folder, LogFileName(backupPath));
    if (SameFileSystem(backupPath, folder)) {
        // QFile::rename never overwrites.
        if (!QFile::rename(backupPath, target))
            return {};
        SyncFolderOf(target);
        SyncFolderOf(backupPath);
        return target;
    }
    // The stick to the documents folder: the copy (never over an existing file) is on disk before
    // the original goes, so a kill or a pulled stick leaves at least one whole copy.
    if (!QFile::copy(backupPath, target))
        return {};
    if (!SyncPath(target, false) || !SyncFolderOf(target) || !QFile::remove(backupPath)) {
        QFile::remove(target);
        SyncFolderOf(target);
        return {};
    }
    SyncFolderOf(backupPath);
    return target;
}

bool DeleteLogFile(const QString &path)
{
    if (!QFile::remove(path))
        return false;
    SyncFolderOf(path);
    return true;
}

void DisposeOfReadFile(const QString &path, ReadFileDisposal how, const QString &backupFolder)
{
    switch (how) {
    case ReadFileDisposal::Backup:
        // The move is tried also when the rename failed: it moves whatever is there.
        MoveIntoBackupFolder(RenameToBackupName(path), backupFolder);
        break;
    case ReadFileDisposal::Delete:
        DeleteLogFile(path);
        break;
    case ReadFileDisposal::Keep:
        break;
    }
}
