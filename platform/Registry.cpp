#include "platform/Registry.h"

#include "platform/Exception.h"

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

const char kHeader[] = "Windows Registry Editor Version 5.00";
const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");

// Windows value types as the file stores them.
enum : int { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

struct Value {
    QString name;     // stored spelling; empty is the key's default value ("@")
    int type = REG_NONE;
    QByteArray data;  // raw bytes as Windows holds them (REG_SZ: UTF-16LE with its NUL)
};

struct Key {
    QString path;     // full path with the root, stored spelling
    QList<Value> values;
};

struct Hive {
    QList<Key> keys;

    int findKey(const QString &path) const
    {
        for (int i = 0; i < keys.size(); ++i)
            if (keys[i].path.compare(path, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // Creates the key and every missing parent, as Windows does.
    int ensureKey(const QString &path)
    {
        const QStringList parts = path.split(QLatin1Char('\\'));
        QString sofar;
        int index = -1;
        for (const QString &part : parts) {
            sofar = sofar.isEmpty() ? part : sofar + QLatin1Char('\\') + part;
            index = findKey(sofar);
            if (index < 0) {
                keys.append(Key{sofar, {}});
                index = keys.size() - 1;
            }
            sofar = keys[index].path;  // keep the stored spelling of parents
        }
        return index;
    }
    const Value *findValue(const QString &path, const QString &name) const
    {
        const int k = findKey(path);
        if (k < 0)
            return nullptr;
        for (const Value &v : keys[k].values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return &v;
        return nullptr;
    }
};

QByteArray stringData(const QString &text)
{
    QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (int i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    bytes.append(2, '\0');
    return bytes;
}

QString stringFromData(const QByteArray &data)
{
    QString text;
    for (int i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = char16_t(quint8(data[i]) | (quint8(data[i + 1]) << 8));
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

// ---------------- reading the file ----------------

class ParseError {
public:
    ParseError(int line, QString what) : line(line), what(std::move(what)) {}
    int line;
    QString what;
};

// Reads a quoted text starting at pos (on the opening quote); leaves pos after the closing quote.
QString readQuoted(const QString &line, int &pos, int lineNo)
{
    QString out;
    ++pos;
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == QLatin1Char('"'))
            return out;
        if (c == QLatin1Char('\\')) {
            if (pos >= line.size())
                break;
            const QChar e = line[pos++];
            if (e != QLatin1Char('\\') && e != QLatin1Char('"'))
                throw ParseError(lineNo, QStringLiteral("unknown escape \\%1").arg(e));
            out.append(e);
        } else {
            out.append(c);
        }
    }
    throw ParseError(lineNo, QStringLiteral("unterminated text"));
}

QByteArray parseHexList(const QString &text, int lineNo)
{
    QByteArray out;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return out;
    for (const QString &part : trimmed.split(QLatin1Char(','))) {
        const QString byte = part.trimmed();
        bool ok = false;
        const uint v = byte.toUInt(&ok, 16);
        if (byte.size() != 2 || !ok)
            throw ParseError(lineNo, QStringLiteral("bad byte \"%1\"").arg(byte));
        out.append(char(v));
    }
    return out;
}

Value parseValue(const QString &line, int lineNo)
{
    Value v;
    int pos = 0;
    if (line.startsWith(QLatin1Char('@'))) {
        pos = 1;
    } else if (line.startsWith(QLatin1Char('"'))) {
        v.name = readQuoted(line, pos, lineNo);
    } else {
        throw ParseError(lineNo, QStringLiteral("line is neither a key nor a value"));
    }
    if (pos >= line.size() || line[pos] != QLatin1Char('='))
        throw ParseError(lineNo, QStringLiteral("missing \"=\""));
    ++pos;
    const QString rest = line.mid(pos);
    if (rest.startsWith(QLatin1Char('"'))) {
        int p = 0;
        const QString text = readQuoted(rest, p, lineNo);
        if (!rest.mid(p).trimmed().isEmpty())
            throw ParseError(lineNo, QStringLiteral("text after the value"));
        v.type = REG_SZ;
        v.data = stringData(text);
    } else if (rest.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = rest.mid(6).trimmed();
        bool ok = false;
        const uint n = digits.toUInt(&ok, 16);
        if (digits.size() != 8 || !ok)
            throw ParseError(lineNo, QStringLiteral("bad dword \"%1\"").arg(digits));
        v.type = REG_DWORD;
        v.data.resize(4);
        qToLittleEndian<quint32>(n, v.data.data());
    } else if (rest.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        int p = 3;
        v.type = REG_BINARY;
        if (p < rest.size() && rest[p] == QLatin1Char('(')) {
            const int close = rest.indexOf(QLatin1Char(')'), p);
            bool ok = false;
            v.type = close < 0 ? -1 : rest.mid(p + 1, close - p - 1).toInt(&ok, 16);
            if (close < 0 || !ok || v.type < 0)
                throw ParseError(lineNo, QStringLiteral("bad value type"));
            p = close + 1;
        }
        if (p >= rest.size() || rest[p] != QLatin1Char(':'))
            throw ParseError(lineNo, QStringLiteral("missing \":\" after hex"));
        v.data = parseHexList(rest.mid(p + 1), lineNo);
    } else {
        throw ParseError(lineNo, QStringLiteral("unknown value kind"));
    }
    return v;
}

// Text that is cut inside a character, or bytes that no .reg file holds (a binary file), raise with
// the line they stand on.
QString decodeUtf8(const QByteArray &bytes)
{
    QString text;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decode(lines[i]);
        if (decode.hasError())
            throw ParseError(i + 1, QStringLiteral("invalid UTF-8 text"));
        if (lines[i].contains('\0'))
            throw ParseError(i + 1, QStringLiteral("binary data"));
        if (i > 0)
            text += QLatin1Char('\n');
        text += line;
    }
    return text;
}

QString decodeUtf16(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    int lineNo = 1;
    const auto unitAt = [&](qsizetype i) { return char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8)); };
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t c = unitAt(i);
        if (c == 0)
            throw ParseError(lineNo, QStringLiteral("binary data"));
        if (QChar::isLowSurrogate(c))
            throw ParseError(lineNo, QStringLiteral("invalid UTF-16 text"));
        if (QChar::isHighSurrogate(c)) {
            if (i + 3 >= bytes.size() || !QChar::isLowSurrogate(unitAt(i + 2)))
                throw ParseError(lineNo, QStringLiteral("invalid UTF-16 text"));
            text.append(QChar(c));
            i += 2;
            text.append(QChar(unitAt(i)));
            continue;
        }
        if (c == u'\n')
            ++lineNo;
        text.append(QChar(c));
    }
    if (bytes.size() % 2 != 0)
        throw ParseError(lineNo, QStringLiteral("invalid UTF-16 text"));
    return text;
}

Hive parseHive(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw ParseError(1, QStringLiteral("empty file"));
    QString text;
    if (bytes.startsWith("\xFF\xFE"))  // regedit itself writes UTF-16LE
        text = decodeUtf16(bytes.mid(2));
    else
        text = decodeUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));

