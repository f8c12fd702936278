// The program's report component (its built-in definition, templates loaded from files, the
// shipped templates) and the adapter that shows it the data module's data sets on a real database:
// the report statement runs once, its copy of the rows goes when the report is done.
#include "reports/DataSetReportSource.h"
#include "reports/engine/ReportPreview.h"
#include "reports/frxReport.h"
#include "store/dataaccess/Query.h"
#include "support/DatabaseFixture.h"
#include "support/ReportEngineFixture.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <sqlite3.h>

using DataAccess::Connection;
using DataAccess::Query;

namespace {

// Builds batch rows in kBatchFields order: unit "1001", product SAND<i>, truck T<i>, a start time,
// 3 buckets, one fixed end time, total weight 20.25+i and a target. When negativeEvery is nonzero,
// each row whose index is a multiple of it gets target -1.0; 0 turns this off. For example,
// BatchRows(40, 3) makes rows 0, 3, …, 39 negative, which is 14 of 40.
QVector<QVariantList> BatchRows(int count, int negativeEvery = 0)
{
    QVector<QVariantList> rows;
    for (int i = 0; i < count; ++i) {
        // With negativeEvery 3, row 1 gets 10.5+1 = 11.5 and row 3 gets -1.0.
        const double target = negativeEvery && i % negativeEvery == 0 ? -1.0 : 10.5 + i;
        // The start hour is 6 + i % 12, padded to two digits. So i=7 gives "13" and i=12 wraps
        // back to "06".
        rows.push_back({QStringLiteral("1001"), QStringLiteral("SAND%1").arg(i), QStringLiteral("T%1").arg(i),
                        QStringLiteral("2021-03-04 %1:15:00").arg(6 + i % 12, 2, 10, QChar(u'0')), 3, QStringLiteral("2021-03-04 18:20:00"),
                        20.25 + i, target});
    }
    return rows;
}

// The ORDER BY clause of this statement is the text CountReportRuns looks for. If it is reworded,
// the run count in reportStatementRunsOnce stays at zero.
QString AllUnitsStatement()
{
    return QStringLiteral(
        "SELECT EventTable.DownLoad, EventTable.Product,  EventTable.TruckID, EventTable.DateTime,  EventTable.NoOfBuckets, "
        "EventTable.EndDateTime, EventTable.TotalWeight,  EventTable.StartWeight,  DownLoadReqTable.DownLoad, "
        "DownLoadReqTable.DovraID, EquipmentTable.Description FROM EquipmentTable INNER JOIN (EventTable INNER JOIN "
        "DownloadReqTable ON EventTable.DownLoad = DownloadReqTable.DownLoad) ON EquipmentTable.SerialNumber = "
        "DownloadReqTable.DovraID ORDER BY DownloadReqTable.DovraID, DownLoadReqTable.DownLoad, EquipmentTable.Description, "
        "EventTable.DateTime;");
}

// Counts the runs of statements that sort the all-units rows (the report's own, or one wrapping it).
int CountReportRuns(unsigned, void *runs, void *, void *sql)
{
    // With SQLITE_TRACE_STMT the last argument is the statement's text. A substring match also
    // counts any statement that embeds this one.
    if (QByteArray(static_cast<const char *>(sql)).contains("ORDER BY DownloadReqTable.DovraID"))
        ++*static_cast<int *>(runs);
    // SQLite expects trace callbacks to return zero.
    return 0;
}

// Field names in the order BatchRows fills each row. The first field carries "1001", the serial
// that the unit data set in builtInPageDrawsTheReport matches.
const QStringList kBatchFields{QStringLiteral("DovraID"), QStringLiteral("Product"), QStringLiteral("TruckID"),
                               QStringLiteral("DateTime"), QStringLiteral("NoOfBuckets"), QStringLiteral("EndDateTime"),
                               QStringLiteral("TotalWeight"), QStringLiteral("StartWeight")};

// A database of three registered units, "1000" to "1002", sharing rows batch rows.
QString ThreeUnitsFile(const QString &path, int rows)
{
    const QString file = DatabaseFixture::MakeDatabase(path);
    // With zero rows nothing is filled, so the 0-row case of reportStatementRunsOnce gets empty
    // event tables.
    if (rows > 0)
        DatabaseFixture::Fill(file, 3, rows);
    // The units are registered after the fill. The all-units statement's inner join keeps only
    // events whose unit has an EquipmentTable row.
    DatabaseFixture::Exec(file, QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) VALUES "
                                               "('1000', 'Loader A'), ('1001', 'Loader B'), ('1002', 'Loader C')"));
    return file;
}

