/*
 * Keeps one menu entry per MRUList item. Every list change triggers RebuildMenu, which removes
 * this component's entries and adds a TMRUMenuItem per caption with its list index in Tag. A click
 * maps that Tag back to the full file name for OnClick.
 */
#include "mainwindow/adpMRU.h"

#include "mainwindow/MainFormStartup.h"

TadpMRU::TadpMRU(QObject *owner) : QObject(owner)
{
    FItems.OnChange = [this] { RebuildMenu(); };
}

TadpMRU::~TadpMRU()
{
    // A failed save goes to the exception event like any handler's error; none escapes a destructor.
    RunHandler([this] { SaveMRU(); });
    // Cleared after the save, so no later list change calls back into a component being destroyed.
    FItems.OnChange = nullptr;
}

void TadpMRU::Loaded() { LoadMRU(); }

void TadpMRU::SetParentMenuItem(QMenu *Value)
{
    if (Value == FParentMenuItem)
        return;
    ClearMenuItems();
    FParentMenuItem = Value;
    RebuildMenu();
}

void TadpMRU::RebuildMenu()
{
    if (!FParentMenuItem)
        return;
    ClearMenuItems();
    const QStringList captions = FItems.Captions();
    for (int i = 0; i < captions.size(); ++i) {
        auto *item = new TMRUMenuItem(captions[i], this);
        item->Tag = i;
        connect(item, &QAction::triggered, this, [this, item] { MenuItemClick(item); });
        FParentMenuItem->addAction(item);
    }
}

void TadpMRU::ClearMenuItems()
{
    if (!FParentMenuItem)
        return;
    const QList<QAction *> actions = FParentMenuItem->actions();
    for (qsizetype i = actions.size() - 1; i >= 0; --i) {
        auto *item = qobject_cast<TMRUMenuItem *>(actions[i]);
        if (!item)
            continue;
        FParentMenuItem->removeAction(item);
        if (item->parent() == this)
            item->deleteLater();  // may be the entry whose click is running
    }
}

void TadpMRU::MenuItemClick(QObject *Sender)
{
    auto *item = qobject_cast<TMRUMenuItem *>(Sender);
    // A Tag outside the list's current range, as from an entry left over from before a change,
    // does nothing.
    if (!OnClick || !item || item->Tag < 0 || item->Tag >= FItems.Items().size())
        return;
    const QString fileName = FItems.Item(item->Tag);
    RunHandler([&] { OnClick(this, fileName); });
}