    Hive hive;
    bool headerSeen = false;
    int current = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // hex lists may run over several lines, each but the last ending in "\"
        while (line.endsWith(QLatin1Char('\\')) && !line.startsWith(QLatin1Char('['))) {
            if (i + 1 >= lines.size())
                throw ParseError(lineNo, QStringLiteral("continued line at the end of the file"));
            QString next = lines[++i];
            if (next.endsWith(QLatin1Char('\r')))
                next.chop(1);
            line.chop(1);
            line += next.trimmed();
        }
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (!headerSeen) {
            if (line.trimmed() != QLatin1String(kHeader))
                throw ParseError(lineNo, QStringLiteral("missing header"));
            headerSeen = true;
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.trimmed().endsWith(QLatin1Char(']')) || line.startsWith(QLatin1String("[-")))
                throw ParseError(lineNo, QStringLiteral("bad key line"));
            const QString path = line.trimmed().mid(1).chopped(1);
            if (path.isEmpty())
                throw ParseError(lineNo, QStringLiteral("empty key"));
            current = hive.findKey(path);
            if (current < 0) {
                hive.keys.append(Key{path, {}});
                current = hive.keys.size() - 1;
            }
            continue;
        }
        if (current < 0)
            throw ParseError(lineNo, QStringLiteral("value outside a key"));
        Value v = parseValue(line, lineNo);
        QList<Value> &values = hive.keys[current].values;
        bool replaced = false;
        for (Value &old : values)
            if (old.name.compare(v.name, Qt::CaseInsensitive) == 0) {
                old = v;
                replaced = true;
            }
        if (!replaced)
            values.append(v);
    }
    if (!headerSeen)
        throw ParseError(1, QStringLiteral("missing header"));
    return hive;
}