void OpenOn(Connection &connection, const QString &file)
{
    // Only the Data Source entry names the file. The trailing ';' ends that entry.
    connection.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file + u';');
    connection.Open();
}

// The shipped all-units template in the source tree.
QString AllUnitsTemplateFile()
{
    // The path depends on HV_SOURCE_DIR being set for the test run.
    return qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/resources/reports/HalverinUSB Event All_Report.fr3");
}

// The first column of the first row a statement gives on a raw handle (-1 when none).
int ScalarOn(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    // -1 stands for "no row". The statement is finalized either way, so this helper never leaves a
    // read open on the handle. The checkpoint tests rely on that.
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

// The all-units report on the shipped template, its rows read from the connection; torn down in
// the order a print's locals are.
struct AllUnitsPrint {
    // The statement is opened and the template is loaded before the source is registered, the same
    // order as in readsThroughTheDataAccessLayer.
    explicit AllUnitsPrint(Connection *connection) : query(connection)
    {
        query.SQL().Add(AllUnitsStatement());
        query.Open();
        // With true as the second argument, a missing file raises EReportError instead of
        // returning false, as builtInDefinitionAndLoadFromFile checks.
        loaded = report.LoadFromFile(AllUnitsTemplateFile(), true);
        report.AddDataSet(&source);
    }
    // Members are built in declaration order: query, then source (which points at query), then
    // report. They are destroyed in reverse: report first, then source, then query.
    Query query;
    // "EventQueryDataSet" is the name the in-memory row sets in the other tests use as well.
    DataSetReportSource source{QStringLiteral("EventQueryDataSet"), &query};
    TfrxReport report;
    bool loaded = false;
};

} // namespace

// A Qt Test object. m_dir, m_log, Logger and the page-text helpers come from ReportTestState.
class TestReportComponent : public QObject, ReportTestState {
    Q_OBJECT
    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        // Fixtures go into m_dir. A write failure aborts the whole run, because no case can go on
        // without its file.
        QFile f(m_dir + u'/' + name);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(bytes);
        return f.fileName();
    }

