// Report engine benchmarks, each beside the bare way of doing the same work in the same run.
//  (a) The all-units "No Date (All)" report at a database size (100k, 1M, 3M batch rows): from the
//      statement until page 1 is drawn, as the preview shows it, against SQLite's C API running the
//      same statement on the same file with the same pragmas and reading every column of every row
//      (timer from before the statement on both sides). The counter count_ms is the program until
//      every page is counted as well.
//  (b) paging: drawing a page chosen at random from the prepared 100,000-row report once page 1
//      is shown, and the next page after the one shown.
//  (c) PDF export of 10,000 rows (about 590 pages), against Qt's PDF writer drawing the same texts
//      and lines at the same places plainly; the counters give both files' sizes.
// Run: build/bench/bench_report --benchmark_filter='AllUnitsFirstPage/1000000|PdfExport'
// Preview on the built-in definition under a desktop: build/bench/bench_report --show-preview 300 [out.pdf]
#include "engine/PageTexts.h"
#include "reports/DataSetReportSource.h"
#include "reports/engine/ReportOutput.h"
#include "reports/frxReport.h"
#include "store/DB_Func.h"
#include "store/dataaccess/Query.h"
#include "support/DatabaseFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <sqlite3.h>

using DataAccess::Connection;
using DataAccess::Query;

namespace {

const char *kAllUnits =
    "SELECT EventTable.DownLoad, EventTable.Product,  EventTable.TruckID, EventTable.DateTime,  EventTable.NoOfBuckets, "
    "EventTable.EndDateTime, EventTable.TotalWeight,  EventTable.StartWeight,  DownLoadReqTable.DownLoad, "
    "DownLoadReqTable.DovraID, EquipmentTable.Description FROM EquipmentTable INNER JOIN (EventTable INNER JOIN "
    "DownloadReqTable ON EventTable.DownLoad = DownloadReqTable.DownLoad) ON EquipmentTable.SerialNumber = "
    "DownloadReqTable.DovraID ORDER BY DownloadReqTable.DovraID, DownLoadReqTable.DownLoad, EquipmentTable.Description, "
    "EventTable.DateTime;";

QString g_big;
QString g_templates;

// The fixture's units get a register row each.
void RegisterUnits(const QString &file)
{
    DatabaseFixture::Exec(file, QStringLiteral(
        "INSERT INTO EquipmentTable (SerialNumber, Description) SELECT DISTINCT DovraID, 'Loader ' || DovraID "
        "FROM DownloadReqTable WHERE DovraID NOT IN (SELECT SerialNumber FROM EquipmentTable)"));
}

// The indexes the program's open adds to a database made before them.
void AddProgramIndexes(const QString &file)
{
    DatabaseFixture::Exec(file, EventTableIndexSQL);
    for (const QString &index : PrintOrderIndexSQL)
        DatabaseFixture::Exec(file, index);
}

// A database of rows batch rows, 20 to a download as in the large fixture, with its units
// registered and the program's indexes; made once per size and kept in the build folder.
QString Fixture(qint64 rows)
{
    static QHash<qint64, QString> made;
    if (!made.contains(rows)) {
        const QString file = DatabaseFixture::CachedDatabaseMadeApart(int(qMax<qint64>(1, rows / 20)), rows);
        RegisterUnits(file);
        AddProgramIndexes(file);
        made.insert(rows, file);
    }
    return made.value(rows);
}

QString ConnectionString(const QString &file)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file + u';';
}

