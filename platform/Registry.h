#pragma once
// Current-user registry stand-in. Keys and typed values live in one text file in the .reg export
// format under the XDG config folder; every change rewrites it atomically under a file lock.
#include <QByteArray>
#include <QString>
#include <QStringList>

enum class RegDataType { rdUnknown, rdString, rdInteger, rdBinary };

class TRegistry {
public:
    TRegistry();   // root key HKEY_CURRENT_USER, full access
    ~TRegistry();

    // The file that holds HKEY_CURRENT_USER: $XDG_CONFIG_HOME (else ~/.config)/HalverinLogger/registry.reg
    static QString StorePath();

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

    // Writes raise ERegistryException when no key is open or the file cannot be written.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);
    void WriteBool(const QString &name, bool value);
    void WriteFloat(const QString &name, double value);
    void WriteBinaryData(const QString &name, const QByteArray &value);

private:
    QString m_currentPath;  // open key, without leading "\"; empty when none is open
    bool m_open = false;
};
