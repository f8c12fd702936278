#pragma once
// Current-user registry stand-in. Keys and typed values live in one text file in the .reg export
// format under the XDG config folder; every change rewrites it atomically under a file lock.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

enum class RegDataType { rdUnknown, rdString, rdInteger, rdBinary };

// Why the store cannot be used: its file, the line at fault (0 when the file cannot be read at all)
// and what is wrong there.
struct RegistryDamage {
    QString file;
    int line = 0;
    QString reason;
};

class TRegistry {
public:
    TRegistry();   // root key HKEY_CURRENT_USER, full access
    ~TRegistry();

    // The file that holds HKEY_CURRENT_USER: $XDG_CONFIG_HOME (else ~/.config)/HalverinLogger/registry.reg
    static QString StorePath();
    // Looks at the store under its lock and removes the temporary files that a killed write left
    // (they hold the password). Returns what is wrong with the store; nothing when it is sound or
    // missing. Raises ERegistryException when a leftover cannot be removed.
    static std::optional<RegistryDamage> CheckStore();
    // The free name a damaged store is kept under: "<store>.damaged", else "<store>.<n>.damaged".
    static QString DamagedStorePath();
    // Renames the store to DamagedStorePath() under the lock and returns that name; raises
    // ERegistryException when it cannot.
    static QString MoveStoreAside();

    // Key paths are Windows-style ("\software\Korvane\X"); a leading "\" is absolute below the root,
    // otherwise relative to the open key. Case-blind, as in Windows.
    bool OpenKey(const QString &key, bool canCreate);
    void CloseKey();
    QString CurrentPath() const { return m_currentPath; }
    bool KeyExists(const QString &key);
    bool DeleteKey(const QString &key);

    bool ValueExists(const QString &name);
    RegDataType GetDataType(const QString &name);
    QStringList GetValueNames();
    bool DeleteValue(const QString &name);

    // Reads raise ERegistryException when the value is missing or has another data type.
    QString ReadString(const QString &name);
    int ReadInteger(const QString &name);
    bool ReadBool(const QString &name);      // REG_DWORD, non-zero is true
    double ReadFloat(const QString &name);   // REG_BINARY of 8 bytes, IEEE double little-endian
    QByteArray ReadBinaryData(const QString &name);

    // Writes raise ERegistryException when no key is open, the file is read-only or cannot be written.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);
    void WriteBool(const QString &name, bool value);
    void WriteFloat(const QString &name, double value);
    void WriteBinaryData(const QString &name, const QByteArray &value);

private:
    QString m_currentPath;  // open key, without leading "\"; empty when none is open
    bool m_open = false;
};
