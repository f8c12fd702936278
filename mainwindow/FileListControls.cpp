/*
 * Implements three linked controls: a drive box filled from a replaceable source, a folder list
 * that shows the chain of folders with the subfolders below it, and a checkable list of the files
 * that match a wildcard mask. Choosing a drive moves the folder list to that drive's root. Setting
 * a folder refills the folder list, then makes the drive box follow it and the file list re-read
 * it. ShowDriveOf only changes the shown entry and raises m_following around it, a flag under
 * which SetDrive leaves the folder list alone.
 */
#include "mainwindow/FileListControls.h"

#include "platform/Exception.h"
#include "platform/boundary/HandlerBoundary.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// ---- drive box ----

TDriveComboBoxEx::TDriveComboBoxEx(QWidget *parent) : QComboBox(parent)
{
    // activated comes only from the operator's choice, not from setCurrentIndex; the index is
    // checked against m_drives because -1 or an index past the list has no entry.
    ConnectHandler(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_drives.size())
            SetDrive(m_drives[index].Letter);
    });
}

void TDriveComboBoxEx::SetDriveSource(std::function<QList<DriveEntry>()> source)
{
    m_source = std::move(source);
    // Refresh runs at once, so the box shows the new source's drives straight away.
    Refresh();
}

void TDriveComboBoxEx::Refresh()
{
    // Without a source the box offers only C mapped to "/"; the signal blocker below keeps
    // clearing and refilling from reaching listeners.
    m_drives = m_source ? m_source() : QList<DriveEntry>{{QLatin1Char('C'), QStringLiteral("/")}};
    QSignalBlocker block(this);
    clear();
    int current = -1;
    for (const DriveEntry &d : m_drives) {
        // An entry reads, for example, "c:  [/]" for letter C with root "/".
        addItem(QStringLiteral("%1:  [%2]").arg(d.Letter.toLower(), d.Root));
        // The entry of the remembered letter becomes current; when no entry matches, the index
        // stays -1 and the box shows nothing.
        if (d.Letter == m_drive)
            current = count() - 1;
    }
    setCurrentIndex(current);
}

QChar TDriveComboBoxEx::Drive() const { return m_drive; }

QString TDriveComboBoxEx::RootOf(QChar letter) const
{
    // The letter is compared in upper case, so 'd' and 'D' find the same root; an unknown letter
    // gives empty text, which callers take as no drive.
    for (const DriveEntry &d : m_drives)
        if (d.Letter == letter.toUpper())
            return d.Root;
    return {};
}

void TDriveComboBoxEx::SetDrive(QChar letter)
{
    // The drives are re-read first, so a volume that appeared or vanished since the last refresh
    // is judged anew.
    Refresh();
    const QString root = RootOf(letter);
    if (root.isEmpty()) {  // no such drive: show nothing, keep the folder list where it is
        m_drive = QLatin1Char('-');
        setCurrentIndex(-1);
        return;
    }
    m_drive = letter.toUpper();
    for (int i = 0; i < m_drives.size(); ++i)
        if (m_drives[i].Letter == m_drive)
            setCurrentIndex(i);
    // SetDirectory can throw EInOutError when the root is no folder; m_drive and the shown entry
    // have already changed by then.
    if (m_dirList && !m_following)
        m_dirList->SetDirectory(root);
}

void TDriveComboBoxEx::ShowDriveOf(const QString &folder)
{
    Refresh();
    // The drive whose root is the longest prefix of the folder.
    const QString path = QDir::cleanPath(folder);
    int best = -1;
    qsizetype bestLen = -1;
    for (int i = 0; i < m_drives.size(); ++i) {
        const QString root = QDir::cleanPath(m_drives[i].Root);
        // The root gets a trailing '/' before the prefix test, so "/media/usb2" is not inside
        // "/media/usb". Example: C "/" and D "/media/usb" with folder "/media/usb/LOGS" both
        // match, and D wins with length 10 over 1.
        const bool inside = path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        if (inside && root.size() > bestLen) {
            best = i;
            bestLen = root.size();
        }
    }
    // A folder on no listed drive leaves the box as it is.
    if (best < 0)
        return;
    m_following = true;
    m_drive = m_drives[best].Letter;
    setCurrentIndex(best);
    m_following = false;
}

// ---- folder list ----

TDirectoryListBoxEx::TDirectoryListBoxEx(QWidget *parent) : QListWidget(parent)
{
    ConnectHandler(this, &QListWidget::itemActivated, this, &TDirectoryListBoxEx::OpenItem);
}