struct Db {
    Connection connection;
    Query query{&connection};
    explicit Db(const QString &file, const QString &sql = QString::fromLatin1(kAllUnits))
    {
        connection.SetConnectionString(ConnectionString(file));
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

// The bare way: SQLite's C API on the same file with the connection's pragmas runs the statement
// and reads every column of every row; timed from before the statement.
double BareReadMs(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA mmap_size=268435456; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr,
                 nullptr, nullptr);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, kAllUnits, -1, &st, nullptr);
    qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: sink += sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: sink += qint64(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT: sink += sqlite3_column_bytes(st, i) + (sqlite3_column_text(st, i) ? 1 : 0); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    benchmark::DoNotOptimize(sink);
    return ms;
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

// The all-units report as the print operation shows it: the statement runs, page 1 is laid out
// and drawn; then the count goes on to the last page.
void BM_AllUnitsFirstPage(benchmark::State &state)
{
    const QString file = Fixture(state.range(0));
    double bare = 0, firstPage = 0, count = 0;
    int pages = 0;
    for (auto _ : state) {
        bare += BareReadMs(file);
        Connection connection;
        connection.SetConnectionString(ConnectionString(file));
        connection.Open();
        QElapsedTimer t;
        t.start();
        Query query(&connection);
        query.SQL().Add(QString::fromLatin1(kAllUnits));
        query.Open();
        TfrxReport rep;
        DataSetReportSource source(QStringLiteral("EventQueryDataSet"), &query);
        rep.LoadFromFile(g_templates + QStringLiteral("/HalverinUSB Event All_Report.fr3"));
        rep.AddDataSet(&source);
        Report::Engine &engine = rep.Engine();
        engine.BeginPrepare();
        engine.LayOutMore(QDeadlineTimer(QDeadlineTimer::Forever), [](qint64, qint64, int) { return false; });
        DrawFirstPage(engine, 0);
        const double ms = t.nsecsElapsed() / 1e6;
        firstPage += ms;
        engine.LayOutMore(QDeadlineTimer(QDeadlineTimer::Forever));
        count += t.nsecsElapsed() / 1e6;
        pages = engine.PageCount();
        state.SetIterationTime(ms / 1e3);
        engine.ReleaseData();
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["bare_read_ms"] = bare / n;
    state.counters["count_ms"] = count / n;
    state.counters["ratio_vs_bare"] = firstPage / bare;
    state.counters["count_ratio_vs_bare"] = count / bare;
}
BENCHMARK(BM_AllUnitsFirstPage)->Arg(100000)->Arg(1000000)->Arg(3000000)->UseManualTime()->Iterations(1)
    ->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_RandomPageOf100k(benchmark::State &state)
{
    Db db(g_big);
    TfrxReport rep;
    DataSetReportSource source(QStringLiteral("EventQueryDataSet"), &db.query);
    PrepareEventReport(rep, source);
    DrawFirstPage(rep.Engine(), 0);   // the preview opens on page 1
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
    state.counters["rss_mb"] = ResidentMb();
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

// What a page draws, kept as plain text items and lines in millimetres.
struct PlainText {
    QTransform transform;   // from the text's own units to millimetres
    QPointF pos;
    QFont font;
    QColor color;
    QString text;
};
struct PlainLine {
    QLineF line;            // millimetres
    QPen pen;
};
struct PlainPage {
    QVector<PlainText> texts;
    QVector<PlainLine> lines;
};

class PageRecorder : public QPaintEngine {
public:
    PageRecorder() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        page.texts.push_back({painter()->transform(), p, item.font(), painter()->pen().color(), item.text()});
    }
    void drawPath(const QPainterPath &) override {}
    void drawLines(const QLineF *lines, int count) override
    {
        QPen pen = painter()->pen();
        for (int i = 0; i < count; ++i)
            page.lines.push_back({painter()->transform().map(lines[i]), pen});
    }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    Type type() const override { return User; }
    PlainPage page;
};

class PageRecordDevice : public RecordingDevice {
public:
    QPaintEngine *paintEngine() const override { return &m_recorder; }
    mutable PageRecorder m_recorder;
};

// Qt's PDF writer drawing the recorded pages plainly, at the export's resolution and paper.
double PlainPdfMs(const QVector<PlainPage> &pages, const QString &path, qint64 *bytes)
{
    QElapsedTimer t;
    t.start();
    {
        QPdfWriter pdf(path);
        pdf.setResolution(600);
        pdf.setPageSize(QPageSize(QSizeF(210, 297), QPageSize::Millimeter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter p(&pdf);
        const double dotsPerMm = pdf.logicalDpiX() / 25.4;
        const QTransform base = QTransform::fromScale(dotsPerMm, dotsPerMm);
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0)
                pdf.newPage();
            p.setTransform(base);
            for (const PlainLine &l : pages[i].lines) {
                p.setPen(l.pen);
                p.drawLine(l.line);
            }
            for (const PlainText &text : pages[i].texts) {
                p.setTransform(text.transform * base);
                p.setFont(text.font);
                p.setPen(text.color);
                p.drawText(text.pos, text.text);
            }
        }
    }
    const double ms = t.nsecsElapsed() / 1e6;
    *bytes = QFileInfo(path).size();
    return ms;
}

void BM_PdfExport(benchmark::State &state)
{
    const QString file = DatabaseFixture::CachedDatabaseMadeApart(10, state.range(0));
    RegisterUnits(file);
    AddProgramIndexes(file);
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("report.pdf"));
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    Db db(file);
    TfrxReport rep;
    DataSetReportSource source(QStringLiteral("EventQueryDataSet"), &db.query);
    PrepareEventReport(rep, source);
    QVector<PlainPage> pages;
    for (int page = 0; page < rep.Engine().PageCount(); ++page) {
        PageRecordDevice device;
        {
            QPainter p(&device);
            rep.Engine().DrawPage(p, page);
        }
        pages << device.m_recorder.page;
    }
    double bare = 0, report = 0;
    qint64 bareBytes = 0;
    for (auto _ : state) {
        bare += PlainPdfMs(pages, plain, &bareBytes);
        QElapsedTimer t;
        t.start();
        Report::ExportPdf(rep.Engine(), ours);
        const double ms = t.nsecsElapsed() / 1e6;
        report += ms;
        state.SetIterationTime(ms / 1e3);
    }
    const qint64 bytes = QFileInfo(ours).size();
    state.counters["pages"] = rep.Engine().PageCount();
    state.counters["bare_pdf_ms"] = bare / double(state.iterations());
    state.counters["ratio_vs_bare"] = report / bare;
    state.counters["pdf_kb"] = bytes / 1024.0;
    state.counters["bare_pdf_kb"] = bareBytes / 1024.0;
    state.counters["size_ratio"] = double(bytes) / double(bareBytes);
}
BENCHMARK(BM_PdfExport)->Arg(10000)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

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
    RegisterUnits(g_big);
    AddProgramIndexes(g_big);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
