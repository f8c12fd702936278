#pragma once
// The registry file's text: the Windows .reg export format, read into a hive of keys and typed
// values and written back from one.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace RegFile {

// Windows value types as the file stores them.
enum : int { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

struct Value {
    QString name;     // stored spelling; empty is the key's default value ("@")
    int type = REG_NONE;
    QByteArray data;  // raw bytes as Windows holds them (REG_SZ: UTF-16LE with its NUL)
};

}  // namespace RegFile
// The data of the file's many values moves in memory as plain bytes when the lists grow.
Q_DECLARE_TYPEINFO(RegFile::Value, Q_RELOCATABLE_TYPE);
namespace RegFile {

// A name as Windows compares it: names that QString::compare finds equal without regard to case
// have the same folded form, and only those.
QString foldedName(const QString &name);
// The hash of foldedName(name), made without a copy of the name.
size_t foldedHash(QStringView name);

// Positions in a list by name without regard to case. A name is found by the hash of its folded
// form and confirmed by QString::compare, so a file of many names costs no copy of each.
class NameIndex {
public:
    // The position of name, whose foldedHash is hash, or -1; nameAt(position) gives the name
    // held there.
    template <typename NameAt>
    qsizetype find(QStringView name, size_t hash, NameAt nameAt) const
    {
        const auto same = [&](qsizetype position) {
            return QStringView(nameAt(position)).compare(name, Qt::CaseInsensitive) == 0;
        };
        const auto first = m_first.constFind(hash);
        if (first == m_first.cend())
            return -1;   // a name of that hash would stand there
        if (same(*first - 1))
            return *first - 1;
        for (const qsizetype position : m_others)
            if (same(position))
                return position;
        return -1;
    }
    // Adds a name that find does not know yet, by its foldedHash.
    void add(size_t hash, qsizetype position)
    {
        qsizetype &first = m_first[hash];
        if (first == 0)
            first = position + 1;
        else
            m_others.append(position);
    }

private:
    QHash<size_t, qsizetype> m_first;   // hash -> 1 + the first position of a name with that hash
    QList<qsizetype> m_others;          // positions of names whose hash another name has as well
};

struct Key {
    QString path;     // full path with the root, stored spelling
    QList<Value> values;
};

}  // namespace RegFile
Q_DECLARE_TYPEINFO(RegFile::Key, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(RegFile::NameIndex, Q_RELOCATABLE_TYPE);
namespace RegFile {

// The keys with their values, each key and each value found by its name in one look-up: a file of
// many values is read and searched in time that grows with its length only.
class Hive {
public:
    const QList<Key> &keys() const { return m_keys; }

    int findKey(const QString &path) const;
    // The key of that path, added without its parents when missing (as a file lists it).
    int addKey(const QString &path);
    // Creates the key and every missing parent, as Windows does.
    int ensureKey(const QString &path);
    // Removes the key and every key below it; false when there was none.
    bool removeKeyTree(const QString &path);

    const Value *findValue(const QString &path, const QString &name) const;
    // Replaces the value of that name (the stored spelling kept unless keepName is false), else
    // appends it.
    void setValue(int key, Value value, bool keepName = true);
    bool removeValue(int key, const QString &name);

private:
    qsizetype findValueAt(int key, QStringView name, size_t hash) const;
    void reindex();
    QList<Key> m_keys;
    NameIndex m_keyIndex;            // paths of m_keys
    QList<NameIndex> m_valueIndex;   // per key: the names of its values
};

// Text that is no .reg file: the line at fault and what is wrong there.
class ParseError {
public:
    ParseError(int line, QString what) : line(line), what(std::move(what)) {}
    int line;
    QString what;
};

// Windows' form of a REG_SZ value: UTF-16LE with its NUL, and back.
QByteArray stringData(const QString &text);
QString stringFromData(const QByteArray &data);

// Raises ParseError on text that is no .reg file (empty, cut, binary, without header, bad lines).
Hive parseHive(const QByteArray &bytes);
QByteArray formatHive(const Hive &hive);

}  // namespace RegFile
