// The all-units report in the program's window, offscreen, on 50,000 downloads and 1,000,000 batch
// rows with every unit registered: the windows started as the program entry starts them, the
// report dialog opened by the main window's "Print" with "..all Equipment Data" and "No Date
// (All)"; timed from the dialog's "Print" until the preview has painted page 1 (the unit check
// over every download, the batch statement, page 1 laid out, the preview made, shown and painted).
// The bare side does the same work with the bare tools, in the same repetition (program, bare,
// bare, program; each side's mean): the unit check's statements and the batch statement through
// SQLite's C API on the same file with the program's pragmas (every row of the check; of the
// batch statement the rows page 1 shows and the next, every column), then a plain dialog of the
// preview's size, run modally as the preview is, whose page widget has Qt's painter draw the same
// page (recorded from the program's page 1 once, before the timing) at the preview's scale, until
// that paint has been done.
// Run: build/bench/bench_printwindow --benchmark_report_aggregates_only=true
#include "BenchAlternate.h"
#include "BenchBareSqlite.h"
#include "BenchLargeDatabase.h"
#include "BenchProgramRun.h"
#include "engine/PageTexts.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "platform/Dialogs.h"
#include "reports/ReportSelHV_DB.h"
#include "reports/frxReport.h"
#include "store/L3Registry.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

QString g_file;

// Page 1 as the preview showed it: its drawing in millimetres, the scale and the places.
struct ShownPage {
    QPicture picture;
    double scale = 1;
    QSize dialogSize;
    QRect pageGeometry;   // in the dialog
    int rows = 0;         // batch rows drawn on it
};

// Waits, from before the first paint of a widget of this name, for the paint to be done; then
// notes the time and closes the widget's dialog.
class FirstPaint : public QObject {
public:
    FirstPaint(QString name, const QElapsedTimer &timer) : m_name(std::move(name)), m_timer(timer)
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    double Ms() const { return m_ms; }
    // Runs with the painted widget before its dialog closes.
    std::function<void(QWidget *)> whilePainted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_ms < 0 && !m_seen && event->type() == QEvent::Paint && watched->objectName() == m_name) {
            m_seen = true;
            auto *page = static_cast<QWidget *>(watched);
            // Queued: the paint and its flush into the window end first.
            QTimer::singleShot(0, page, [this, page] {
                m_ms = m_timer.nsecsElapsed() / 1e6;
                if (whilePainted)
                    whilePainted(page);
                if (auto *dialog = qobject_cast<QDialog *>(page->window()))
                    dialog->reject();
            });
        }
        return false;
    }

private:
    QString m_name;
    const QElapsedTimer &m_timer;
    double m_ms = -1;
    bool m_seen = false;
};

// Inside the report dialog, which the main window's "Print" runs modally: the choices, then
// "Print" timed until the preview has painted page 1.
double PrintToFirstPage(const std::function<void(QWidget *)> &whilePainted = {})
{
    QElapsedTimer timer;
    FirstPaint paint(QStringLiteral("PreviewPage"), timer);
    paint.whilePainted = whilePainted;
    QTimer::singleShot(0, ReportSelectHV, [&] {
        ReportSelectHV->SetReportGroupingRGItemIndex(1);
        auto *noDates = ReportSelectHV->findChild<QAbstractButton *>(QStringLiteral("NoDateRangeCB"));
        if (!noDates->isChecked())
            noDates->click();
        timer.start();
        ReportSelectHV->findChild<QAbstractButton *>(QStringLiteral("PrintGB"))->click();
        ReportSelectHV->reject();
    });
    MainFrm->findChild<QAbstractButton *>(QStringLiteral("PrintBtn"))->click();
    return paint.Ms();
}

// Notes what the preview shows of page 1, for the bare side to draw the same.
ShownPage RecordShownPage()
{
    ShownPage shown;
    PrintToFirstPage([&shown](QWidget *page) {
        Report::Engine &engine = MainFrm->frxReport1->Engine();
        shown.scale = page->width() / engine.PaperSize(0).width();
        shown.dialogSize = page->window()->size();
        shown.pageGeometry = QRect(page->mapTo(page->window(), QPoint(0, 0)), page->size());
        QPainter p(&shown.picture);
        engine.DrawPage(p, 0);
        p.end();
        const QStringList texts = Texts(DrawPage(engine, 0));
        shown.rows = int(texts.count(QStringLiteral("Strt:")));
    });
    return shown;
}

