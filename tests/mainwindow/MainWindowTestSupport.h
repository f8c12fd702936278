#pragma once
// What the main window's tests share: its controls by object name, the page control, empty
// files, and the mount tables that stand for the drives (C on "/", a USB stick as D).
#include "mainwindow/MainForm.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QtTest>

template <typename T = QWidget>
T *Child(const char *name)
{
    return MainFrm->findChild<T *>(QLatin1String(name));
}

inline QTabWidget *Pages()
{
    return Child<QTabWidget>("PageCtrl");
}

inline bool TabShown(const char *page)
{
    return Pages()->isTabVisible(Pages()->indexOf(Child(page)));
}

// An empty file, its folders made first.
inline void Touch(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// C on "/", and when a stick is given D (a vfat volume of /dev/sdb1) mounted there.
inline QByteArray MountTable(const QString &stick)
{
    QByteArray table = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
    if (!stick.isEmpty())
        table += "2 1 8:17 / " + stick.toUtf8() + " rw - vfat /dev/sdb1 rw\n";
    return table;
}

inline void UseMountTable(const QString &stick)
{
    const QByteArray table = MountTable(stick);
    Volumes::VolumeMonitor::Instance().SetMountTableSource([table] { return table; });
}
