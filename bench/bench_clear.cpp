// Record clearing on 50,000 downloads and 1,000,000 batch rows: the Delete button of the clearing
// dialog, over the main window as the operator has it, on a range of days holding about half of
// the batch rows, then the downloads left without batches (both messages answered, tables
// reopened, batch count shown). Against the same two deletes run bare on SQLite in the same run:
// the range as a test on the stored date text, and the NOT IN of the downloads, on a copy of the
// same file opened once by the data module first, so both sides have the same indexes.
// Each repetition works on fresh copies of the cached fixture.
// Run: build/bench/bench_clear
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "platform/Dialogs.h"
#include "platform/Volumes.h"
#include "reports/ClearRecords.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "support/DatabaseFixture.h"
#include "BenchProgramRun.h"
#include "clearrecords/ProgramWindows.h"
#include "BenchLargeDatabase.h"

#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using BenchLargeDatabase::kBatchRows;
using BenchLargeDatabase::kDownloads;
// The fixture's batches start on 1 January 2020 and run a day per 24 downloads: these days hold
// 500,040 batch rows of 25,002 downloads.
const QDate kFrom(2020, 1, 1);
const QDate kTo = kFrom.addDays(1041);

QString g_file;
QString g_work;

QString FreshCopy(const QString &name)
{
    const QString path = g_work + u'/' + name;
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    QFile::copy(g_file, path);
    return path;
}

// Whatever the data module adds to a file when it opens it (indexes), the bare side gets too.
void OpenOnceByTheDataModule(const QString &file)
{
    TdmDataBase dm;
    dm.OpenDBConnection(file);
    dm.L3HalvernEventTbl->SetActive(true);
    dm.L3DownLoadTbl->SetActive(true);
}

struct BareResult {
    double batchMs = 0, downloadMs = 0;
    qint64 batchRows = 0, downloads = 0;
};

// The same two deletes on the engine itself, journalled as the data-access layer journals.
BareResult BareDeletes(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    BareResult r;
    sqlite3_stmt *range = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM EventTable WHERE DateTime >= ? AND DateTime < ?", -1, &range, nullptr);
    const QByteArray from = kFrom.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    const QByteArray after = kTo.addDays(1).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    QElapsedTimer timer;
    timer.start();
    sqlite3_bind_text(range, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(range, 2, after.constData(), int(after.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(range) == SQLITE_DONE)
        r.batchRows = sqlite3_changes64(db);
    r.batchMs = timer.nsecsElapsed() / 1e6;
    sqlite3_finalize(range);
    timer.restart();
    if (sqlite3_exec(db, "DELETE FROM DownloadReqTable WHERE DownLoad NOT IN (SELECT DownLoad FROM EventTable)",
                     nullptr, nullptr, nullptr) == SQLITE_OK)
        r.downloads = sqlite3_changes64(db);
    r.downloadMs = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return r;
}

// The program's windows on the file, the dialog shown with its pickers on the range.
void WindowsUp(const QString &file)
{
    ProgramWindowsUp(file);
    ClearRecrds->show();
    ClearRecrds->findChild<QDateEdit *>(QStringLiteral("FromDateTimePicker"))->setDate(kFrom);
    ClearRecrds->findChild<QDateEdit *>(QStringLiteral("ToDateTimePicker"))->setDate(kTo);
}

void BM_DeleteHalfTheBatchesAndTheirDownloads(benchmark::State &state)
{
    for (auto _ : state) {
        const QString bareFile = FreshCopy(QStringLiteral("bare.mdb"));
        OpenOnceByTheDataModule(bareFile);
        const BareResult bare = BareDeletes(bareFile);

        ScriptedResponder dialogs;
        WindowsUp(FreshCopy(QStringLiteral("program.mdb")));
        auto *deleteButton = ClearRecrds->findChild<QPushButton *>(QStringLiteral("DeleteRecordsGB"));
        QElapsedTimer timer;
        timer.start();
        deleteButton->click();
        const double clearMs = timer.nsecsElapsed() / 1e6;

        const QStringList expected{QString::number(bare.batchRows) + QStringLiteral(" Event Records Deleted!"),
                                   QString::number(bare.downloads) + QStringLiteral(" Downloads Records Deleted!")};
        const QString count = MainFrm->findChild<QLabel *>(QStringLiteral("NumEvents"))->text();
        if (dialogs.Texts() != expected || count != QString::number(kBatchRows - bare.batchRows))
            state.SkipWithError(qPrintable(QStringLiteral("unexpected result: ") + dialogs.Texts().join(u'|') +
                                           QStringLiteral(" count ") + count));
        ProgramWindowsDown();

        const double bareMs = bare.batchMs + bare.downloadMs;
        state.SetIterationTime(clearMs / 1e3);
        state.counters["clear_ms"] = clearMs;
        state.counters["bare_ms"] = bareMs;
        state.counters["bare_batch_ms"] = bare.batchMs;
        state.counters["bare_download_ms"] = bare.downloadMs;
        state.counters["ratio_vs_bare"] = clearMs / bareMs;
        state.counters["batch_rows_deleted"] = double(bare.batchRows);
        state.counters["downloads_deleted"] = double(bare.downloads);
    }
}
BENCHMARK(BM_DeleteHalfTheBatchesAndTheirDownloads)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("HV_BUILD_DIR"))
        qputenv("HV_BUILD_DIR", HV_BENCH_BUILD_DIR);
    g_file = DatabaseFixture::CachedDatabaseMadeApart(kDownloads, kBatchRows);

    return RunProgramBenchmarks(argc, argv, &g_work);
}