// The plain dialog's page: white, then the recorded page at the preview's scale.
class BarePage : public QWidget {
public:
    BarePage(const ShownPage &shown, QWidget *parent) : QWidget(parent), m_shown(shown)
    {
        setObjectName(QStringLiteral("BarePage"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(shown.pageGeometry);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.scale(m_shown.scale, m_shown.scale);
        p.drawPicture(0, 0, m_shown.picture);
    }

private:
    const ShownPage &m_shown;
};

// The same work bare: the statements through SQLite's C API, then the page shown and painted.
// The statements bare: the unit check, then the batch rows page 1 shows and the next. False when
// a unit was missing or page 1's rows were not there.
bool BareStatements(const BareDb &bare, const QByteArray &batchSql, int pageRows)
{
    const BareUnitCheck check(bare);
    sqlite3_stmt *batches = bare.Prepare(batchSql.constData());
    int rows = 0;
    qint64 sink = 0;
    while (rows <= pageRows && sqlite3_step(batches) == SQLITE_ROW) {
        for (int i = 0, n = sqlite3_column_count(batches); i < n; ++i)
            sink += sqlite3_column_bytes(batches, i) + (sqlite3_column_text(batches, i) ? 1 : 0);
        ++rows;
    }
    sqlite3_finalize(batches);
    benchmark::DoNotOptimize(sink);
    return check.unregistered.empty() && rows == pageRows + 1;
}

// The same work bare, on a connection open before, as the program's is: the statements, then the
// page shown and painted. Returns the time until painted.
double BareToFirstPage(const BareDb &bare, const ShownPage &shown, const QByteArray &batchSql, bool *same)
{
    QElapsedTimer timer;
    timer.start();
    *same = BareStatements(bare, batchSql, shown.rows);
    FirstPaint paint(QStringLiteral("BarePage"), timer);
    QDialog dialog;
    dialog.resize(shown.dialogSize);
    BarePage page(shown, &dialog);
    dialog.exec();
    return paint.Ms();
}

// What a side leaves to the event loop after its page is shown (the closed preview's deletion, the
// page count it had going) is done before the other side's timer starts.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void BM_AllUnitsPrintToFirstPage(benchmark::State &state)
{
    ScriptedResponder dialogs;
    Info->SetVariable(ivDATABASEPATH, QFileInfo(g_file).absolutePath());
    Info->SetVariable(ivDATABASENAME, QFileInfo(g_file).fileName());
    CreateForms();
    ShowMainForm();
    // The templates are beside the program, not beside the benchmark.
    MainFrm->AppPath = QStringLiteral(HV_BENCH_BUILD_DIR) + QStringLiteral("/bin/");
    const ShownPage shown = RecordShownPage();
    const ReportQueries::Choice all{true, QDateTime(), QDateTime(), QString()};
    const QByteArray batchSql = ReportQueries::AllUnitsBatches(all).Sql.toUtf8();
    const BareDb bare(g_file);
    bool same = true;
    const auto program = [] {
        const double ms = PrintToFirstPage();
        Settle();
        return ms;
    };
    const auto bareWay = [&] {
        bool sameWork = false;
        const double ms = BareToFirstPage(bare, shown, batchSql, &sameWork);
        same = same && sameWork;
        Settle();
        return ms;
    };
    for (auto _ : state) {
        const SideTimes t = Alternate(program, bareWay);
        if (t.program < 0 || t.bare < 0 || !same || !dialogs.Records().isEmpty())
            state.SkipWithError("a side did not show page 1, or a unit was missing");
        state.SetIterationTime(t.program / 1e3);
        state.counters["program_ms"] = t.program;
        state.counters["bare_ms"] = t.bare;
        state.counters["ratio_vs_bare"] = t.program / t.bare;
        state.counters["page1_rows"] = shown.rows;
    }
    DestroyForms();
}
BENCHMARK(BM_AllUnitsPrintToFirstPage)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("HV_BUILD_DIR"))
        qputenv("HV_BUILD_DIR", HV_BENCH_BUILD_DIR);
    g_file = BenchLargeDatabase::ReportFile();
    return RunProgramBenchmarks(argc, argv);
}
