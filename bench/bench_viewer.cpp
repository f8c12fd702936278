// Viewer benchmarks on 50,000 downloads and 1,000,000 batch rows, 5 repetitions each, offscreen.
//  (a) BM_WindowUp: the windows made in the program entry's order (main window, data module,
//      clearing dialog) and the main window shown, until the show handler has ended (table check,
//      newest download current, downloads grid built): window_up_ms; then until the window's
//      first paint has drawn the grid into the window's backing store: first_paint_ms. Absolute times: no bare tool builds the same window, so there is no ratio.
//      db_steps_bare_ms, run in the same repetition, is the database's share done bare (SQLite's
//      C API on the same file with the program's pragmas: open, list the tables, count the batch
//      rows, units and downloads, read the newest download and its unit's description).
//  (b) BM_NavigatorPressAndRowClick: one navigator press (Prior: MainDBNavClick moves the
//      download table, looks the unit up, opens the download's batch list and rebuilds the
//      grid's columns) and one row click in the grid (the clicked download becomes current, its
//      unit is looked up), each followed by the grid's repaint. The bare side does the same work
//      with the bare tools, alternating with the program: the press's answers through SQLite's
//      C API (the previous download, its unit's description, its batch rows in date order, the
//      screen of download rows the grid shows), the click's (the clicked download and its unit),
//      and each time Qt's painter drawing that screen as the grid does (header, cell texts, grid
//      lines, current row highlighted, the unit's description) into an image of the grid's size.
// Run: build/bench/bench_viewer --benchmark_report_aggregates_only=true
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "platform/Dialogs.h"
#include "store/L3Data.h"
#include "clearrecords/ProgramWindows.h"
#include "support/DatabaseFixture.h"
#include "BenchBareSqlite.h"
#include "BenchLargeDatabase.h"
#include "BenchProgramRun.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace {

using BenchLargeDatabase::kDownloads;

QString g_file;

QTableView *Grid()
{
    return MainFrm->findChild<QTableView *>(QStringLiteral("EventDBGrid"));
}

// Counts the paint events that reach the grid's rows (its viewport), from before the grid exists.
class GridPaints : public QObject {
public:
    GridPaints() { qApp->installEventFilter(this); }
    ~GridPaints() override { qApp->removeEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("qt_scrollarea_viewport") &&
            watched->parent() && watched->parent()->objectName() == QLatin1String("EventDBGrid"))
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

using Row = std::vector<QString>;

// Runs a statement with its one parameter, when given, to its end; every column of every row as text.
std::vector<Row> BareRows(sqlite3 *db, const char *sql, std::optional<qint64> param = std::nullopt)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (param)
        sqlite3_bind_int64(st, 1, *param);
    std::vector<Row> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row &row = rows.emplace_back();
        for (int i = 0, n = sqlite3_column_count(st); i < n; ++i)
            row.push_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                            sqlite3_column_bytes(st, i)));
    }
    sqlite3_finalize(st);
    return rows;
}

qint64 FirstNumber(const std::vector<Row> &rows) { return rows.empty() ? -1 : rows.front().front().toLongLong(); }

// The unit's description for a download.
QString BareUnitOf(sqlite3 *db, qint64 download)
{
    const auto rows = BareRows(db, "SELECT Description FROM EquipmentTable WHERE SerialNumber = "
                                   "(SELECT DovraID FROM DownloadReqTable WHERE rowid = ?)", download);
    return rows.empty() ? QString() : rows.front().front();
}

double DbStepsBareMs()
{
    QElapsedTimer timer;
    timer.start();
    const BareDb bare(g_file);
    sqlite3 *db = bare.db;
    BareRows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    BareRows(db, "SELECT count(*) FROM EventTable");
    BareRows(db, "SELECT count(*) FROM EquipmentTable");
    BareRows(db, "SELECT count(*) FROM DownloadReqTable");
    const qint64 newest = FirstNumber(BareRows(db, "SELECT max(rowid) FROM DownloadReqTable"));
    BareRows(db, "SELECT DownLoad, DovraID, DateTime, FromDate, ToDate FROM DownloadReqTable WHERE rowid = ?",
             newest);
    BareUnitOf(db, newest);
    return timer.nsecsElapsed() / 1e6;
}

