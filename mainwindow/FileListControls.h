#pragma once
// The drive box, folder list and checkable file list of the log file list page, linked in a
// chain: the drive box moves the folder list, the folder list moves the drive box and the file list.
#include <QComboBox>
#include <QList>
#include <QListWidget>
#include <functional>

// The mask of the logger's log files: every name ending in "hvs" (no dot before the suffix).
inline constexpr char LogFileMask[] = "*hvs;";

struct DriveEntry {
    QChar Letter;     // 'C' for "/", 'D'..'Z' for other volumes
    QString Root;     // folder the letter stands for
};

class TDirectoryListBoxEx;
class TCheckFileListBoxEx;

class TDriveComboBoxEx : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBoxEx(QWidget *parent = nullptr);
    // Where the drive letters come from (the volumes layer); re-read on every refresh.
    void SetDriveSource(std::function<QList<DriveEntry>()> source);
    void Refresh();
    QChar Drive() const;              // letter shown now; '-' when none
    void SetDrive(QChar letter);      // moves the linked folder list to that drive's root
    void ShowDriveOf(const QString &folder);  // follows the folder list without moving it
    QString RootOf(QChar letter) const;
    void SetDirList(TDirectoryListBoxEx *dirList) { m_dirList = dirList; }

private:
    std::function<QList<DriveEntry>()> m_source;
    QList<DriveEntry> m_drives;
    QChar m_drive = QLatin1Char('-');
    TDirectoryListBoxEx *m_dirList = nullptr;
    bool m_following = false;
};

class TDirectoryListBoxEx : public QListWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBoxEx(QWidget *parent = nullptr);
    QString Directory() const { return m_directory; }
    // Raises EInOutError when the folder does not exist; the list then keeps its folder.
    void SetDirectory(const QString &folder);
    // No folder: both this list and the file list are empty (a missing folder is never replaced
    // by another one, such as a drive's root).
    void ClearDirectory();
    void SetFileList(TCheckFileListBoxEx *fileList) { m_fileList = fileList; }
    void SetDriveCombo(TDriveComboBoxEx *drive) { m_drive = drive; }

private:
    void Fill();
    void OpenItem(QListWidgetItem *item);
    QString m_directory;
    TCheckFileListBoxEx *m_fileList = nullptr;
    TDriveComboBoxEx *m_drive = nullptr;
};

class TCheckFileListBoxEx : public QListWidget {
    Q_OBJECT
public:
    explicit TCheckFileListBoxEx(QWidget *parent = nullptr);
    QString Mask() const { return m_mask; }
    void SetMask(const QString &mask);           // ";"-separated wildcards; re-reads the folder
    QString Directory() const { return m_directory; }
    void SetDirectory(const QString &folder);     // re-reads the folder
    void Update();                                // re-reads the folder; ticks are cleared
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    int CheckedCount() const;
    // Full path of the current (selected) item, or empty text.
    QString FileName() const;
    QString FullPath(int index) const;
    static bool MatchesMask(const QString &name, const QString &mask);

private:
    // Log files only from the start, so no other file can be listed, read, moved or deleted.
    QString m_mask = QLatin1String(LogFileMask);
    QString m_directory;
};
