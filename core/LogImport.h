#pragma once
// File-level steps of the log import: the unit serial number from a log file's name, loading a
// file whole, and the backup or deletion of a file that has been read. No widgets, no database.
#include "platform/Exception.h"
#include <QByteArray>
#include <QString>
#include <cstdint>

// The file could not be opened or read; the import ends at that file.
HV_DECLARE_EXCEPTION(EFOpenError)

// Extension a read file gets in the backup folder, and that folder inside the documents folder.
inline constexpr char BackupExtension[] = ".hv~";
inline constexpr char BackupFolderName[] = "\\HalverinLogger\\__backup\\";

// Button caption while the import runs (five blanks) and after it.
inline constexpr char LoadingCaption[] = "Loading     Wait!!";
inline constexpr char ReadLogFileCaption[] = "Read Log File";

#pragma pack(push, 1)
// A log file name: characters 1-5 prefix, 6-9 the unit serial number, 10 a separator, 11-16 a
// date; the sixteenth position always holds the terminating NUL.
struct FileName_t {
    bool all_cmnd = false;   // tag byte, unused
    union {
        struct {
            char16_t Prefix[5];
            char16_t SerialN[4];
            char16_t SP;
            char16_t FDate[6];
        };
        char16_t FileNameStr[16] = {};
    };

    // Takes at most the first 15 characters of the name; nothing of an earlier name is kept.
    void Assign(const QString &name);
    // The characters of SerialN up to the first NUL.
    QString SerialNumber() const;
};
#pragma pack(pop)
static_assert(sizeof(FileName_t) == 33);

// The name part of a path: the text after its last "/" (":" and "\" are file-name characters here).
QString LogFileName(const QString &path);

// The unit serial number of a log file: characters 6 to 9 of its name, or those of them that a
// shorter name has.
QString UnitSerialNumber(const QString &path);

// The whole file; EFOpenError when it cannot be opened or read.
QByteArray LoadLogFile(const QString &path);

// path with the text from the last dot of its name on replaced by ".hv~" (appended without a dot).
QString BackupFileName(const QString &path);

// The backup folder for a documents folder given without a trailing separator.
QString BackupFolderPath(const QString &documentsFolder);

// "<stem> (<n>).hv~" for n >= 2 ("<name> (<n>)" for a name without that extension); name itself
// for n < 2. The numbered names a backup takes when its own name is in use.
QString NumberedBackupName(const QString &name, int n);

// Each step below (rename, move, delete) is on disk when it returns: the folders it changed are
// synced, so a pulled stick or a power cut after an import never brings a stored file back.

// Backup, step 1: renames the file in its own folder to BackupFileName(path), or, when a file of
// that name is already there, to the first free numbered name. Never replaces an existing file.
// Returns the backup path (also when the rename failed, as step 2 moves whatever is there).
QString RenameToBackupName(const QString &path, bool *renamed = nullptr);

// Backup, step 2: moves the file at backupPath into backupFolder under its own name. Never
// replaces a file: when the folder already holds that name, the older backup is kept and the new
// one takes the first free name "<name> (2).hv~", "<name> (3).hv~", ... Returns the path it was
// moved to, or an empty text when the move failed (the file then stays where it was). Onto another
// file system the copy is on disk before the original is removed.
QString MoveIntoBackupFolder(const QString &backupPath, const QString &backupFolder);

// Deletes the file; false when it could not be deleted.
bool DeleteLogFile(const QString &path);

// What becomes of a log file once it is stored, as the settings say.
enum class ReadFileDisposal { Keep, Backup, Delete };

// The backup (both steps into backupFolder) or the deletion of a stored file. Failures are not
// reported: what is left stays in the list (or under its backup name) and is never stored twice.
void DisposeOfReadFile(const QString &path, ReadFileDisposal how, const QString &backupFolder);
