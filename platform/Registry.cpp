/*
 * Keeps HKEY_CURRENT_USER in one .reg file and serves TRegistry's keys and typed values from
 * RegFile's Hive. Every read goes through loadHive, which reads the file fresh and raises on a
 * damaged store. Every write goes through change: it takes the lock file, removes leftover
 * temporary files, re-reads the hive, lets the caller edit it, and writes it back through a synced
 * temporary file renamed over the store. A TRegistry holds only the open key's path relative to
 * the root, resolves each key against it, and fullPath adds the root back.
 */
#include "platform/Registry.h"

#include "platform/Exception.h"
#include "platform/RegFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every key path in the hive starts with this root. The relative paths TRegistry keeps drop it and
// the following backslash, which is why kRoot.size() + 1 characters are cut off.
const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");

using namespace RegFile;

// ---------------- file access ----------------

QString damageText(const RegistryDamage &damage)
{
    // A line of 0 is how readHive reports a file it could not open at all; a positive line comes
    // from a ParseError.
    if (damage.line <= 0)
        return QStringLiteral("Registry file \"%1\" cannot be read: %2").arg(damage.file, damage.reason);
    return QStringLiteral("Registry file \"%1\" is damaged (line %2: %3)")
        .arg(damage.file)
        .arg(damage.line)
        .arg(damage.reason);
}

// Every access reads the file, so a change by hand is seen at once; a file that holds the same
// bytes as at the last read gives what that read gave without being parsed again, which keeps a
// file of many values from being parsed at every access.
Hive parseOnce(const QByteArray &bytes)
{
    struct LastRead {
        QByteArray bytes;
        Hive hive;
    };
    // thread_local gives each thread its own LastRead, so threads never overwrite each other's
    // cache. The hive is returned by value, so callers may edit it without touching the cache.
    thread_local LastRead last;
    // The cache only serves bytes that match exactly; any edit, even of one byte, parses again.
    if (!last.bytes.isNull() && last.bytes == bytes)
        return last.hive;
    Hive hive = parseHive(bytes);
    // Stored only after parseHive succeeded, so a text that raises is not cached and raises again
    // on each read.
    last = LastRead{bytes, hive};
    return hive;
}

// Reads the hive fresh from disk; a missing file is an empty hive. A file that cannot be read or
// parsed gives an empty hive and says why in damage.
Hive readHive(std::optional<RegistryDamage> &damage)
{
    const QString path = TRegistry::StorePath();
    QFile file(path);
    // A missing store is no damage: it reads as an empty hive, and the first write creates it.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        damage = RegistryDamage{QDir::toNativeSeparators(path), 0, file.errorString()};
        return {};
    }
    const QByteArray bytes = file.readAll();
    try {
        return parseOnce(bytes);
    } catch (const ParseError &e) {
        damage = RegistryDamage{QDir::toNativeSeparators(path), e.line, e.what};
        return {};
    }
}

// A damaged store raises with its name and line, so it is never taken for an empty one.
Hive loadHive()
{
    std::optional<RegistryDamage> damage;
    Hive hive = readHive(damage);
    if (damage)
        throw ERegistryException(damageText(*damage));
    return hive;
}

// Loops because write may take fewer bytes than asked. A write cut by a signal (EINTR) is retried;
// any other error gives false, with errno left for the caller.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// Failures inside the lock and file steps. change and the static TRegistry functions turn them
// into ERegistryException under their own heading.
class IoError {
public:
    explicit IoError(QString what) : what(std::move(what)) {}
    QString what;
};

// Holds the lock file beside the store for one change.
class StoreLock {
public:
    // Makes the store's folder first, because the lock file lives beside the store. flock waits
    // until any other holder lets go, and it is retried when a signal cuts the wait.
    StoreLock()
    {
        const QString path = TRegistry::StorePath();
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw IoError(QStringLiteral("cannot make the folder of \"%1\"").arg(path));
        const QByteArray lockName = QFile::encodeName(path + QStringLiteral(".lock"));
        m_fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            throw IoError(QString::fromLocal8Bit(std::strerror(errno)));
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                // errno is saved before close, which may change it.
                const int err = errno;
                ::close(m_fd);
                throw IoError(QString::fromLocal8Bit(std::strerror(err)));
            }
        }
    }
    ~StoreLock() { ::close(m_fd); }  // closing drops the lock
    // Not copyable, so the descriptor is closed only once.
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

