#pragma once
// The recently-used file list without any window: newest first, letter case ignored, at most
// MaxItems entries, kept under a registry key of the current user as the string values "MRU1"
// (the newest), "MRU2", ... A menu mirrors it through OnChange.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class MRUList {
public:
    static constexpr std::uint32_t DefaultMaxItems = 4;
    static constexpr std::uint32_t MaxItemsLimit = 0x7FFFFFFE;

    const QStringList &Items() const { return m_items; }
    // The entry at index (0 is the newest); empty when there is none.
    QString Item(qsizetype index) const { return m_items.value(index); }

    std::uint32_t MaxItems() const { return m_maxItems; }
    // 0 keeps one entry; 0x80000000 and more keep 0x7FFFFFFE. The oldest entries beyond go.
    void SetMaxItems(std::uint32_t value);

    bool ShowFullPath() const { return m_showFullPath; }
    void SetShowFullPath(bool value);

    // Key below HKEY_CURRENT_USER; empty keeps the list in memory only. A new path loads the list.
    QString RegistryPath() const { return m_registryPath; }
    void SetRegistryPath(const QString &value);

    // Puts the name at the top, dropping an entry of the same name in any letter case and the
    // oldest entries beyond MaxItems. An empty name changes nothing.
    void AddItem(const QString &fileName);
    // False when the list does not hold the name.
    bool RemoveItem(const QString &fileName);

    // Replaces the list by the values "MRU1" to "MRU<MaxItems>" that the key holds, in the order
    // of their numbers; a key that cannot be opened leaves the list as it is. A value that is no
    // text stops the load with the registry's error, keeping the entries read before it.
    void LoadMRU();
    // Deletes the values "MRU1", "MRU2", ... up to the first missing one, then writes the list.
    void SaveMRU();

    // The menu's texts, one per entry: the full name or only its file part, with "&" doubled so
    // that the menu shows it and takes no accelerator from it.
    QStringList Captions() const;
    static QString Caption(const QString &fileName, bool showFullPath);

    // "1.1.0.1" for 0x01010001: the four bytes, most significant first.
    static QString VersionText(std::uint32_t versionNr);

    // Called once after each change of the entries or of how they are shown.
    std::function<void()> OnChange;

private:
    void changed() const;
    void dropBeyondMax();

    QStringList m_items;
    std::uint32_t m_maxItems = DefaultMaxItems;
    bool m_showFullPath = true;
    QString m_registryPath;
};