private slots:
    void initTestCase() { StartReportTests(); }
    // Runs before each test function and before each data row, so every assertion on m_log sees
    // only that case's messages.
    void init() { m_log.clear(); }

    // Four kinds of bytes that are not a readable template, including an empty file.
    void brokenFilesRaiseNamingTheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not xml") << QByteArray("PK\x03\x04 this is a zip");
        QTest::newRow("cut short") << QByteArray("<TfrxReport><TfrxReportPage Name=\"P\"><TfrxMasterData");
        QTest::newRow("other xml") << QByteArray("<html><body/></html>");
        QTest::newRow("empty") << QByteArray();
    }
    // A missing file with false returns false, as the next test shows. A file that exists but
    // cannot be read raises anyway.
    void brokenFilesRaiseNamingTheFile()
    {
        QFETCH(QByteArray, bytes);
        const QString path = WriteFile(QStringLiteral("broken.fr3"), bytes);
        TfrxReport report;
        try {
            report.LoadFromFile(path, false);
            QFAIL("no error raised");
        } catch (const EReportError &e) {
            QVERIFY2(e.Message().contains(path), qPrintable(e.Message()));
            QCOMPARE(e.ClassName(), QStringLiteral("EReportError"));
        }
        // After a failed load the report keeps no pages at all, not even the built-in page.
        QCOMPARE(report.Engine().GetDefinition().pages.size(), 0);   // the old definition is gone
    }

    // The built-in definition is one 210 × 297 mm page with 5 mm margins, six data sets, no
    // variables and four bands.
    void builtInDefinitionAndLoadFromFile()
    {
        TfrxReport report;
        const Report::Definition &def = report.Engine().GetDefinition();
        QCOMPARE(def.pages.size(), 1);
        QCOMPARE(def.pages[0].paperWidth, 210.0);
        QCOMPARE(def.pages[0].paperHeight, 297.0);
        QCOMPARE(def.pages[0].leftMargin, 5.0);
        QCOMPARE(def.pages[0].bottomMargin, 5.0);
        QCOMPARE(def.variables.size(), 0);
        QCOMPARE(def.dataSets.size(), 6);
        QList<double> heights;
        for (const Report::Band &b : def.pages[0].bands)
            heights << qRound(b.height * 100) / 100.0;
        QCOMPARE(heights, (QList<double>{27, 16, 15, 7}));

        // This variable is set before loading. The load below drops it.
        report.Variables()[QStringLiteral("FromDate")] = 0;
        QCOMPARE(report.Variables().Count(), 1);
        // A template's own variables take the values set after loading; others are added.
        const QString path = WriteFile(QStringLiteral("vars.fr3"),
                                       "<TfrxReport><Variables><item Name=\"PrintDownloadDate\" Value=\"0\"/></Variables></TfrxReport>");
        QVERIFY(report.LoadFromFile(path, false));
        // A count of 1 is the template's own PrintDownloadDate.
        QCOMPARE(report.Variables().Count(), 1);
        // Reading a name that is not there gives an invalid QVariant. It does not add the name:
        // the count is 2 after ToDate alone is added below.
        QCOMPARE(QVariant(report.Variables()[QStringLiteral("FromDate")]), QVariant());
        report.Variables()[QStringLiteral("PrintDownloadDate")] = 1;
        report.Variables()[QStringLiteral("ToDate")] = 45000.5;
        QCOMPARE(report.Variables().Count(), 2);
        // Variable names are looked up regardless of letter case.
        QCOMPARE(QVariant(report.Variables()[QStringLiteral("printdownloaddate")]), QVariant(1));
        // A missing file with false returns false and also clears every variable, leaving a count
        // of 0.
        QVERIFY(!report.LoadFromFile(m_dir + QStringLiteral("/missing.fr3"), false));
        QCOMPARE(report.Variables().Count(), 0);
        QVERIFY_THROWS_EXCEPTION(EReportError, report.LoadFromFile(m_dir + QStringLiteral("/missing.fr3"), true));
    }

    void builtInPageDrawsTheReport()
    {
        TfrxReport report;
        report.SetLogSink(Logger());
        // The built-in page is fed three in-memory data sets: 40 batches with every third target
        // negative, one download time and one unit.
        RowsDataSet batches(QStringLiteral("EventQueryDataSet"), kBatchFields, BatchRows(40, 3));
        RowsDataSet download(QStringLiteral("DownLoadEventQueryDataSet"), {QStringLiteral("DateTime")},
                             {{QStringLiteral("2021-03-04 17:02:00")}});
        RowsDataSet unit(QStringLiteral("EquipmentQueryDataSet"), {QStringLiteral("SerialNumber"), QStringLiteral("Description")},
                         {{QStringLiteral("1001"), QStringLiteral("Loader North")}});
        report.AddDataSet(&batches);
        report.AddDataSet(&download);
        report.AddDataSet(&unit);
        QVERIFY(report.PrepareReport());
        Report::Engine &engine = report.Engine();
        // 297 - 10 margins - 7 footer = 280 mm: 27 title + 16 group + 15 per batch.
        QCOMPARE(engine.PageCount(), 3);
        // Page 1 fits 27 + 16 + 15n ≤ 280, so n is 15. Page 2 has no title and fits 16 + 15n ≤
        // 280, so n is 17. The remaining 40 − 32 = 8 batches go to page 3.
        QVector<QLineF> lines;
        QVector<QRectF> images;
        // Collects page 1's texts, line segments and image rectangles.
        const QVector<DrawnText> page1 = DrawPage(engine, 0, &lines, &images);
        const QStringList texts = Texts(page1);
        QVERIFY(texts.contains(QStringLiteral("Halverin Loader Log Report")));
        // The single download row's 17:02 appears here in 12-hour form.
        QVERIFY(texts.contains(QStringLiteral("04 Mar 2021 05:02:pm")));
        QCOMPARE(texts.count(QStringLiteral("Loader Number :")), 1);
        QVERIFY(texts.contains(QStringLiteral("Loader North")));
        QVERIFY(texts.contains(QStringLiteral("Date   /   Time")));
        // One "Strt:" per batch; page 1 holds 15 of them.
        QCOMPARE(texts.count(QStringLiteral("Strt:")), 15);
        // One footer on the page, in one piece: the date as the locale writes it, then the page.
        QCOMPARE(texts.filter(QStringLiteral("Page 1 of 3")),
                 QStringList{QStringLiteral("Printed on: ") + QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat)
                             + QStringLiteral(" at 09:30:00") + QString(27, u' ') + QStringLiteral("Page 1 of 3")});
        // Rows 0, 3, 6, ... have a negative target: their target, product and truck are hidden.
        QCOMPARE(texts.count(QStringLiteral("Target")), 10);
        // Rows 0, 3, 6, 9 and 12 are the five negative rows on page 1, so 15 − 5 = 10 product
        // labels are drawn. Totals are never hidden, so there are 15 of them.
        QCOMPARE(texts.count(QStringLiteral("Product")), 10);
        QCOMPARE(texts.count(QStringLiteral("Truck")), 10);
        QCOMPARE(texts.count(QStringLiteral("Total")), 15);
        QVERIFY(!texts.contains(QStringLiteral("SAND0")) && !texts.contains(QStringLiteral("T0")));
        QVERIFY(texts.contains(QStringLiteral("SAND1")) && texts.contains(QStringLiteral("T1")));
        QVERIFY(!texts.contains(QStringLiteral("-1.00t")));
        // 20.25t is row 0's total. It is still drawn although that row's target is hidden.
        QVERIFY(texts.contains(QStringLiteral("20.25t")));
        // 11.50t is row 1's target, 10.5 + 1.
        QVERIFY(texts.contains(QStringLiteral("11.50t")));
        // Places: the title is centred on the page; "Strt:" starts at the left margin; the
        // first batch follows the title (27 mm) and the group header (16 mm).
        const DrawnText *title = Find(page1, QStringLiteral("Halverin Loader Log Report"));
        // The test accepts a start anywhere from 60 to 105 mm on the 210 mm page as centred text.
        QVERIFY(title->pos.x() > 60 && title->pos.x() < 105);
        QCOMPARE(title->color, QColor(Qt::white));
        const DrawnText *strt = Find(page1, QStringLiteral("Strt:"));
        // The left margin is 5 mm; "Strt:" must start within 0.5 mm of 5.5.
        QVERIFY(qAbs(strt->pos.x() - 5.5) < 0.5);
        // The first batch band starts at 5 + 27 + 16 = 48 mm. The text must fall within its first
        // 7 mm.
        QVERIFY(strt->pos.y() > 5 + 27 + 16 && strt->pos.y() < 5 + 27 + 16 + 7);
        QCOMPARE(strt->color, QColor(128, 0, 0));
        const DrawnText *footer = nullptr;
        for (const DrawnText &d : page1)
            if (d.text.endsWith(QLatin1String("Page 1 of 3")))
                footer = &d;
        QVERIFY(footer);
        QVERIFY(footer->text.startsWith(QLatin1String("Printed on: ")));
        QVERIFY(footer->text.contains(QStringLiteral(" at 09:30:00") + QString(27, u' ') + QStringLiteral("Page 1 of 3")));
        // The footer band starts at 297 − 5 − 7 = 285 mm.
        QVERIFY(footer->pos.y() > 285 && footer->pos.y() < 292);
        QCOMPARE(images.size(), 1);   // the logo, at the right end of the title band
        // The right margin sits at 210 − 5 = 205 mm. The 0.01 allows for rounding.
        QVERIFY(images[0].right() <= 205.01 && images[0].left() > 150);
        // The group header is printed again on the next page.
        const QStringList texts2 = PageTexts(engine, 1);
        // Page 2 repeats the group header but not the title.
        QCOMPARE(texts2.count(QStringLiteral("Loader Number :")), 1);
        QVERIFY(!texts2.contains(QStringLiteral("Halverin Loader Log Report")));
        QVERIFY(texts2.filter(QStringLiteral("Page 2 of 3")).size() == 1);
        // Nothing at all may be logged while the report is prepared and drawn.
        QCOMPARE(m_log, QStringList());
    }

    void shippedTemplatesRead()
    {
        const QString dir = qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/resources/reports/");
        // Both shipped templates must load, with errors raised, and prepare against the same data.
        for (const char *name : {"HalverinUSB Event Dwnl_Report.fr3", "HalverinUSB Event All_Report.fr3"}) {
            TfrxReport report;
            report.SetLogSink(Logger());
            QVERIFY(report.LoadFromFile(dir + QLatin1String(name), true));
            // Description is added to the batch fields; the all-units statement also supplies it.
            RowsDataSet batches(QStringLiteral("EventQueryDataSet"), kBatchFields + QStringList{QStringLiteral("Description")},
                                BatchRows(30));
            RowsDataSet download(QStringLiteral("DownLoadEventQueryDataSet"),
                                 {QStringLiteral("DownLoad"), QStringLiteral("DovraID"), QStringLiteral("DateTime")},
                                 {{7, QStringLiteral("KX-7"), QStringLiteral("2021-03-04 17:02:00")}});
            // The unit data set has no rows.
            RowsDataSet unit(QStringLiteral("EquipmentQueryDataSet"), {QStringLiteral("SerialNumber"), QStringLiteral("Description")}, {});
            report.AddDataSet(&batches);
            report.AddDataSet(&download);
            report.AddDataSet(&unit);
            // With both dates at 0, page 1 is expected to read "All dates".
            report.Variables()[QStringLiteral("FromDate")] = 0;
            report.Variables()[QStringLiteral("ToDate")] = 0;
            report.Variables()[QStringLiteral("PrintDownloadDate")] = 1;
            QVERIFY(report.PrepareReport());
            // 30 batches must take at least two pages.
            QVERIFY(report.Engine().PageCount() >= 2);
            const QStringList texts = PageTexts(report.Engine(), 0);
            QVERIFY(texts.contains(QStringLiteral("All dates")));
            QVERIFY(texts.filter(QStringLiteral("Page 1 of ")).size() == 1);
            // The message lists the log so a failure shows what was reported.
            QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join(u'\n')));
        }
        // The installed copies sit next to the program.
        const QString bin = qEnvironmentVariable("HV_BUILD_DIR") + QStringLiteral("/bin/");
        // The installed copies are looked up under HV_BUILD_DIR/bin.
        QVERIFY(QFile::exists(bin + QStringLiteral("HalverinUSB Event Dwnl_Report.fr3")));
        QVERIFY(QFile::exists(bin + QStringLiteral("HalverinUSB Event All_Report.fr3")));
    }

    void readsThroughTheDataAccessLayer()
    {
        // 45 event rows spread over the three registered units.
        const QString file = ThreeUnitsFile(m_dir + QStringLiteral("/report.mdb"), 45);
        Connection connection;
        OpenOn(connection, file);
        Query query(&connection);
        query.SQL().Add(QStringLiteral(
            "SELECT EventTable.DownLoad, EventTable.Product,  EventTable.TruckID, EventTable.DateTime,  EventTable.NoOfBuckets, "
            "EventTable.EndDateTime, EventTable.TotalWeight,  EventTable.StartWeight,  DownLoadReqTable.DownLoad, "
            "DownLoadReqTable.DovraID, EquipmentTable.Description FROM EquipmentTable INNER JOIN (EventTable INNER JOIN "
            "DownloadReqTable ON EventTable.DownLoad = DownloadReqTable.DownLoad) ON EquipmentTable.SerialNumber = "
            "DownloadReqTable.DovraID ORDER BY DownloadReqTable.DovraID, DownLoadReqTable.DownLoad, EquipmentTable.Description, "
            "EventTable.DateTime;"));
        query.Open();
        DataSetReportSource source(QStringLiteral("EventQueryDataSet"), &query);
        TfrxReport report;
        report.SetLogSink(Logger());
        QVERIFY(report.LoadFromFile(AllUnitsTemplateFile(), true));
        report.AddDataSet(&source);
        QVERIFY(report.PrepareReport());
        // The first reading keeps the rows in their ordered copy as it goes.
        QVERIFY(source.ReadsSnapshot());
        // Pages drawn again read the rows from their ordered copy, in any order alike.
        QStringList all;
        // Pages are drawn last to first, each prepended, so `all` ends up in page order. That lets
        // it be compared with ReportTexts.
        for (int page = report.Engine().PageCount() - 1; page >= 0; --page)
            all = PageTexts(report.Engine(), page) + all;
        QVERIFY(source.ReadsSnapshot());
        QCOMPARE(ReportTexts(report.Engine()), all);
        // One "Strt:" per row: all 45 rows reach the pages.
        QCOMPARE(all.count(QStringLiteral("Strt:")), 45);
        QStringList units = all.filter(QRegularExpression(QStringLiteral("^Loader [ABC]$")));
        units.removeDuplicates();
        QCOMPARE(units.size(), 3);
        QCOMPARE(all.count(QStringLiteral("12.25t")), 45);
        QVERIFY(all.contains(QStringLiteral("End of loader 1002")));
        // Unknown names (DownLoadEventQueryDataSet is not given here) are told once each.
        QVERIFY(m_log.isEmpty() || m_log.filter(QStringLiteral("unknown data set")).size() == m_log.size());
    }

    // However the pages are drawn (in order, backwards, page 1 between slices of the count), the
    // report statement runs once and the pages show the statement's rows.
    void reportStatementRunsOnce_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("order");
        // 3 row counts × 3 drawing orders make 9 data rows.
        for (int rows : {0, 7, 260})
            for (const char *order : {"forward", "backward", "while counting"})
                QTest::addRow("%d rows, %s", rows, order) << rows << QString::fromLatin1(order);
    }

    void reportStatementRunsOnce()
    {
        QFETCH(int, rows);
        QFETCH(QString, order);
        // The counter gives each data row its own database file, once1.mdb to once9.mdb.
        static int made = 0;
        const QString file = ThreeUnitsFile(m_dir + QStringLiteral("/once%1.mdb").arg(++made), rows);
        Connection connection;
        OpenOn(connection, file);
        int runs = 0;
        // The trace is installed before the query opens. From here on, every statement containing
        // the report's ORDER BY is counted, and the test expects one run in total.
        sqlite3_trace_v2(connection.Handle(), SQLITE_TRACE_STMT, &CountReportRuns, &runs);
        Query query(&connection);
        query.SQL().Add(AllUnitsStatement());
        query.Open();

        // The expected pages: the same template over the statement's rows held in memory.
        QStringList fields;
        // The expected report uses the query's own field names, so both reports see the same
        // columns.
        for (int i = 0; i < query.FieldCount(); ++i)
            fields << query.Fields(i)->FieldName();
        QVector<QVariantList> held;
        // Copies every row into memory through the already open query.
        for (query.First(); !query.Eof(); query.Next()) {
            QVariantList row;
            for (int i = 0; i < query.FieldCount(); ++i)
                row << query.Fields(i)->Value();
            held << row;
        }
        // The row count matches the fill only because every filled row has a registered unit.
        QCOMPARE(held.size(), rows);
        // Rewinds the query so the source starts at the first row.
        query.First();
        RowsDataSet memory(QStringLiteral("EventQueryDataSet"), fields, held);
        const QString templateFile = AllUnitsTemplateFile();
        TfrxReport expected;
        QVERIFY(expected.LoadFromFile(templateFile, true));
        expected.AddDataSet(&memory);
        QVERIFY(expected.PrepareReport());
        const QStringList expectedTexts = ReportTexts(expected.Engine());

        DataSetReportSource source(QStringLiteral("EventQueryDataSet"), &query);
        TfrxReport report;
        QVERIFY(report.LoadFromFile(templateFile, true));
        report.AddDataSet(&source);
        Report::Engine &engine = report.Engine();
        QStringList texts;
        if (order == QLatin1String("while counting")) {
            // Layout proceeds in slices. QDeadlineTimer(0) has already expired, so each LayOutMore
            // call does only a little work before returning.
            engine.BeginPrepare();
            const QStringList first = PageTexts(engine, 0);
            while (!engine.PageCountKnown()) {
                // Page 1 must read the same after every slice until the count is known.
                QCOMPARE(PageTexts(engine, 0), first);
                engine.LayOutMore(QDeadlineTimer(0));
            }
            // Until the count is known, page 1 says so instead of a number.
            if (expected.Engine().PageCount() > 1)
                QCOMPARE(first.filter(QStringLiteral("Page 1 of ...")).size(), 1);
            texts = ReportTexts(engine);
        } else {
            QVERIFY(engine.Prepare());
            for (int page = 0; page < engine.PageCount(); ++page) {
                // Backward draws the last page first and prepends its texts, so texts ends up in
                // page order either way.
                const int drawn = order == QLatin1String("forward") ? page : engine.PageCount() - 1 - page;
                if (order == QLatin1String("forward"))
                    texts += PageTexts(engine, drawn);
                else
                    texts = PageTexts(engine, drawn) + texts;
            }
        }
        QCOMPARE(engine.PageCount(), expected.Engine().PageCount());
        QCOMPARE(texts, expectedTexts);
        // Whatever the drawing order, the report statement ran once.
        QCOMPARE(runs, 1);
    }

    // Each print's copy of the rows is dropped when its preview closes, and nothing of the report
    // keeps a read of the database: another program's checkpoint then completes.
    void previewClosedLeavesNoCopyAndNoRead()
    {
        // Any warning mentioning "Report rows" fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Report rows")));
        const QString file = ThreeUnitsFile(m_dir + QStringLiteral("/closed.mdb"), 400);
        Connection connection;
        OpenOn(connection, file);
        sqlite3 *other = nullptr;
        // A second handle on the same file plays the other program.
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
        const auto checkpointBusy = [other] {
            sqlite3_exec(other, "INSERT INTO EquipmentTable (SerialNumber) VALUES ('X')", nullptr, nullptr, nullptr);
            return ScalarOn(other, "PRAGMA wal_checkpoint(TRUNCATE)");
        };
        // Counts the temp tables on the report's own handle, where the source's copy of the rows
        // lives.
        const auto tempTables = [&connection] {
            return ScalarOn(connection.Handle(), "SELECT count(*) FROM sqlite_temp_master");
        };
        // Five prints in a row: a copy left behind by an earlier print would show up in the
        // counts.
        for (int print = 1; print <= 5; ++print) {
            AllUnitsPrint printed(&connection);
            QVERIFY(printed.loaded);
            TfrxReport &report = printed.report;
            int busyWhileOpen = -1;
            int copiesWhileOpen = -1;
            const QString pdf = m_dir + QStringLiteral("/closed%1.pdf").arg(print);
            // Runs once ShowReport's modal preview has its event loop going.
            QTimer::singleShot(0, [&] {
                auto *preview = qobject_cast<Report::ReportPreview *>(QApplication::activeModalWidget());
                QVERIFY(preview);
                // The statement is still being read while the preview counts: the check sees it.
                busyWhileOpen = checkpointBusy();
                copiesWhileOpen = tempTables();
                // Exports a PDF, then closes the preview. Closing ends the modal loop, and
                // ShowReport returns.
                preview->SetPdfFileForTests(pdf);
                preview->ExportToPdf();
                preview->close();
            });
            report.ShowReport();
            QVERIFY(QFile::exists(pdf));
            // While the preview is open: checkpoint busy and one copy table. After it closes, and
            // before printed is destroyed: no table and no blocking read.
            QCOMPARE(busyWhileOpen, 1);
            QCOMPARE(copiesWhileOpen, 1);
            QCOMPARE(tempTables(), 0);
            QCOMPARE(checkpointBusy(), 0);
        }
        sqlite3_close(other);
    }

    // Another statement of the connection still reading stops the engine from dropping any table:
    // the copy is emptied then, and dropped when a later report's copy is.
    void copyBlockedByAnotherReaderIsEmptiedThenDropped()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Report rows")));
        const QString file = ThreeUnitsFile(m_dir + QStringLiteral("/blocked.mdb"), 300);
        Connection connection;
        OpenOn(connection, file);
        // Runs a query on the report's own handle.
        const auto scalar = [&connection](const char *sql) { return ScalarOn(connection.Handle(), sql); };
        // Prepares a report, hands its source to whileOpen while the copy exists, then releases
        // the data. The report is torn down when the lambda returns.
        const auto print = [&](const std::function<void(DataSetReportSource &)> &whileOpen) {
            AllUnitsPrint printed(&connection);
            QVERIFY(printed.loaded);
            QVERIFY(printed.report.PrepareReport());
            whileOpen(printed.source);
            printed.report.Engine().ReleaseData();
        };
        // Holds the first copy's table name so the second print can be compared with it.
        QString blocked;
        {
            // A statement on the handle in the middle of its steps (the data sets end theirs before
            // any write, so it is a bare one here).
            sqlite3_stmt *reading = nullptr;
            QCOMPARE(sqlite3_prepare_v2(connection.Handle(), "select * from DownloadReqTable", -1, &reading, nullptr),
                     SQLITE_OK);
            // One step leaves this statement mid-read on the handle.
            QCOMPARE(sqlite3_step(reading), SQLITE_ROW);
            // The guard finalizes the statement at the end of the block, after the first print has
            // released its data.
            const auto finalize = qScopeGuard([reading] { sqlite3_finalize(reading); });
            print([&](DataSetReportSource &source) {
                blocked = source.CopyTable();
                // The copy holds all 300 rows while the report is open.
                QCOMPARE(scalar(qPrintable(QStringLiteral("select count(*) from temp.") + blocked)), 300);
            });
            // Once released, the copy still exists but has 0 rows.
            QCOMPARE(scalar("select count(*) from sqlite_temp_master"), 1);
            QCOMPARE(scalar(qPrintable(QStringLiteral("select count(*) from temp.") + blocked)), 0);
        }
        // The reader is finalized by now. The second print gets a new table name, and after its
        // release no temp table is left.
        print([&](DataSetReportSource &source) { QVERIFY(source.CopyTable() != blocked); });
        QCOMPARE(scalar("select count(*) from sqlite_temp_master"), 0);
    }
};

int main(int argc, char **argv)
{
    // The preview is a widget, so the test needs a QApplication, not a QCoreApplication.
    QApplication app(argc, argv);
    TestReportComponent test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportcomponent.moc"
