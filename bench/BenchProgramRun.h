#pragma once
// Runs the benchmarks of a program-window bench inside the program's own application object, with
// settings and documents of this run only, so the user's own stay untouched.
#include "mainwindow/MainFormStartup.h"
#include "platform/Volumes.h"
#include "store/L3Registry.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

inline int RunProgramBenchmarks(int argc, char **argv, QString *workDir = nullptr)
{
    QTemporaryDir home;
    if (workDir)
        *workDir = home.path();
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/Documents/HalverinLogger"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TApplication app(argc, argv);
    Info->RegPath = QLatin1String(ProgramRegPath);
    const QByteArray mounts = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
    Volumes::VolumeMonitor::Instance().SetMountTableSource([mounts] { return mounts; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
