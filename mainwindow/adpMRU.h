#pragma once
// Recently-used files as entries under a menu: a thin mirror of MRUList that rebuilds its entries
// after every change of the list and reports a click with the entry's full file name.
#include "core/MRUList.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

// Marks the menu entries an MRU component made; Tag is the index of its list entry (0 the newest).
class TMRUMenuItem : public QAction {
    Q_OBJECT
public:
    using QAction::QAction;
    int Tag = 0;
};

using TMRUClickEvent = std::function<void(QObject *Sender, const QString &FileName)>;

class TadpMRU : public QObject {
    Q_OBJECT
public:
    explicit TadpMRU(QObject *owner = nullptr);
    // Saves the list under RegistryPath (nothing without one).
    ~TadpMRU() override;

    // The owner calls this once its properties are set: the list is read from RegistryPath.
    void Loaded();

    void AddItem(const QString &FileName) { FItems.AddItem(FileName); }
    bool RemoveItem(const QString &FileName) { return FItems.RemoveItem(FileName); }
    void LoadMRU() { FItems.LoadMRU(); }
    void SaveMRU() { FItems.SaveMRU(); }
    const QStringList &Items() const { return FItems.Items(); }

    std::uint32_t MaxItems() const { return FItems.MaxItems(); }
    void SetMaxItems(std::uint32_t Value) { FItems.SetMaxItems(Value); }
    bool ShowFullPath() const { return FItems.ShowFullPath(); }
    void SetShowFullPath(bool Value) { FItems.SetShowFullPath(Value); }
    QString RegistryPath() const { return FItems.RegistryPath(); }
    void SetRegistryPath(const QString &Value) { FItems.SetRegistryPath(Value); }
    QMenu *ParentMenuItem() const { return FParentMenuItem; }
    void SetParentMenuItem(QMenu *Value);

    QString GetVersion() const { return MRUList::VersionText(GetVersionNr()); }
    void SetVersion(const QString &) {}  // the version is the component's own, never a stored text
    virtual std::uint32_t GetVersionNr() const { return 0x01010001; }

    TMRUClickEvent OnClick;

public slots:
    // A click on one of the entries: OnClick gets this component and the entry's full name.
    void MenuItemClick(QObject *Sender);

private:
    void RebuildMenu();
    void ClearMenuItems();

    MRUList FItems;
    QPointer<QMenu> FParentMenuItem;  // cleared when the menu goes away
};