private:
    int m_fd = -1;
};

// The prefix of saveHive's temporary names, "registry.reg.tmp" followed by the writer's process
// id; removeLeftoverTemps matches it with a trailing '*'.
QString tempPrefix() { return QFileInfo(TRegistry::StorePath()).fileName() + QStringLiteral(".tmp"); }

// Every write happens under the lock, so with the lock held any temporary file is a leftover of a
// killed write. It holds the password, so it must not stay.
void removeLeftoverTemps()
{
    const QDir dir = QFileInfo(TRegistry::StorePath()).absoluteDir();
    const QStringList leftovers = dir.entryList({tempPrefix() + QLatin1Char('*')},
                                                QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    for (const QString &name : leftovers) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // A file that is already gone is no error.
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            throw IoError(QStringLiteral("cannot remove the temporary file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(dir.filePath(name)),
                                   QString::fromLocal8Bit(std::strerror(errno))));
    }
}

// A store its owner made read-only is kept as it is, as Windows keeps a read-only hive.
void refuseReadOnly(const QByteArray &target)
{
    // A store that does not exist yet fails stat and counts as writable; saveHive then creates it.
    struct stat st {};
    if (::stat(target.constData(), &st) != 0)
        return;
    // root may write anything, so the mode bits decide, not only access().
    if ((st.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0)
        throw IoError(QStringLiteral("the file \"%1\" is read-only")
                          .arg(QDir::toNativeSeparators(QFile::decodeName(target))));
}

// After a rename, the folder's entry must also reach the disk, or a crash could bring back the old
// file. Errors are not reported, because the data itself was already synced.
void syncFolderOf(const QString &path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Writes the hive to a temporary file, syncs it and renames it over the store.
void saveHive(const Hive &hive)
{
    const QString path = TRegistry::StorePath();
    const QByteArray target = QFile::encodeName(path);
    refuseReadOnly(target);
    // The process id in the name keeps writers in different processes apart. O_EXCL with
    // O_NOFOLLOW refuses any file or link already standing at that name.
    const QByteArray temp = QFile::encodeName(path + QStringLiteral(".tmp%1").arg(::getpid()));
    // The store holds the supervisor password, so only its owner may read it.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw IoError(QString::fromLocal8Bit(std::strerror(errno)));
    // fsync before the rename makes the new bytes durable before they replace the store, so a
    // crash leaves either the old file or the new one.
    const bool ok = writeAll(fd, formatHive(hive)) && ::fsync(fd) == 0;
    // Saved before close so it still explains a failed write or fsync.
    const int err = errno;
    ::close(fd);
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        // When writing succeeded, the rename is what failed and errno is its own; otherwise the
        // saved value tells why writing failed.
        const int renameErr = ok ? errno : err;
        ::unlink(temp.constData());
        throw IoError(QString::fromLocal8Bit(std::strerror(renameErr)));
    }
    syncFolderOf(path);
}

// One change: lock, re-read, apply, write. A damaged store raises before anything is written.
template <typename F>
void change(const QString &what, F apply)
{
    try {
        // The lock covers the whole read-modify-write, so the hive is read after the lock is taken
        // and two changes cannot interleave.
        StoreLock lock;
        removeLeftoverTemps();
        Hive hive = loadHive();
        // apply returns false when it changed nothing, such as deleting a missing key or value;
        // the file is then not rewritten.
        if (apply(hive))
            saveHive(hive);
    } catch (const IoError &e) {
        throw ERegistryException(QStringLiteral("%1: %2").arg(what, e.what));
    }
}

// An empty relative path is the root itself: "" gives "HKEY_CURRENT_USER", and "Software\X" gives
// "HKEY_CURRENT_USER\Software\X".
QString fullPath(const QString &relative)
{
    return relative.isEmpty() ? kRoot : kRoot + QLatin1Char('\\') + relative;
}

[[noreturn]] void raiseType(const QString &name)
{
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

}  // namespace

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

// An empty or relative XDG_CONFIG_HOME falls back to ~/.config, so the store's place does not
// depend on the current folder.
QString TRegistry::StorePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/HalverinLogger/registry.reg");
}

