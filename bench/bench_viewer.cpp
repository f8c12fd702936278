// Viewer benchmarks on 50,000 downloads and 1,000,000 batch rows.
//  (a) the window up: the main window and the data module created, then shown, until its show
//      handler has ended (table check, newest download current, downloads grid built); against
//      the database steps beneath it done bare in the same run (SQLite's C API on the same file
//      with the program's pragmas): open, list the tables, count the batch rows and downloads,
//      read the newest download and its unit's description. first_paint_ms adds the first
//      painting of the window.
//  (b) one navigator press (Prior, which runs MainDBNavClick and rebuilds the grid's columns) and
//      one row click in the grid, each with the grid repainted; against the press's database
//      steps done bare: the previous download, its unit's description, its batch rows in date
//      order, and a grid's screen of download rows.
// Run: build/bench/bench_viewer
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "platform/Dialogs.h"
#include "platform/Volumes.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "support/DatabaseFixture.h"
#include "BenchProgramRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <optional>
#include <sqlite3.h>

namespace {

constexpr int kDownloads = 50000;
constexpr qint64 kBatchRows = 1000000;

QString g_file;

void PointSettingsAt(const QString &file)
{
    Info->SetVariable(ivDATABASEPATH, QFileInfo(file).absolutePath());
    Info->SetVariable(ivDATABASENAME, QFileInfo(file).fileName());
}

// The window up as the program entry brings it: main window, data module, show.
double WindowUp()
{
    QElapsedTimer timer;
    timer.start();
    MainFrm = new TMainFrm();
    MainFrm->FormCreate();
    dmDataBase = new TdmDataBase();
    dmDataBase->DataModuleCreate(dmDataBase);
    MainFrm->show();
    return timer.nsecsElapsed() / 1e6;
}

void WindowDown()
{
    delete dmDataBase;
    dmDataBase = nullptr;
    delete MainFrm;
    MainFrm = nullptr;
}

QTableView *Grid()
{
    return MainFrm->findChild<QTableView *>(QStringLiteral("EventDBGrid"));
}

// The file opened bare with the pragmas the program's connection sets.
sqlite3 *BareOpen()
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(g_file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA mmap_size=268435456; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL",
                 nullptr, nullptr, nullptr);
    return db;
}

// Steps a statement to its end reading every column; returns the first column of the first row.
qint64 BareRun(sqlite3_stmt *st)
{
    qint64 first = -1;
    bool any = false;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            benchmark::DoNotOptimize(sqlite3_column_text(st, i));
        if (!any)
            first = sqlite3_column_int64(st, 0);
        any = true;
    }
    sqlite3_reset(st);
    return first;
}

// The same for a statement made here, with its one parameter bound when given.
qint64 BareRun(sqlite3 *db, const char *sql, std::optional<qint64> param = std::nullopt)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (param)
        sqlite3_bind_int64(st, 1, *param);
    const qint64 first = BareRun(st);
    sqlite3_finalize(st);
    return first;
}

// The unit's description for a download's serial number.
void BareUnitOf(sqlite3 *db, qint64 download)
{
    BareRun(db, "SELECT * FROM EquipmentTable WHERE SerialNumber = "
                "(SELECT DovraID FROM DownloadReqTable WHERE rowid = ?)", download);
}

double PlainOpenMs()
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = BareOpen();
    BareRun(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    BareRun(db, "SELECT count(*) FROM EventTable");
    BareRun(db, "SELECT count(*) FROM EquipmentTable");
    BareRun(db, "SELECT count(*) FROM DownloadReqTable");
    const qint64 newest = BareRun(db, "SELECT max(rowid) FROM DownloadReqTable");
    BareRun(db, "SELECT DownLoad, DovraID, DateTime, FromDate, ToDate FROM DownloadReqTable WHERE rowid = ?",
            newest);
    BareUnitOf(db, newest);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e6;
}