// ---------------- writing the file ----------------

QString quote(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

QString hexList(const QString &prefix, const QByteArray &data)
{
    QString out = prefix;
    int width = prefix.size();
    for (int i = 0; i < data.size(); ++i) {
        const QString byte = QStringLiteral("%1").arg(quint8(data[i]), 2, 16, QLatin1Char('0'));
        out += byte;
        width += 2;
        if (i + 1 < data.size()) {
            out += QLatin1Char(',');
            ++width;
            if (width > 76) {
                out += QStringLiteral("\\\r\n  ");
                width = 2;
            }
        }
    }
    return out;
}

QString formatValue(const Value &v)
{
    const QString name = v.name.isEmpty() ? QStringLiteral("@") : quote(v.name);
    if (v.type == REG_SZ) {
        const QString text = stringFromData(v.data);
        // Line breaks and NULs cannot stand in a quoted text; hex(1) keeps them intact.
        if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))
            && stringData(text) == v.data)
            return name + QLatin1Char('=') + quote(text);
    }
    if (v.type == REG_DWORD && v.data.size() == 4)
        return name + QStringLiteral("=dword:%1").arg(qFromLittleEndian<quint32>(v.data.constData()), 8, 16,
                                                       QLatin1Char('0'));
    if (v.type == REG_BINARY)
        return hexList(name + QStringLiteral("=hex:"), v.data);
    return hexList(name + QStringLiteral("=hex(%1):").arg(v.type, 0, 16), v.data);
}

QByteArray formatHive(const Hive &hive)
{
    QString out = QLatin1String(kHeader) + QStringLiteral("\r\n\r\n");
    for (const Key &k : hive.keys) {
        out += QLatin1Char('[') + k.path + QStringLiteral("]\r\n");
        for (const Value &v : k.values)
            out += formatValue(v) + QStringLiteral("\r\n");
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

// ---------------- file access ----------------

QString damageText(const RegistryDamage &damage)
{
    if (damage.line <= 0)
        return QStringLiteral("Registry file \"%1\" cannot be read: %2").arg(damage.file, damage.reason);
    return QStringLiteral("Registry file \"%1\" is damaged (line %2: %3)")
        .arg(damage.file)
        .arg(damage.line)
        .arg(damage.reason);
}

// Reads the hive fresh from disk; a missing file is an empty hive. A file that cannot be read or
// parsed gives an empty hive and says why in damage.
Hive readHive(std::optional<RegistryDamage> &damage)
{
    const QString path = TRegistry::StorePath();
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        damage = RegistryDamage{QDir::toNativeSeparators(path), 0, file.errorString()};
        return {};
    }
    const QByteArray bytes = file.readAll();
    try {
        return parseHive(bytes);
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

class IoError {
public:
    explicit IoError(QString what) : what(std::move(what)) {}
    QString what;
};

// Holds the lock file beside the store for one change.
class StoreLock {
public:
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
                const int err = errno;
                ::close(m_fd);
                throw IoError(QString::fromLocal8Bit(std::strerror(err)));
            }
        }
    }
    ~StoreLock() { ::close(m_fd); }  // closing drops the lock
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

private:
    int m_fd = -1;
};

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
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            throw IoError(QStringLiteral("cannot remove the temporary file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(dir.filePath(name)),
                                   QString::fromLocal8Bit(std::strerror(errno))));
    }
}

// A store its owner made read-only is kept as it is, as Windows keeps a read-only hive.
void refuseReadOnly(const QByteArray &target)
{
    struct stat st {};
    if (::stat(target.constData(), &st) != 0)
        return;
    // root may write anything, so the mode bits decide, not only access().
    if ((st.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0)
        throw IoError(QStringLiteral("the file \"%1\" is read-only")
                          .arg(QDir::toNativeSeparators(QFile::decodeName(target))));
}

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
    const QByteArray temp = QFile::encodeName(path + QStringLiteral(".tmp%1").arg(::getpid()));
    // The store holds the supervisor password, so only its owner may read it.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw IoError(QString::fromLocal8Bit(std::strerror(errno)));
    const bool ok = writeAll(fd, formatHive(hive)) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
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
        StoreLock lock;
        removeLeftoverTemps();
        Hive hive = loadHive();
        if (apply(hive))
            saveHive(hive);
    } catch (const IoError &e) {
        throw ERegistryException(QStringLiteral("%1: %2").arg(what, e.what));
    }
}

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
    if (!key.startsWith(QLatin1Char('\\')) && open && !current.isEmpty())
        joined = joined.isEmpty() ? current : current + QLatin1Char('\\') + joined;
    return joined;
}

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
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".%1.damaged").arg(n);
    return aside;
}

