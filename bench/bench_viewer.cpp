// Viewer benchmarks on 50,000 downloads and 1,000,000 batch rows.
//  (a) the window up: the main window and the data module created, then shown, until its show
//      handler has ended (table check, newest download current, downloads grid built); against
//      the plain work beneath it in the same run: the data module opening its tables and moving
//      to the newest download. first_paint_ms adds the first painting of the window.
//  (b) one navigator press (Prior, which runs MainDBNavClick and rebuilds the grid's columns) and
//      one row click in the grid, each with the grid repainted; against the plain way of the same
//      answer: moving the download table and reading the unit description by one bare statement.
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

double PlainOpenMs()
{
    QElapsedTimer timer;
    timer.start();
    TdmDataBase dm;
    dm.OpenDBConnection(g_file);
    dm.L3HalvernEventTbl->SetActive(true);
    dm.L3EquipmentTbl->SetActive(true);
    dm.L3DownLoadTbl->SetActive(true);
    dm.L3HalvernEventTbl->RecordCount();
    dm.L3DownLoadTbl->Last();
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

// Moving the table and one bare look-up of the unit description.
double PlainAnswerMs(sqlite3 *db, sqlite3_stmt *lookup)
{
    QElapsedTimer timer;
    timer.start();
    Table *downloads = dmDataBase->L3DownLoadTbl;
    downloads->Prior();
    const QByteArray serial = downloads->FieldByName(QStringLiteral("DovraID"))->AsString().toUtf8();
    sqlite3_reset(lookup);
    sqlite3_bind_text(lookup, 1, serial.constData(), int(serial.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(lookup) == SQLITE_ROW) {
    }
    (void)db;
    return timer.nsecsElapsed() / 1e6;
}

void BM_NavigatorPressAndRowClick(benchmark::State &state)
{
    ScriptedResponder dialogs;
    PointSettingsAt(g_file);
    WindowUp();
    QTest::qWait(50);
    auto *prior = MainFrm->findChild<QToolButton *>(QStringLiteral("MainDBNavPrior"));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(g_file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *lookup = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM EquipmentTable WHERE SerialNumber = ?", -1, &lookup, nullptr);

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

        plainTotal += PlainAnswerMs(db, lookup);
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
    sqlite3_finalize(lookup);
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
