// Report engine benchmarks, each beside the plain way of reading the same rows in the same run.
//  (a) 100,000 batch rows on the all-units template: from loading the template until the first
//      page is drawn with "Page 1 of N" (both passes), against iterating the same query's rows
//      through the data set and reading their columns; resident memory after it.
//  (b) paging: drawing a page chosen at random from the prepared 100,000-row report once page 1
//      is shown, and the next page after the one shown.
//  (c) PDF export of a 500-row report (about 30 pages), against iterating those 500 rows.
// Run: build/bench/bench_report
// Preview on the built-in definition under a desktop: build/bench/bench_report --show-preview 300 [out.pdf]
#include "reports/engine/DataSetReportSource.h"
#include "reports/engine/ReportOutput.h"
#include "reports/engine/frxReport.h"
#include "store/dataaccess/DataSet.h"
#include "support/DatabaseFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

const char *kAllUnits =
    "SELECT EventTable.DownLoad, EventTable.Product,  EventTable.TruckID, EventTable.DateTime,  EventTable.NoOfBuckets, "
    "EventTable.EndDateTime, EventTable.TotalWeight,  EventTable.StartWeight,  DownLoadReqTable.DownLoad, "
    "DownLoadReqTable.DovraID, EquipmentTable.Description FROM EquipmentTable INNER JOIN (EventTable INNER JOIN "
    "DownloadReqTable ON EventTable.DownLoad = DownloadReqTable.DownLoad) ON EquipmentTable.SerialNumber = "
    "DownloadReqTable.DovraID ORDER BY DownloadReqTable.DovraID, DownLoadReqTable.DownLoad, EquipmentTable.Description, "
    "EventTable.DateTime;";

QString g_big;
QString g_small;
QString g_templates;

// The fixture's units are 1000 to 1049; each gets a register row.
void RegisterUnits(const QString &file)
{
    DatabaseFixture::Exec(file, QStringLiteral(
        "INSERT INTO EquipmentTable (SerialNumber, Description) SELECT DISTINCT DovraID, 'Loader ' || DovraID "
        "FROM DownloadReqTable WHERE DovraID NOT IN (SELECT SerialNumber FROM EquipmentTable)"));
}

struct Db {
    Connection connection;
    Query query{&connection};
    explicit Db(const QString &file, const QString &sql = QString::fromLatin1(kAllUnits))
    {
        connection.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file + u';');
        connection.Open();
        query.SQL().Add(sql);
        query.Open();
    }
};

double ResidentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The plain way: every row through the data set, its columns read.
double IterateMs(Query &q)
{
    QElapsedTimer t;
    t.start();
    qint64 sink = 0;
    for (q.First(); !q.Eof(); q.Next())
        for (int i = 0; i < q.FieldCount(); ++i)
            sink += q.Fields(i)->Value().isNull() ? 0 : 1;
    benchmark::DoNotOptimize(sink);
    return t.nsecsElapsed() / 1e6;
}

void DrawFirstPage(Report::Engine &engine, int page)
{
    QImage image(794, 1123, QImage::Format_RGB32);   // A4 at 96 dpi
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(96 / 25.4, 96 / 25.4);
    engine.DrawPage(p, page);
}

// Loads the shipped event report and lays it out over source.
void PrepareEventReport(TfrxReport &rep, DataSetReportSource &source)
{
    rep.LoadFromFile(g_templates + QStringLiteral("/HalverinUSB Event All_Report.fr3"));
    rep.AddDataSet(&source);
    rep.PrepareReport();
}

// Times one report from a fresh data set to what finish does with the laid-out engine, beside
// iterating the same rows through the data set.
void TimeReport(benchmark::State &state, const QString &file, const std::function<void(Report::Engine &)> &finish,
                bool countMemory)
{
    double plain = 0, report = 0;
    int pages = 0;
    for (auto _ : state) {
        Db db(file);
        plain += IterateMs(db.query);
        QElapsedTimer t;
        t.start();
        TfrxReport rep;
        DataSetReportSource source(QStringLiteral("EventQueryDataSet"), &db.query);
        PrepareEventReport(rep, source);
        finish(rep.Engine());
        const double ms = t.nsecsElapsed() / 1e6;
        report += ms;
        pages = rep.Engine().PageCount();
        state.SetIterationTime(ms / 1e3);
        if (countMemory)
            state.counters["rss_mb"] = ResidentMb();
    }
    state.counters["pages"] = pages;
    state.counters["plain_iterate_ms"] = plain / double(state.iterations());
    state.counters["ratio_vs_iterate"] = report / plain;
}