void TDirectoryListBoxEx::SetDirectory(const QString &folder)
{
    const QFileInfo info(folder);  // follows symbolic links
    // A missing path or a plain file throws before any member changes, so the list keeps its
    // previous folder and items.
    if (!info.exists() || !info.isDir())
        throw EInOutError(QStringLiteral("Path not found: %1").arg(folder), QStringLiteral("EInOutError"));
    // Stored cleaned and absolute, so Fill's chain and ShowDriveOf's prefix test see one form;
    // "/a/b/../c" becomes "/a/c".
    m_directory = QDir::cleanPath(info.absoluteFilePath());
    Fill();
    // The drive box follows first, then the file list re-reads the new folder.
    if (m_drive)
        m_drive->ShowDriveOf(m_directory);
    if (m_fileList)
        m_fileList->SetDirectory(m_directory);
}

void TDirectoryListBoxEx::ClearDirectory()
{
    // The drive box is not told, so it keeps showing its last drive.
    m_directory.clear();
    clear();
    if (m_fileList)
        m_fileList->SetDirectory(QString());
}

void TDirectoryListBoxEx::Fill()
{
    clear();
    // The chain of folders down to the current one, then its subfolders, each level indented.
    QStringList chain;
    // cdUp fails at the root and ends the loop; prepending gives the chain from the top down, so
    // "/home/u" yields "/", "/home", "/home/u".
    for (QDir d(m_directory);; ) {
        chain.prepend(d.absolutePath());
        if (!d.cdUp())
            break;
    }
    int depth = 0;
    for (const QString &p : chain) {
        // The root has no file name, so it is shown as "/" itself.
        const QString name = p == QLatin1String("/") ? p : QFileInfo(p).fileName();
        // The indent grows by two spaces per level; the subfolders use the depth after the last
        // chain item, one level below the current folder.
        auto *item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        // OpenItem opens the full path stored in UserRole, because the shown text carries the
        // indent.
        item->setData(Qt::UserRole, p);
        ++depth;
        if (p == m_directory)
            setCurrentItem(item);
    }
    // Subfolders are sorted by name regardless of case, without "." and "..".
    const QStringList subs = QDir(m_directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &s : subs) {
        auto *item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + s, this);
        item->setData(Qt::UserRole, QDir(m_directory).filePath(s));
    }
}

void TDirectoryListBoxEx::OpenItem(QListWidgetItem *item)
{
    if (item)
        SetDirectory(item->data(Qt::UserRole).toString());
}

// ---- checkable file list ----

TCheckFileListBoxEx::TCheckFileListBoxEx(QWidget *parent) : QListWidget(parent)
{
    // Several rows can be selected at once; the ticks are kept apart from the selection.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

bool TCheckFileListBoxEx::MatchesMask(const QString &name, const QString &mask)
{
    // Empty parts are dropped, so the trailing ';' of "*hvs;" leaves a single pattern, and an
    // empty mask matches nothing.
    const QStringList parts = mask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // "*.*" matches every name, with or without a dot, as on the logger's home platform.
        if (part.trimmed() == QLatin1String("*.*") || part.trimmed() == QLatin1String("*"))
            return true;
        // The wildcard must cover the whole name and case is ignored, so "*hvs" matches
        // "unit1.hvs", "DATAHVS" and "x.HVS" but not "a.hvs.bak".
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(part.trimmed()),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(name).hasMatch())
            return true;
    }
    return false;
}

void TCheckFileListBoxEx::SetMask(const QString &mask)
{
    m_mask = mask;
    Update();
}

void TCheckFileListBoxEx::SetDirectory(const QString &folder)
{
    m_directory = folder;
    Update();
}

void TCheckFileListBoxEx::Update()
{
    clear();
    // Without a folder the list stays empty; Hidden also lists hidden files, which still have to
    // pass the mask.
    if (m_directory.isEmpty())
        return;
    const QStringList names = QDir(m_directory).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString &n : names) {
        if (!MatchesMask(n, m_mask))
            continue;
        auto *item = new QListWidgetItem(n, this);
        // Each new item is checkable and starts unchecked, which is why every re-read clears the
        // ticks.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

bool TCheckFileListBoxEx::Checked(int index) const
{
    const QListWidgetItem *it = item(index);
    // An index out of range gives no item and reads as unchecked; SetChecked ignores such an
    // index.
    return it && it->checkState() == Qt::Checked;
}

void TCheckFileListBoxEx::SetChecked(int index, bool checked)
{
    if (QListWidgetItem *it = item(index))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int TCheckFileListBoxEx::CheckedCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += Checked(i) ? 1 : 0;
    return n;
}

QString TCheckFileListBoxEx::FullPath(int index) const
{
    const QListWidgetItem *it = item(index);
    // The item's text is joined to the folder; FileName passes currentRow, which is -1 when no row
    // is current and then gives empty text.
    return it ? QDir(m_directory).filePath(it->text()) : QString();
}

QString TCheckFileListBoxEx::FileName() const { return FullPath(currentRow()); }