void BM_WindowUp(benchmark::State &state)
{
    ScriptedResponder dialogs;
    PointSettingsAt(g_file);
    double worst = 0;
    for (auto _ : state) {
        const double plain = PlainOpenMs();
        const double up = WindowUp();
        QElapsedTimer paint;
        paint.start();
        MainFrm->repaint();
        const double painted = up + paint.nsecsElapsed() / 1e6;
        state.SetIterationTime(up / 1e3);
        worst = std::max(worst, up);
        state.counters["window_up_ms"] = up;
        state.counters["window_up_worst_ms"] = worst;
        state.counters["first_paint_ms"] = painted;
        state.counters["plain_open_ms"] = plain;
        state.counters["ratio_vs_plain"] = up / plain;
        if (!dialogs.Records().isEmpty() || dmDataBase->L3DownLoadTbl->RecNo() != kDownloads - 1)
            state.SkipWithError("the window did not come up on the newest download");
        WindowDown();
    }
}
BENCHMARK(BM_WindowUp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The press's database steps, bare: the download before the current one, its unit, its batch
// rows in date order and a screen of download rows; returns the download reached.
double PlainAnswerMs(sqlite3 *db, qint64 &current)
{
    QElapsedTimer timer;
    timer.start();
    current = BareRun(db, "SELECT DownLoad, DovraID, DateTime, FromDate, ToDate FROM DownloadReqTable "
                          "WHERE rowid < ? ORDER BY rowid DESC LIMIT 1", current);
    BareUnitOf(db, current);
    BareRun(db, "SELECT * FROM EventTable WHERE DownLoad = ? ORDER BY DateTime", current);
    BareRun(db, "SELECT DownLoad, DovraID, DateTime, FromDate, ToDate FROM DownloadReqTable "
                "WHERE rowid >= ? ORDER BY rowid LIMIT 30", current - 15);
    return timer.nsecsElapsed() / 1e6;
}

void BM_NavigatorPressAndRowClick(benchmark::State &state)
{
    ScriptedResponder dialogs;
    PointSettingsAt(g_file);
    WindowUp();
    QTest::qWait(50);
    auto *prior = MainFrm->findChild<QToolButton *>(QStringLiteral("MainDBNavPrior"));
    sqlite3 *db = BareOpen();
    qint64 bareCurrent = BareRun(db, "SELECT max(rowid) FROM DownloadReqTable");

    double pressTotal = 0, clickTotal = 0, plainTotal = 0, pressWorst = 0, clickWorst = 0;
    qint64 n = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        prior->click();
        Grid()->repaint();
        const double press = timer.nsecsElapsed() / 1e6;

        // The row below the current one, in view after the press.
        const int current = int(dmDataBase->L3DownLoadTbl->RecNo());
        const QModelIndex target = Grid()->model()->index(current + 1, 2);
        const QPoint at = Grid()->visualRect(target).center();
        timer.restart();
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, at);
        Grid()->repaint();
        const double click = timer.nsecsElapsed() / 1e6;
        if (dmDataBase->L3DownLoadTbl->RecNo() != current + 1)
            state.SkipWithError("the click did not select its row");

        plainTotal += PlainAnswerMs(db, bareCurrent);
        pressTotal += press;
        clickTotal += click;
        pressWorst = std::max(pressWorst, press);
        clickWorst = std::max(clickWorst, click);
        ++n;
        state.SetIterationTime((press + click) / 1e3);
    }
    state.counters["press_ms"] = pressTotal / double(n);
    state.counters["press_worst_ms"] = pressWorst;
    state.counters["click_ms"] = clickTotal / double(n);
    state.counters["click_worst_ms"] = clickWorst;
    state.counters["plain_ms"] = plainTotal / double(n);
    state.counters["ratio_press_vs_plain"] = pressTotal / plainTotal;
    sqlite3_close(db);
    WindowDown();
}
BENCHMARK(BM_NavigatorPressAndRowClick)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("HV_BUILD_DIR"))
        qputenv("HV_BUILD_DIR", HV_BENCH_BUILD_DIR);
    // Made in a child process, so its memory does not count here.
    g_file = DatabaseFixture::CachedDatabaseMadeApart(kDownloads, kBatchRows);

    return RunProgramBenchmarks(argc, argv);
}
