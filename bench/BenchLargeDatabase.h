#pragma once
// The entry of the benchmarks that run on the large cached database (50,000 downloads and
// 1,000,000 batch rows, kept in the build folder between runs).
#include "support/DatabaseFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace BenchLargeDatabase {
inline constexpr int kDownloads = 50000;
inline constexpr qint64 kBatchRows = 1000000;

inline QString File() { return DatabaseFixture::CachedDatabase(kDownloads, kBatchRows); }

// The fixture at another size (benchmarks run at 100,000, 1,000,000 and 3,000,000 batch rows),
// with one download for every 20 batch rows as at the default size.
inline int DownloadsFor(qint64 batchRows) { return int(batchRows * kDownloads / kBatchRows); }
inline QString File(qint64 batchRows) { return DatabaseFixture::CachedDatabase(DownloadsFor(batchRows), batchRows); }

// The large database with 200 units (1000 to 1199, every download's unit) in the register and the
// date index, as a copy of its own beside it.
inline QString ReportFile()
{
    const QString base = DatabaseFixture::CachedDatabaseMadeApart(kDownloads, kBatchRows);
    const QString path = QFileInfo(base).absolutePath() + QStringLiteral("/reports-%1-%2.mdb").arg(kDownloads).arg(kBatchRows);
    if (QFileInfo::exists(path))
        return path;
    const QString work = path + QStringLiteral(".part");
    QFile::remove(work);
    QFile::copy(base, work);
    QString units = QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) VALUES ");
    for (int i = 0; i < 200; ++i)
        units += QStringLiteral("%1('%2', 'Loader %2')").arg(i ? QStringLiteral(", ") : QString()).arg(1000 + i);
    DatabaseFixture::Exec(work, units);
    DatabaseFixture::Exec(work, QStringLiteral("CREATE INDEX IF NOT EXISTS EventTableDateTime ON EventTable (DateTime)"));
    QFile::rename(work, path);
    return path;
}

// A figure of /proc/self/status in kB ("VmRSS:", "RssAnon:", "RssFile:", "VmHWM:"). Rows held in
// memory show in RssAnon; pages of the database file the engine maps show in RssFile.
inline double StatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toDouble();
    return 0;
}

// Makes the database in a child process first, so its memory does not count in this one.
inline int Main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("HV_BUILD_DIR"))
        qputenv("HV_BUILD_DIR", HV_BENCH_BUILD_DIR);
    DatabaseFixture::CachedDatabaseMadeApart(kDownloads, kBatchRows);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
}