void BM_WindowUp(benchmark::State &state)
{
    ScriptedResponder dialogs;
    for (auto _ : state) {
        const double bare = DbStepsBareMs();
        GridPaints paints;
        QElapsedTimer timer;
        timer.start();
        ProgramWindowsUp(g_file);
        const double up = timer.nsecsElapsed() / 1e6;
        // Offscreen Qt exposes the window from its event queue; the expose paints the window.
        while (paints.Count() == 0 && timer.elapsed() < 10000)
            QCoreApplication::processEvents();
        const double painted = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(up / 1e3);
        state.counters["window_up_ms"] = up;
        state.counters["first_paint_ms"] = painted;
        state.counters["db_steps_bare_ms"] = bare;
        if (!dialogs.Records().isEmpty() || dmDataBase->L3DownLoadTbl->RecNo() != kDownloads - 1)
            state.SkipWithError("the window did not come up on the newest download");
        if (paints.Count() == 0)
            state.SkipWithError("the window was never painted");
        ProgramWindowsDown();
    }
}
BENCHMARK(BM_WindowUp)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// Where the grid draws: taken from the program's grid once, before anything is timed.
struct GridLayout {
    QSize size;
    QFont font;
    QPalette palette;
    int headerHeight = 0;
    int rowHeight = 0;
    std::vector<int> widths;
    QStringList headers;

    static GridLayout Of(QTableView *grid)
    {
        GridLayout l{grid->size(), grid->font(), grid->palette(), grid->horizontalHeader()->height(),
                     grid->verticalHeader()->defaultSectionSize(), {}, {}};
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            l.widths.push_back(grid->columnWidth(c));
            l.headers << grid->model()->headerData(c, Qt::Horizontal).toString();
        }
        return l;
    }
    int VisibleRows() const { return (size.height() - headerHeight) / rowHeight + 1; }
};

// Qt's painter drawing what the grid shows: the header in bold, the fixed column, each row's cell
// texts (DownLoad, serial number, the date as stored) with the grid lines, the current row
// highlighted, the scroll bar, and the label with the unit's description.
void BarePaint(QImage &image, const GridLayout &l, const std::vector<Row> &rows, qint64 current, const QString &unit)
{
    QPainter p(&image);
    p.fillRect(image.rect(), l.palette.base());
    QFont bold = l.font;
    bold.setBold(true);
    p.setFont(bold);
    int x = 0;
    for (size_t c = 0; c < l.widths.size(); ++c) {
        const QRect cell(x, 0, l.widths[c], l.headerHeight);
        p.fillRect(cell, l.palette.button());
        p.drawText(cell, Qt::AlignCenter, l.headers[int(c)]);
        p.drawLine(cell.topRight(), cell.bottomRight());
        x += l.widths[c];
    }
    p.setFont(l.font);
    int y = l.headerHeight;
    for (const Row &row : rows) {
        const bool isCurrent = row.front().toLongLong() == current;
        if (isCurrent)
            p.fillRect(QRect(0, y, x, l.rowHeight), l.palette.highlight());
        p.setPen(isCurrent ? l.palette.highlightedText().color() : l.palette.text().color());
        int cx = 0;
        for (size_t c = 0; c < l.widths.size(); ++c) {
            const QRect cell(cx, y, l.widths[c], l.rowHeight);
            if (c == 0)
                p.fillRect(cell, l.palette.button());
            else if (c - 1 < row.size())
                p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, row[c - 1]);
            p.drawLine(cell.topRight(), cell.bottomRight());
            cx += l.widths[c];
        }
        p.drawLine(0, y + l.rowHeight - 1, x, y + l.rowHeight - 1);
        y += l.rowHeight;
    }
    const QRect bar(l.size.width() - 16, 0, 16, l.size.height());
    p.fillRect(bar, l.palette.window());
    p.fillRect(bar.adjusted(2, bar.height() - 40, -2, -2), l.palette.button());
    p.setPen(l.palette.text().color());
    p.drawText(QRect(0, 0, l.size.width(), l.size.height()), Qt::AlignLeft | Qt::AlignBottom,
               QStringLiteral("Unit Description : ") + unit);
}