QString TRegistry::MoveStoreAside()
{
    const QString path = StorePath();
    try {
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
    if (relative.isEmpty()) {
        CloseKey();
        m_open = true;  // the root always exists
        return true;
    }
    const QString full = fullPath(relative);
    Hive hive = loadHive();
    const int index = hive.findKey(full);
    if (index < 0) {
        if (!canCreate)
            return false;
        QString stored;
        try {
            change(QStringLiteral("Failed to create key '%1'").arg(key), [&](Hive &h) {
                const int i = h.ensureKey(full);
                stored = h.keys[i].path;
                return true;
            });
        } catch (const ERegistryException &) {
            // A damaged store must be reported; a store that cannot be written just fails the open.
            loadHive();
            return false;
        }
        m_currentPath = stored.mid(kRoot.size() + 1);
        m_open = true;
        return true;
    }
    m_currentPath = hive.keys[index].path.mid(kRoot.size() + 1);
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
    return relative.isEmpty() || loadHive().findKey(fullPath(relative)) >= 0;
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QString relative = resolveKey(key, m_open, m_currentPath);
    if (relative.isEmpty())
        return false;
    const QString full = fullPath(relative);
    bool found = false;
    change(QStringLiteral("Failed to delete key '%1'").arg(key), [&](Hive &h) {
        const QString prefix = full + QLatin1Char('\\');
        for (int i = h.keys.size() - 1; i >= 0; --i) {
            const QString &p = h.keys[i].path;
            if (p.compare(full, Qt::CaseInsensitive) == 0 || p.startsWith(prefix, Qt::CaseInsensitive)) {
                h.keys.removeAt(i);
                found = true;
            }
        }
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
    if (k >= 0)
        for (const Value &v : hive.keys[k].values)
            names.append(v.name);
    return names;
}

bool TRegistry::DeleteValue(const QString &name)
{
    if (!m_open)
        return false;
    bool found = false;
    const QString full = fullPath(m_currentPath);
    change(QStringLiteral("Failed to delete value '%1'").arg(name), [&](Hive &h) {
        const int k = h.findKey(full);
        if (k < 0)
            return false;
        QList<Value> &values = h.keys[k].values;
        for (int i = values.size() - 1; i >= 0; --i)
            if (values[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                values.removeAt(i);
                found = true;
            }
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
    return qFromLittleEndian<qint32>(readTyped(m_open, m_currentPath, name, REG_DWORD).constData());
}

bool TRegistry::ReadBool(const QString &name) { return ReadInteger(name) != 0; }

double TRegistry::ReadFloat(const QString &name)
{
    const QByteArray data = readTyped(m_open, m_currentPath, name, REG_BINARY);
    if (data.size() != 8)
        raiseType(name);
    const quint64 bits = qFromLittleEndian<quint64>(data.constData());
    double value;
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
        QList<Value> &values = h.keys[h.ensureKey(full)].values;
        for (Value &v : values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
                v.type = type;
                v.data = data;
                return true;
            }
        values.append(Value{name, type, data});
        return true;
    });
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    writeTyped(m_open, m_currentPath, name, REG_SZ, stringData(value));
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    QByteArray data(4, '\0');
    qToLittleEndian<qint32>(value, data.data());
    writeTyped(m_open, m_currentPath, name, REG_DWORD, data);
}

void TRegistry::WriteBool(const QString &name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteFloat(const QString &name, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray data(8, '\0');
    qToLittleEndian<quint64>(bits, data.data());
    writeTyped(m_open, m_currentPath, name, REG_BINARY, data);
}

void TRegistry::WriteBinaryData(const QString &name, const QByteArray &value)
{
    writeTyped(m_open, m_currentPath, name, REG_BINARY, value);
}