// Resolves a key path against the open key; empty segments are dropped.
static QString resolveKey(const QString &key, bool open, const QString &current)
{
    const QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString joined = parts.join(QLatin1Char('\\'));
    // A leading backslash makes the path absolute below the root; otherwise it joins the open key.
    // Doubled backslashes collapse. Example with "Software" open: "Sub\\X" gives "Software\Sub\X",
    // "\Sub" gives "Sub", and "" gives "Software".
    if (!key.startsWith(QLatin1Char('\\')) && open && !current.isEmpty())
        joined = joined.isEmpty() ? current : current + QLatin1Char('\\') + joined;
    return joined;
}

// The lock is needed so that removeLeftoverTemps knows no write is running. The parsed hive is
// dropped, and only the damage is returned.
std::optional<RegistryDamage> TRegistry::CheckStore()
{
    try {
        StoreLock lock;
        removeLeftoverTemps();
        std::optional<RegistryDamage> damage;
        readHive(damage);
        return damage;
    } catch (const IoError &e) {
        throw ERegistryException(QStringLiteral("Failed to check the registry file: %1").arg(e.what));
    }
}

QString TRegistry::DamagedStorePath()
{
    const QString path = StorePath();
    QString aside = path + QStringLiteral(".damaged");
    // Starts at 2 so the names run .damaged, .2.damaged, .3.damaged. A dangling symbolic link
    // counts as taken, because exists() follows links and would report it free.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".%1.damaged").arg(n);
    return aside;
}

QString TRegistry::MoveStoreAside()
{
    const QString path = StorePath();
    try {
        // Under the lock, so no change is renaming a new file over the store while it is being
        // moved.
        StoreLock lock;
        const QString aside = DamagedStorePath();
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
            throw IoError(QString::fromLocal8Bit(std::strerror(errno)));
        syncFolderOf(path);
        return aside;
    } catch (const IoError &e) {
        throw ERegistryException(QStringLiteral("Registry file \"%1\" cannot be moved aside: %2")
                                     .arg(QDir::toNativeSeparators(path), e.what));
    }
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString relative = resolveKey(key, m_open, m_currentPath);
    // An empty result means the root, which needs no file access.
    if (relative.isEmpty()) {
        CloseKey();
        m_open = true;  // the root always exists
        return true;
    }
    const QString full = fullPath(relative);
    // Reading first lets an existing key open without the lock or a write; a damaged store raises
    // here.
    Hive hive = loadHive();
    const int index = hive.findKey(full);
    if (index < 0) {
        if (!canCreate)
            return false;
        QString stored;
        try {
            change(QStringLiteral("Failed to create key '%1'").arg(key), [&](Hive &h) {
                const int i = h.ensureKey(full);
                // The stored spelling is kept, so the open key takes the case it has in the file,
                // not the caller's case.
                stored = h.keys()[i].path;
                return true;
            });
        } catch (const ERegistryException &) {
            // A damaged store must be reported; a store that cannot be written just fails the open.
            loadHive();
            return false;
        }
        // Drops "HKEY_CURRENT_USER\" from the stored path, leaving the root-relative form that
        // m_currentPath holds.
        m_currentPath = stored.mid(kRoot.size() + 1);
        m_open = true;
        return true;
    }
    m_currentPath = hive.keys()[index].path.mid(kRoot.size() + 1);
    m_open = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_currentPath.clear();
    m_open = false;
}

bool TRegistry::KeyExists(const QString &key)
{
    const QString relative = resolveKey(key, m_open, m_currentPath);
    // The root always exists, so an empty path gives true without reading the file.
    return relative.isEmpty() || loadHive().findKey(fullPath(relative)) >= 0;
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QString relative = resolveKey(key, m_open, m_currentPath);
    // The root cannot be deleted.
    if (relative.isEmpty())
        return false;
    const QString full = fullPath(relative);
    bool found = false;
    change(QStringLiteral("Failed to delete key '%1'").arg(key), [&](Hive &h) {
        // found also tells change whether to write: deleting a missing key leaves the file
        // untouched.
        found = h.removeKeyTree(full);
        return found;
    });
    return found;
}

bool TRegistry::ValueExists(const QString &name)
{
    return m_open && loadHive().findValue(fullPath(m_currentPath), name) != nullptr;
}

RegDataType TRegistry::GetDataType(const QString &name)
{
    if (!m_open)
        return RegDataType::rdUnknown;
    const Hive hive = loadHive();
    const Value *v = hive.findValue(fullPath(m_currentPath), name);
    if (!v)
        return RegDataType::rdUnknown;
    // Only the three types TRegistry writes map to a RegDataType; REG_NONE and any other type give
    // rdUnknown.
    switch (v->type) {
    case REG_SZ: return RegDataType::rdString;
    case REG_DWORD: return RegDataType::rdInteger;
    case REG_BINARY: return RegDataType::rdBinary;
    default: return RegDataType::rdUnknown;
    }
}

