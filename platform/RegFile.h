#pragma once
// The registry file's text: the Windows .reg export format, read into a hive of keys and typed
// values and written back from one.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace RegFile {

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
