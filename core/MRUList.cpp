/*
 * Keeps recently used file names newest first in m_items and mirrors them to a registry key of
 * numbered values. AddItem, RemoveItem, SetMaxItems and SetShowFullPath change the list or how it
 * is shown, trim it with dropBeyondMax where it can grow or the limit shrinks, and then fire
 * OnChange through changed(). SetRegistryPath loads from the new key at once; SaveMRU must be
 * called to write the list back. LoadMRU finds the values by parsing the names the key holds
 * rather than probing each position, then reads them in numeric order.
 */
#include "core/MRUList.h"

#include "platform/Registry.h"
#include "platform/WinPath.h"

#include <algorithm>

namespace {

// Positions are 1-based and written in plain decimal, so position 1 gives "MRU1".
QString valueName(std::uint64_t position) { return QStringLiteral("MRU") + QString::number(position); }

// The positions of the values "MRU<n>" (1 <= n <= maxItems) among the key's value names, in order.
// Reading only the names the key holds gives the list a walk over every position would, at no cost
// for a large MaxItems.
QList<std::uint64_t> storedPositions(const QStringList &names, std::uint32_t maxItems)
{
    QList<std::uint64_t> positions;
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1String("MRU"), Qt::CaseInsensitive))
            continue;
        const QString digits = name.mid(3);
        bool ok = false;
        const std::uint64_t n = digits.toULongLong(&ok);
        // "MRU03" or "MRU+3" is not the name of position 3.
        if (ok && n >= 1 && n <= maxItems && digits == QString::number(n))
            positions.append(n);
    }
    // The key returns names in its own order; sorting the numbers puts "MRU10" after "MRU9"
    // instead of after "MRU1".
    std::sort(positions.begin(), positions.end());
    return positions;
}

// Position of the first entry with this name in any letter case; -1 when there is none.
qsizetype indexOfName(const QStringList &items, const QString &fileName)
{
    const auto it = std::find_if(items.cbegin(), items.cend(),
                                 [&](const QString &item) { return item.compare(fileName, Qt::CaseInsensitive) == 0; });
    return it == items.cend() ? -1 : qsizetype(it - items.cbegin());
}

}  // namespace

void MRUList::changed() const
{
    if (OnChange)
        OnChange();
}

void MRUList::dropBeyondMax()
{
    // The last entries are the oldest, so trimming from the end keeps the newest.
    while (m_items.size() > qsizetype(m_maxItems))
        m_items.removeLast();
}

void MRUList::SetMaxItems(std::uint32_t value)
{
    if (value == m_maxItems)
        return;
    // A limit of 0 would empty the list, so it becomes 1; very large values are held at
    // MaxItemsLimit.
    if (value == 0)
        m_maxItems = 1;
    else if (value >= 0x80000000u)
        m_maxItems = MaxItemsLimit;
    else
        m_maxItems = value;
    dropBeyondMax();
    changed();
}

void MRUList::SetShowFullPath(bool value)
{
    if (value == m_showFullPath)
        return;
    m_showFullPath = value;
    changed();
}

void MRUList::SetRegistryPath(const QString &value)
{
    if (value == m_registryPath)
        return;
    m_registryPath = value;
    LoadMRU();
}

void MRUList::AddItem(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    // Removing a match in any letter case before prepending keeps one entry per name, in the new
    // spelling: ["a.txt", "B.txt"] plus "b.TXT" gives ["b.TXT", "a.txt"].
    const qsizetype index = indexOfName(m_items, fileName);
    if (index >= 0)
        m_items.removeAt(index);
    m_items.prepend(fileName);
    dropBeyondMax();
    changed();
}

bool MRUList::RemoveItem(const QString &fileName)
{
    const qsizetype index = indexOfName(m_items, fileName);
    if (index < 0)
        return false;
    m_items.removeAt(index);
    changed();
    return true;
}

void MRUList::LoadMRU()
{
    if (m_registryPath.isEmpty())
        return;
    TRegistry reg;
    // Opened without creating the key, so a missing key leaves the list untouched.
    if (!reg.OpenKey(m_registryPath, false))
        return;
    const QList<std::uint64_t> positions = storedPositions(reg.GetValueNames(), m_maxItems);
    // Cleared only once the key is open, so a failed open keeps the old entries.
    m_items.clear();
    try {
        for (const std::uint64_t n : positions)
            m_items.append(reg.ReadString(valueName(n)));
    } catch (...) {
        changed();  // the menu shows what was read
        throw;
    }
    changed();
}

void MRUList::SaveMRU()
{
    if (m_registryPath.isEmpty())
        return;
    TRegistry reg;
    // Here the key is created when it is missing.
    if (!reg.OpenKey(m_registryPath, true))
        return;
    // Stale values are deleted from "MRU1" onward until one is missing; the list is then written
    // to "MRU1" up to "MRU<size>".
    for (std::uint64_t n = 1; reg.ValueExists(valueName(n)); ++n)
        reg.DeleteValue(valueName(n));
    for (qsizetype i = 0; i < m_items.size(); ++i)
        reg.WriteString(valueName(std::uint64_t(i) + 1), m_items[i]);
}

QStringList MRUList::Captions() const
{
    QStringList captions;
    captions.reserve(m_items.size());
    for (const QString &item : m_items)
        captions.append(Caption(item, m_showFullPath));
    return captions;
}

QString MRUList::Caption(const QString &fileName, bool showFullPath)
{
    QString text = showFullPath ? fileName : WinPath::ExtractFileName(fileName);
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString MRUList::VersionText(std::uint32_t versionNr)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(versionNr >> 24)
        .arg((versionNr >> 16) & 0xFF)
        .arg((versionNr >> 8) & 0xFF)
        .arg(versionNr & 0xFF);
}