// The screen of download rows the grid shows, the current one among its last rows.
std::vector<Row> BareScreen(sqlite3 *db, const GridLayout &l, qint64 current)
{
    const QByteArray sql = "SELECT DownLoad, DovraID, DateTime FROM DownloadReqTable WHERE rowid <= ? "
                           "ORDER BY rowid DESC LIMIT " + QByteArray::number(l.VisibleRows());
    std::vector<Row> rows = BareRows(db, sql.constData(), current + 1);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// The press bare: the download before the current one, its unit, its batch rows in date order,
// the screen of rows, painted. Returns the download reached.
qint64 BarePress(sqlite3 *db, QImage &image, const GridLayout &l, qint64 current)
{
    current = FirstNumber(BareRows(db, "SELECT DownLoad, DovraID, DateTime, FromDate, ToDate FROM DownloadReqTable "
                                       "WHERE rowid < ? ORDER BY rowid DESC LIMIT 1", current));
    const QString unit = BareUnitOf(db, current);
    BareRows(db, "SELECT * FROM EventTable WHERE DownLoad = ? ORDER BY DateTime", current);
    BarePaint(image, l, BareScreen(db, l, current), current, unit);
    return current;
}

// The click bare: the clicked download, its unit, the screen painted.
qint64 BareClick(sqlite3 *db, QImage &image, const GridLayout &l, qint64 clicked)
{
    clicked = FirstNumber(BareRows(db, "SELECT DownLoad, DovraID, DateTime, FromDate, ToDate FROM DownloadReqTable "
                                       "WHERE DownLoad = ?", clicked));
    BarePaint(image, l, BareScreen(db, l, clicked), clicked, BareUnitOf(db, clicked));
    return clicked;
}

double MsSince(const QElapsedTimer &timer) { return timer.nsecsElapsed() / 1e6; }

// Sums of one repetition's presses and clicks, both sides.
struct PressTimes {
    double press = 0, barePress = 0, click = 0, bareClick = 0, pressWorst = 0, clickWorst = 0;
    qint64 n = 0;

    void Report(benchmark::State &state) const
    {
        state.counters["press_ms"] = press / double(n);
        state.counters["bare_press_ms"] = barePress / double(n);
        state.counters["ratio_press_vs_bare"] = press / barePress;
        state.counters["press_worst_ms"] = pressWorst;
        state.counters["click_ms"] = click / double(n);
        state.counters["bare_click_ms"] = bareClick / double(n);
        state.counters["ratio_click_vs_bare"] = click / bareClick;
        state.counters["click_worst_ms"] = clickWorst;
    }
};

void BM_NavigatorPressAndRowClick(benchmark::State &state)
{
    ScriptedResponder dialogs;
    ProgramWindowsUp(g_file);
    if (!QTest::qWaitForWindowExposed(MainFrm)) {
        state.SkipWithError("the window was never shown");
        return;
    }
    auto *prior = MainFrm->findChild<QToolButton *>(QStringLiteral("MainDBNavPrior"));
    const GridLayout layout = GridLayout::Of(Grid());
    QImage image(layout.size, QImage::Format_RGB32);
    const BareDb bare(g_file);
    sqlite3 *db = bare.db;
    qint64 bareCurrent = FirstNumber(BareRows(db, "SELECT max(rowid) FROM DownloadReqTable"));
    GridPaints paints;
    PressTimes t;
    for (auto _ : state) {
        const int paintsBefore = paints.Count();
        QElapsedTimer timer;
        timer.start();
        prior->click();
        Grid()->repaint();
        const double press = MsSince(timer);

        timer.restart();
        bareCurrent = BarePress(db, image, layout, bareCurrent);
        const double barePress = MsSince(timer);

        // The row below the current one, in view after the press.
        const int current = int(dmDataBase->L3DownLoadTbl->RecNo());
        const QPoint at = Grid()->visualRect(Grid()->model()->index(current + 1, 2)).center();
        timer.restart();
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, at);
        Grid()->repaint();
        const double click = MsSince(timer);

        timer.restart();
        bareCurrent = BareClick(db, image, layout, bareCurrent + 1);
        const double bareClick = MsSince(timer);

        if (dmDataBase->L3DownLoadTbl->RecNo() != current + 1)
            state.SkipWithError("the click did not select its row");
        if (paints.Count() < paintsBefore + 2)
            state.SkipWithError("the grid was not painted");
        t.press += press;
        t.barePress += barePress;
        t.click += click;
        t.bareClick += bareClick;
        t.pressWorst = std::max(t.pressWorst, press);
        t.clickWorst = std::max(t.clickWorst, click);
        ++t.n;
        state.SetIterationTime((press + click) / 1e3);
    }
    t.Report(state);
    ProgramWindowsDown();
}
BENCHMARK(BM_NavigatorPressAndRowClick)
    ->UseManualTime()
    ->Iterations(40)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("HV_BUILD_DIR"))
        qputenv("HV_BUILD_DIR", HV_BENCH_BUILD_DIR);
    // Made in a child process, so its memory does not count here.
    g_file = DatabaseFixture::CachedDatabaseMadeApart(kDownloads, BenchLargeDatabase::kBatchRows);

    return RunProgramBenchmarks(argc, argv);
}