QStringList TRegistry::GetValueNames()
{
    QStringList names;
    if (!m_open)
        return names;
    const Hive hive = loadHive();
    const int k = hive.findKey(fullPath(m_currentPath));
    // The open key may have been deleted since it was opened; that gives an empty list, not an
    // error. Names come in their stored spelling.
    if (k >= 0)
        for (const Value &v : hive.keys()[k].values)
            names.append(v.name);
    return names;
}

bool TRegistry::DeleteValue(const QString &name)
{
    // With no key open, this gives false without touching the file.
    if (!m_open)
        return false;
    bool found = false;
    const QString full = fullPath(m_currentPath);
    change(QStringLiteral("Failed to delete value '%1'").arg(name), [&](Hive &h) {
        const int k = h.findKey(full);
        // A missing key or value gives false, so change leaves the file as it is.
        found = k >= 0 && h.removeValue(k, name);
        return found;
    });
    return found;
}

// Reads one value of the wanted type; missing and mistyped values raise.
static QByteArray readTyped(bool open, const QString &current, const QString &name, int type)
{
    if (!open)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    const Hive hive = loadHive();
    const Value *v = hive.findValue(fullPath(current), name);
    if (!v)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    // A REG_DWORD of any length other than 4 counts as the wrong type, because ReadInteger reads
    // exactly four bytes from it.
    if (v->type != type || (type == REG_DWORD && v->data.size() != 4))
        raiseType(name);
    return v->data;
}

QString TRegistry::ReadString(const QString &name)
{
    return stringFromData(readTyped(m_open, m_currentPath, name, REG_SZ));
}

int TRegistry::ReadInteger(const QString &name)
{
    // Little-endian as in a Windows REG_DWORD: bytes 2A 00 00 00 give 42.
    return qFromLittleEndian<qint32>(readTyped(m_open, m_currentPath, name, REG_DWORD).constData());
}

bool TRegistry::ReadBool(const QString &name) { return ReadInteger(name) != 0; }

double TRegistry::ReadFloat(const QString &name)
{
    const QByteArray data = readTyped(m_open, m_currentPath, name, REG_BINARY);
    // A REG_BINARY of any other size is not a double and raises the type error.
    if (data.size() != 8)
        raiseType(name);
    const quint64 bits = qFromLittleEndian<quint64>(data.constData());
    double value;
    // memcpy moves the bit pattern into the double unchanged; a cast would convert the number
    // instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArray TRegistry::ReadBinaryData(const QString &name)
{
    return readTyped(m_open, m_currentPath, name, REG_BINARY);
}

static void writeTyped(bool open, const QString &current, const QString &name, int type, const QByteArray &data)
{
    const QString what = QStringLiteral("Failed to set data for '%1'").arg(name);
    if (!open)
        throw ERegistryException(what);
    const QString full = fullPath(current);
    change(what, [&](Hive &h) {
        // ensureKey recreates the open key and its parents if they were deleted since the open, so
        // the write does not fail on a vanished key.
        h.setValue(h.ensureKey(full), Value{name, type, data});
        return true;
    });
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    writeTyped(m_open, m_currentPath, name, REG_SZ, stringData(value));
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    // Four bytes, little-endian: -1 becomes FF FF FF FF.
    QByteArray data(4, '\0');
    qToLittleEndian<qint32>(value, data.data());
    writeTyped(m_open, m_currentPath, name, REG_DWORD, data);
}

// Stored as REG_DWORD 1 or 0; ReadBool reads back any non-zero value as true.
void TRegistry::WriteBool(const QString &name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteFloat(const QString &name, double value)
{
    quint64 bits;
    // The double's 8 bytes go little-endian into a REG_BINARY; ReadFloat checks for size 8 and
    // reverses this.
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray data(8, '\0');
    qToLittleEndian<quint64>(bits, data.data());
    writeTyped(m_open, m_currentPath, name, REG_BINARY, data);
}

void TRegistry::WriteBinaryData(const QString &name, const QByteArray &value)
{
    writeTyped(m_open, m_currentPath, name, REG_BINARY, value);
}