void BM_FirstPageOf100k(benchmark::State &state)
{
    TimeReport(state, g_big, [](Report::Engine &engine) { DrawFirstPage(engine, 0); }, true);
}
BENCHMARK(BM_FirstPageOf100k)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_RandomPageOf100k(benchmark::State &state)
{
    Db db(g_big);
    TfrxReport rep;
    DataSetReportSource source(QStringLiteral("EventQueryDataSet"), &db.query);
    PrepareEventReport(rep, source);
    DrawFirstPage(rep.Engine(), 0);   // the preview opens on page 1 (the rows' ordered copy is made then)
    QRandomGenerator random(12);
    double worst = 0;
    for (auto _ : state) {
        const int page = int(random.bounded(rep.Engine().PageCount()));
        QElapsedTimer t;
        t.start();
        DrawFirstPage(rep.Engine(), page);
        const double ms = t.nsecsElapsed() / 1e6;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["worst_ms"] = worst;
    state.counters["pages"] = rep.Engine().PageCount();
}
BENCHMARK(BM_RandomPageOf100k)->UseManualTime()->Iterations(8)->Repetitions(5)->Unit(benchmark::kMillisecond);

// The next page, as the operator pages forwards through the preview.
void BM_NextPageOf100k(benchmark::State &state)
{
    Db db(g_big);
    TfrxReport rep;
    DataSetReportSource source(QStringLiteral("EventQueryDataSet"), &db.query);
    PrepareEventReport(rep, source);
    int page = rep.Engine().PageCount() / 2;
    DrawFirstPage(rep.Engine(), page);
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        DrawFirstPage(rep.Engine(), ++page);
        const double ms = t.nsecsElapsed() / 1e6;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_NextPageOf100k)->UseManualTime()->Iterations(40)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_PdfExport500(benchmark::State &state)
{
    QTemporaryDir dir;
    TimeReport(state, g_small,
               [&](Report::Engine &engine) { Report::ExportPdf(engine, dir.filePath(QStringLiteral("r.pdf"))); }, false);
}
BENCHMARK(BM_PdfExport500)->UseManualTime()->Iterations(3)->Repetitions(5)->Unit(benchmark::kMillisecond);

// The built-in definition on one download of rows rows, some with a negative target, in the
// preview; with a PDF path the same report is exported there first.
int ShowPreview(int rows, const QString &pdf)
{
    QTemporaryDir dir;
    const QString file = DatabaseFixture::MakeDatabase(dir.filePath(QStringLiteral("preview.mdb")));
    DatabaseFixture::Fill(file, 1, rows);
    RegisterUnits(file);
    DatabaseFixture::Exec(file, QStringLiteral("UPDATE EventTable SET StartWeight = -1 WHERE rowid % 5 = 0"));
    DatabaseFixture::Exec(file, QStringLiteral("UPDATE EventTable SET TotalWeight = 10 + (rowid % 37) * 0.37, "
                                               "Product = 'SAND ' || (rowid % 4), TruckID = 'TRK' || (rowid % 9)"));
    Db events(file, QStringLiteral(
        "SELECT EventTable.DownLoad, EventTable.Product,  EventTable.TruckID, EventTable.DateTime,  EventTable.NoOfBuckets, "
        "EventTable.EndDateTime, EventTable.TotalWeight,  EventTable.StartWeight,  DownLoadReqTable.DownLoad, "
        "DownLoadReqTable.DovraID FROM DownLoadReqTable INNER JOIN EventTable ON DownLoadReqTable.DownLoad = "
        "EventTable.DownLoad where  EventTable.DownLoad =  1 ORDER BY DownLoadReqTable.DownLoad, EventTable.DateTime"));
    Db download(file, QStringLiteral("select * from DownLoadReqTable where  DownLoad =  1"));
    Db unit(file, QStringLiteral("select * from EquipmentTable where  SerialNumber =  \"1000\""));
    DataSetReportSource a(QStringLiteral("EventQueryDataSet"), &events.query);
    DataSetReportSource b(QStringLiteral("DownLoadEventQueryDataSet"), &download.query);
    DataSetReportSource c(QStringLiteral("EquipmentQueryDataSet"), &unit.query);
    TfrxReport report;   // the built-in definition
    report.SetLogSink([](const QString &line) { qWarning("%s", qPrintable(line)); });
    report.AddDataSet(&a);
    report.AddDataSet(&b);
    report.AddDataSet(&c);
    if (!pdf.isEmpty()) {
        report.PrepareReport();
        Report::ExportPdf(report.Engine(), pdf);
    }
    report.ShowReport();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("HV_BUILD_DIR"))
        qputenv("HV_BUILD_DIR", HV_BENCH_BUILD_DIR);
    g_templates = QStringLiteral(HV_BENCH_BUILD_DIR) + QStringLiteral("/bin");
    if (argc >= 3 && QByteArray(argv[1]) == "--show-preview") {
        QApplication app(argc, argv);
        return ShowPreview(QByteArray(argv[2]).toInt(), argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    // Made in a child process, so their memory does not count here.
    g_big = DatabaseFixture::CachedDatabaseMadeApart(200, 100000);
    g_small = DatabaseFixture::CachedDatabaseMadeApart(10, 500);
    RegisterUnits(g_big);
    RegisterUnits(g_small);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
