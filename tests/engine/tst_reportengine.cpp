// The band report engine: reading templates, laying pages out in two passes, drawing them (the
// texts and their places as a recording paint device sees them), the report component, the data
// set adapter on a real database and the PDF export.
#include "reports/DataSetReportSource.h"
#include "reports/engine/ReportExpression.h"
#include "reports/engine/ReportOutput.h"
#include "reports/engine/ReportPreview.h"
#include "reports/frxReport.h"
#include "platform/Clock.h"
#include "store/dataaccess/Query.h"
#include "engine/PageTexts.h"
#include "support/DatabaseFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <sqlite3.h>

using DataAccess::Connection;
using DataAccess::Query;

namespace {

// Rows held by the test; the engine sees them only through the narrow interface.
class RowsDataSet : public Report::RowSource {
public:
    RowsDataSet(QString name, QStringList fields, QVector<QVariantList> rows)
        : m_name(std::move(name)), m_fields(std::move(fields)), m_rows(std::move(rows)) {}
    QString UserName() const override { return m_name; }
    void First() override { m_pos = 0; }
    void Next() override { ++m_pos; }
    bool Eof() const override { return m_pos >= m_rows.size(); }
    bool HasField(const QString &f) const override { return m_fields.contains(f, Qt::CaseInsensitive); }
    QVariant Value(const QString &f) const override
    {
        const int i = m_fields.indexOf(QRegularExpression(QRegularExpression::escape(f), QRegularExpression::CaseInsensitiveOption));
        return Eof() || i < 0 || i >= m_rows[m_pos].size() ? QVariant() : m_rows[m_pos][i];
    }
    qint64 Position() const override { return m_pos; }
    void Seek(qint64 p) override { m_pos = int(p); ++seeks; }
    int seeks = 0;

private:
    QString m_name;
    QStringList m_fields;
    QVector<QVariantList> m_rows;
    int m_pos = 0;
};

// Object positions in templates are screen pixels: 96 per inch.
QString Px(double mm) { return QString::number(mm * 96 / 25.4, 'f', 4); }

// A page 100 mm high with 10 mm margins: 80 mm of bands, of which the footer takes 10.
QByteArray LayoutTemplate(bool reprint = true)
{
    return QStringLiteral(R"(<?xml version="1.0"?>
<TfrxReport EngineOptions.DoublePass="True">
  <TfrxReportPage Name="P" PaperWidth="100" PaperHeight="100" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="Title" Top="1" Height="%1"><TfrxMemoView Name="T" Left="0" Top="0" Width="%4" Height="%1" Text="Title"/></TfrxReportTitle>
    <TfrxGroupHeader Name="Group" Top="2" Height="%1" Condition="Rows.&quot;Unit&quot;" ReprintOnNewPage="%5"><TfrxMemoView Name="G" Left="0" Top="0" Width="%4" Height="%1" Text="Unit [Rows.&quot;Unit&quot;]"/></TfrxGroupHeader>
    <TfrxMasterData Name="Master" Top="3" Height="%2" DataSet="Rows"><TfrxMemoView Name="M" Left="0" Top="0" Width="%4" Height="%2" Text="Row [Rows.&quot;N&quot;]"/></TfrxMasterData>
    <TfrxGroupFooter Name="GroupEnd" Top="4" Height="%1"><TfrxMemoView Name="GF" Left="0" Top="0" Width="%4" Height="%1" Text="End [Rows.&quot;Unit&quot;]"/></TfrxGroupFooter>
    <TfrxReportSummary Name="Sum" Top="5" Height="%1"><TfrxMemoView Name="S" Left="0" Top="0" Width="%4" Height="%1" Text="Summary"/></TfrxReportSummary>
    <TfrxPageFooter Name="Foot" Top="6" Height="%3"><TfrxMemoView Name="F" Left="0" Top="0" Width="%4" Height="%3" Text="Page [Page] of [TotalPages]"/></TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>)")
        .arg(Px(10), Px(10), Px(10), Px(80), reprint ? QStringLiteral("True") : QStringLiteral("False"))
        .toUtf8();
}

QVector<QVariantList> UnitRows(const QVector<int> &perUnit)
{
    QVector<QVariantList> rows;
    int n = 0;
    for (int u = 0; u < perUnit.size(); ++u)
        for (int i = 0; i < perUnit[u]; ++i)
            rows.push_back({QStringLiteral("U%1").arg(u + 1), ++n});
    return rows;
}

// One page 100 mm square, 10 mm margins, whose title holds one memo at 10 mm, 10 mm.
QByteArray OneMemoTemplate(double widthMm, double heightMm, int points, const QString &attrs)
{
    return QStringLiteral(R"(<?xml version="1.0"?>
<TfrxReport>
  <TfrxReportPage Name="P" PaperWidth="100" PaperHeight="100" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="Title" Top="1" Height="%1"><TfrxMemoView Name="M" Left="%2" Top="%2" Width="%3" Height="%4" Font.Size="%5" %6 Text="%7"/></TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)")
        .arg(Px(50), Px(10), Px(widthMm), Px(heightMm), QString::number(points), attrs,
             QStringLiteral("Loader 1001 bucket weights WWWW MMMM 123456789"))
        .toUtf8();
}

// Page 1 drawn on a white image at 10 pixels a millimetre.
QImage DrawnImage(Report::Engine &engine)
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(10, 10);
    engine.DrawPage(p, 0);
    p.end();
    return image;
}

QStringList PageTexts(Report::Engine &engine, int page)
{
    return Texts(DrawPage(engine, page));
}

QVector<QVariantList> BatchRows(int count, int negativeEvery = 0)
{
    QVector<QVariantList> rows;
    for (int i = 0; i < count; ++i) {
        const double target = negativeEvery && i % negativeEvery == 0 ? -1.0 : 10.5 + i;
        rows.push_back({QStringLiteral("1001"), QStringLiteral("SAND%1").arg(i), QStringLiteral("T%1").arg(i),
                        QStringLiteral("2021-03-04 %1:15:00").arg(6 + i % 12, 2, 10, QChar(u'0')), 3, QStringLiteral("2021-03-04 18:20:00"),
                        20.25 + i, target});
    }
    return rows;
}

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
    if (QByteArray(static_cast<const char *>(sql)).contains("ORDER BY DownloadReqTable.DovraID"))
        ++*static_cast<int *>(runs);
    return 0;
}

const QStringList kBatchFields{QStringLiteral("DovraID"), QStringLiteral("Product"), QStringLiteral("TruckID"),
                               QStringLiteral("DateTime"), QStringLiteral("NoOfBuckets"), QStringLiteral("EndDateTime"),
                               QStringLiteral("TotalWeight"), QStringLiteral("StartWeight")};

// A database of three registered units, "1000" to "1002", sharing rows batch rows.
QString ThreeUnitsFile(const QString &path, int rows)
{
    const QString file = DatabaseFixture::MakeDatabase(path);
    if (rows > 0)
        DatabaseFixture::Fill(file, 3, rows);
    DatabaseFixture::Exec(file, QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) VALUES "
                                               "('1000', 'Loader A'), ('1001', 'Loader B'), ('1002', 'Loader C')"));
    return file;
}

void OpenOn(Connection &connection, const QString &file)
{
    connection.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file + u';');
    connection.Open();
}

} // namespace

class TestReportEngine : public QObject {
    Q_OBJECT
    QString m_dir;
    QStringList m_log;

    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir + u'/' + name);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(bytes);
        return f.fileName();
    }
    Report::LogSink Logger() { return [this](const QString &l) { m_log << l; }; }

private slots:
    void initTestCase()
    {
        m_dir = DatabaseFixture::TempDir();
        Clock::Fix(QDateTime(QDate(2026, 12, 13), QTime(9, 30, 0)));
    }
    void init() { m_log.clear(); }

    void readsEveryBandAndObjectKind()
    {
        const QByteArray xml = R"(<?xml version="1.0"?>
<TfrxReport ReportOptions.Name="Kinds" EngineOptions.DoublePass="True">
  <Datasets><item DataSetName="Rows"/></Datasets>
  <Variables><item Name="FromDate" Value="0"/><item Name="Title" Value="'Loads'"/></Variables>
  <TfrxDataPage Name="Data"/>
  <TfrxReportPage Name="P" PaperWidth="297" PaperHeight="210" Orientation="poLandscape" LeftMargin="5" RightMargin="6" TopMargin="7" BottomMargin="8">
    <TfrxPageFooter Name="PF" Top="90" Height="37.79528"/>
    <TfrxReportTitle Name="RT" Top="10" Height="96">
      <TfrxMemoView Name="M" Left="96" Top="0" Width="192" Height="19" Font.Name="Arial" Font.Height="-16" Font.Style="5" Font.Color="clMaroon"
        HAlign="haRight" VAlign="vaCenter" WordWrap="False" Frame.Typ="8" Frame.Color="clGray" Frame.Width="2" Color="$00FF0000"
        DisplayFormat.FormatStr="%2.2ft" DisplayFormat.Kind="fkNumeric" Text="a&#13;&#10;b" Highlight.Font.Color="clRed" Highlight.Condition="&lt;X&gt; &lt; 0">
        <Highlights><item Condition="1 = 1" Visible="False"/></Highlights>
      </TfrxMemoView>
      <TfrxLineView Name="L" Left="0" Top="10" Width="0" Height="50" Diagonal="True" Frame.Width="3"/>
      <TfrxShapeView Name="S" Shape="skEllipse" Left="0" Top="0" Width="10" Height="10"/>
      <TfrxGradientView Name="G" BeginColor="clSilver" EndColor="16777215" Style="gsVertical" Width="96" Height="10"/>
      <TfrxPictureView Name="Pic" Width="20" Height="20" KeepAspectRatio="False" Picture.PropData="%PNG%"/>
    </TfrxReportTitle>
    <TfrxPageHeader Name="PH" Top="20" Height="10"/>
    <TfrxGroupHeader Name="GH" Top="30" Height="10" Condition="Rows.&quot;U&quot;" ReprintOnNewPage="True" StartNewPage="True"/>
    <TfrxMasterData Name="MD" Top="40" Height="10" DataSet="Rows" PrintIfDetailEmpty="True"/>
    <TfrxGroupFooter Name="GF" Top="50" Height="10"/>
    <TfrxReportSummary Name="RS" Top="60" Height="10"/>
  </TfrxReportPage>
</TfrxReport>)";
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        QImage(4, 3, QImage::Format_RGB32).save(&png, "PNG");
        const QByteArray hex = QByteArray("09") + QByteArray("TPngImage").toHex() + png.data().toHex();
        const Report::Definition def = Report::ReadTemplate(QByteArray(xml).replace("%PNG%", hex), QStringLiteral("kinds.fr3"), Logger());
        QCOMPARE(m_log, QStringList());
        QCOMPARE(def.name, QStringLiteral("Kinds"));
        QVERIFY(def.doublePass);
        QCOMPARE(def.dataSets, QStringList{QStringLiteral("Rows")});
        QCOMPARE(def.variables.size(), 2);
        QCOMPARE(def.variables[0].value, QVariant(qint64(0)));
        QCOMPARE(def.variables[1].value, QVariant(QStringLiteral("Loads")));
        QCOMPARE(def.pages.size(), 1);
        const Report::Page &p = def.pages[0];
        QVERIFY(p.landscape);
        QCOMPARE(p.paperWidth, 297.0);
        QCOMPARE(p.rightMargin, 6.0);
        QCOMPARE(p.bottomMargin, 8.0);
        // Bands come in designer order whatever their order in the file.
        QList<Report::BandKind> kinds;
        for (const Report::Band &b : p.bands)
            kinds << b.kind;
        using K = Report::BandKind;
        QCOMPARE(kinds, (QList<K>{K::ReportTitle, K::PageHeader, K::GroupHeader, K::MasterData, K::GroupFooter, K::ReportSummary, K::PageFooter}));
        QVERIFY(qAbs(p.bands.last().height - 10.0) < 1e-4);   // 37.795 px
        QCOMPARE(p.bands[2].condition, QStringLiteral("Rows.\"U\""));
        QVERIFY(p.bands[2].reprintOnNewPage && p.bands[2].startNewPage);
        QCOMPARE(p.bands[3].dataSet, QStringLiteral("Rows"));
        QVERIFY(p.bands[3].printIfDetailEmpty);

        const QVector<Report::Object> &o = p.bands[0].objects;
        QCOMPARE(o.size(), 5);
        QVERIFY(std::holds_alternative<Report::Memo>(o[0].view));
        const Report::Memo &memo = std::get<Report::Memo>(o[0].view);
        QCOMPARE(o[0].rect, QRectF(25.4, 0, 50.8, 19 * 25.4 / 96));
        QCOMPARE(memo.text, QStringLiteral("a\nb"));
        QCOMPARE(memo.font.pointSize, 12.0);
        QVERIFY(memo.font.bold && !memo.font.italic && memo.font.underline);
        QCOMPARE(memo.font.color, QColor(128, 0, 0));
        QCOMPARE(memo.align, Qt::AlignRight | Qt::AlignVCenter);
        QVERIFY(!memo.wordWrap);
        QCOMPARE(o[0].frame.lines, int(Report::Frame::Bottom));
        QCOMPARE(o[0].frame.color, QColor(128, 128, 128));
        QCOMPARE(o[0].fill, QColor(0, 0, 255));   // blue-green-red order
        QCOMPARE(memo.formatKind, Report::Format::Kind::Numeric);
        QCOMPARE(memo.formatString, QStringLiteral("%2.2ft"));
        QCOMPARE(memo.highlights.size(), 2);
        QCOMPARE(memo.highlights[0].fontColor, QColor(255, 0, 0));
        QVERIFY(memo.highlights[0].visible);
        QVERIFY(!memo.highlights[1].visible);
        QVERIFY(std::holds_alternative<Report::Line>(o[1].view));
        QVERIFY(std::get<Report::Line>(o[1].view).diagonal);
        QCOMPARE(std::get<Report::Shape>(o[2].view).kind, Report::ShapeKind::Ellipse);
        QVERIFY(std::holds_alternative<Report::Gradient>(o[3].view));
        QVERIFY(!std::get<Report::Gradient>(o[3].view).horizontal);
        QCOMPARE(std::get<Report::Gradient>(o[3].view).endColor, QColor(Qt::white));
        QCOMPARE(std::get<Report::Picture>(o[4].view).image.size(), QSize(4, 3));
        QVERIFY(!std::get<Report::Picture>(o[4].view).keepAspect);
    }

    void unknownKindsAreSkippedWithALine()
    {
        const QByteArray xml = R"(<TfrxReport>
  <TfrxReportPage Name="P">
    <TfrxChild Name="Child1" Height="10"><TfrxMemoView Name="Inside"/></TfrxChild>
    <TfrxMasterData Name="MD" Height="10" DataSet="Rows">
      <TfrxBarcodeView Name="Code1" Left="0" Top="0"/>
      <TfrxMemoView Name="Kept" Text="x"/>
    </TfrxMasterData>
  </TfrxReportPage>
  <TfrxDialogPage Name="Dlg"/>
</TfrxReport>)";
        const Report::Definition def = Report::ReadTemplate(xml, QStringLiteral("/tmp/odd.fr3"), Logger());
        QCOMPARE(m_log, (QStringList{
                            QStringLiteral("Report template \"odd.fr3\": unknown band kind \"TfrxChild\" (Child1) skipped"),
                            QStringLiteral("Report template \"odd.fr3\": unknown object kind \"TfrxBarcodeView\" (Code1) skipped"),
                            QStringLiteral("Report template \"odd.fr3\": unknown report element kind \"TfrxDialogPage\" (Dlg) skipped")}));
        QCOMPARE(def.pages[0].bands.size(), 1);
        QCOMPARE(def.pages[0].bands[0].objects.size(), 1);
    }

    void brokenFilesRaiseNamingTheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not xml") << QByteArray("PK\x03\x04 this is a zip");
        QTest::newRow("cut short") << QByteArray("<TfrxReport><TfrxReportPage Name=\"P\"><TfrxMasterData");
        QTest::newRow("other xml") << QByteArray("<html><body/></html>");
        QTest::newRow("empty") << QByteArray();
    }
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
        QCOMPARE(report.Engine().GetDefinition().pages.size(), 0);   // the old definition is gone
    }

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

        report.Variables()[QStringLiteral("FromDate")] = 0;
        QCOMPARE(report.Variables().Count(), 1);
        // A template's own variables take the values set after loading; others are added.
        const QString path = WriteFile(QStringLiteral("vars.fr3"),
                                       "<TfrxReport><Variables><item Name=\"PrintDownloadDate\" Value=\"0\"/></Variables></TfrxReport>");
        QVERIFY(report.LoadFromFile(path, false));
        QCOMPARE(report.Variables().Count(), 1);
        QCOMPARE(QVariant(report.Variables()[QStringLiteral("FromDate")]), QVariant());
        report.Variables()[QStringLiteral("PrintDownloadDate")] = 1;
        report.Variables()[QStringLiteral("ToDate")] = 45000.5;
        QCOMPARE(report.Variables().Count(), 2);
        QCOMPARE(QVariant(report.Variables()[QStringLiteral("printdownloaddate")]), QVariant(1));
        QVERIFY(!report.LoadFromFile(m_dir + QStringLiteral("/missing.fr3"), false));
        QCOMPARE(report.Variables().Count(), 0);
        QVERIFY_THROWS_EXCEPTION(EReportError, report.LoadFromFile(m_dir + QStringLiteral("/missing.fr3"), true));
    }

    void pagesBreakWithFooterOnEveryPage()
    {
        // 80 mm per page, footer 10: title + group header + 5 rows on page 1 (70 mm).
        Report::Engine engine;
        engine.SetLogSink(Logger());
        engine.SetDefinition(Report::ReadTemplate(LayoutTemplate(), QStringLiteral("layout"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, UnitRows({12}));
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        QCOMPARE(engine.PageCount(), 3);
        QCOMPARE(PageTexts(engine, 0), (QStringList{"Title", "Unit U1", "Row 1", "Row 2", "Row 3", "Row 4", "Row 5", "Page 1 of 3"}));
        // The group header repeats at the top of the next page while its group lasts.
        QCOMPARE(PageTexts(engine, 1), (QStringList{"Unit U1", "Row 6", "Row 7", "Row 8", "Row 9", "Row 10", "Row 11", "Page 2 of 3"}));
        QCOMPARE(PageTexts(engine, 2), (QStringList{"Unit U1", "Row 12", "End U1", "Summary", "Page 3 of 3"}));
        for (int page = 0; page < 3; ++page) {
            const QVector<Report::Placement> bands = engine.PagePlacements(page);
            QCOMPARE(bands.last().band->name, QStringLiteral("Foot"));
            QVERIFY(qAbs(bands.last().top - 80.0) < 1e-3);   // 100 - 10 margin - 10 footer
        }
        QCOMPARE(m_log, QStringList());
    }

    void newGroupWhenConditionChanges()
    {
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(LayoutTemplate(false), QStringLiteral("layout"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, UnitRows({2, 1, 5}));
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        QCOMPARE(engine.PageCount(), 3);
        QCOMPARE(PageTexts(engine, 0), (QStringList{"Title", "Unit U1", "Row 1", "Row 2", "End U1", "Unit U2", "Row 3", "Page 1 of 3"}));
        // Without "reprint on new page" a continued group starts the page with its rows.
        QCOMPARE(PageTexts(engine, 1), (QStringList{"End U2", "Unit U3", "Row 4", "Row 5", "Row 6", "Row 7", "Row 8", "Page 2 of 3"}));
        QCOMPARE(PageTexts(engine, 2), (QStringList{"End U3", "Summary", "Page 3 of 3"}));
    }

    void pagesAreDrawnAgainInAnyOrder()
    {
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(LayoutTemplate(), QStringLiteral("layout"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, UnitRows({30, 40}));
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        const QStringList last = PageTexts(engine, engine.PageCount() - 1);
        const QStringList first = PageTexts(engine, 0);
        QCOMPARE(PageTexts(engine, engine.PageCount() - 1), last);
        QCOMPARE(PageTexts(engine, 0), first);
        QCOMPARE(first.first(), QStringLiteral("Title"));
        QVERIFY(last.contains(QStringLiteral("Row 70")));
    }

    // Text too big for its memo is cut at the memo's edges, however it is aligned or wrapped.
    void memoTextStaysInsideItsMemo_data()
    {
        QTest::addColumn<double>("width");    // mm
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("attrs");
        QTest::addColumn<bool>("inked");
        QTest::newRow("wrapped, more lines than fit") << 20.0 << 6.0 << QStringLiteral("WordWrap=\"True\"") << true;
        QTest::newRow("one line, too long") << 15.0 << 8.0 << QStringLiteral("WordWrap=\"False\"") << true;
        QTest::newRow("right, too long") << 15.0 << 8.0 << QStringLiteral("WordWrap=\"False\" HAlign=\"haRight\"") << true;
        QTest::newRow("centred at the bottom") << 12.0 << 5.0 << QStringLiteral("HAlign=\"haCenter\" VAlign=\"vaBottom\"") << true;
        QTest::newRow("smaller than its gaps") << 0.8 << 0.4 << QStringLiteral("WordWrap=\"False\"") << false;
    }

    void memoTextStaysInsideItsMemo()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, attrs);
        QFETCH(bool, inked);
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(OneMemoTemplate(width, height, 16, attrs), QStringLiteral("memo"), Logger()));
        QVERIFY(engine.Prepare());
        const QImage image = DrawnImage(engine);
        // The memo sits at 20 mm, 20 mm; drawn at 10 pixels a millimetre, a pixel of edge allowed.
        const QRect memo = QRectF(199, 199, width * 10 + 2, height * 10 + 2).toAlignedRect();
        int inside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    QVERIFY2(memo.contains(x, y), qPrintable(QStringLiteral("ink at %1, %2").arg(x).arg(y)));
                    ++inside;
                }
        if (inked)
            QVERIFY(inside > 0);
    }

    // A memo's font is kept between draws; a new definition's fonts replace it.
    void newDefinitionDrawsItsOwnFonts()
    {
        Report::Engine engine;
        QVector<int> heights;
        for (const int points : {8, 24, 8, 24}) {
            engine.SetDefinition(Report::ReadTemplate(OneMemoTemplate(60, 30, points, QString()), QStringLiteral("memo"), Logger()));
            QVERIFY(engine.Prepare());
            const QImage image = DrawnImage(engine);
            int top = image.height(), bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                        top = qMin(top, y);
                        bottom = qMax(bottom, y);
                    }
            QVERIFY(bottom >= top);
            heights << bottom - top + 1;
        }
        QVERIFY2(heights[1] > 2 * heights[0] && heights[3] > 2 * heights[2], qPrintable(QString::number(heights[1])));
        QCOMPARE(heights[2], heights[0]);
    }

    void emptyDataSetGivesOnePage()
    {
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(LayoutTemplate(), QStringLiteral("layout"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, {});
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        QCOMPARE(engine.PageCount(), 1);
        QCOMPARE(PageTexts(engine, 0), (QStringList{"Title", "Summary", "Page 1 of 1"}));
    }

    void prepareCanBeCancelled()
    {
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(LayoutTemplate(), QStringLiteral("layout"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, UnitRows({100}));
        engine.AddDataSet(&rows);
        int calls = 0;
        QVERIFY(!engine.Prepare([&calls](qint64, qint64, int pages) { ++calls; return pages < 3; }));
        QCOMPARE(calls, 3);
        QCOMPARE(engine.PageCount(), 0);
    }

    void builtInPageDrawsTheReport()
    {
        TfrxReport report;
        report.SetLogSink(Logger());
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
        QVector<QLineF> lines;
        QVector<QRectF> images;
        const QVector<DrawnText> page1 = DrawPage(engine, 0, &lines, &images);
        const QStringList texts = Texts(page1);
        QVERIFY(texts.contains(QStringLiteral("Halverin Loader Log Report")));
        QVERIFY(texts.contains(QStringLiteral("04 Mar 2021 05:02:pm")));
        QCOMPARE(texts.count(QStringLiteral("Loader Number :")), 1);
        QVERIFY(texts.contains(QStringLiteral("Loader North")));
        QVERIFY(texts.contains(QStringLiteral("Date   /   Time")));
        QCOMPARE(texts.count(QStringLiteral("Strt:")), 15);
        // One footer on the page, in one piece: the date as the locale writes it, then the page.
        QCOMPARE(texts.filter(QStringLiteral("Page 1 of 3")),
                 QStringList{QStringLiteral("Printed on: ") + QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat)
                             + QStringLiteral(" at 09:30:00") + QString(27, u' ') + QStringLiteral("Page 1 of 3")});
        // Rows 0, 3, 6, ... have a negative target: their target, product and truck are hidden.
        QCOMPARE(texts.count(QStringLiteral("Target")), 10);
        QCOMPARE(texts.count(QStringLiteral("Product")), 10);
        QCOMPARE(texts.count(QStringLiteral("Truck")), 10);
        QCOMPARE(texts.count(QStringLiteral("Total")), 15);
        QVERIFY(!texts.contains(QStringLiteral("SAND0")) && !texts.contains(QStringLiteral("T0")));
        QVERIFY(texts.contains(QStringLiteral("SAND1")) && texts.contains(QStringLiteral("T1")));
        QVERIFY(!texts.contains(QStringLiteral("-1.00t")));
        QVERIFY(texts.contains(QStringLiteral("20.25t")));
        QVERIFY(texts.contains(QStringLiteral("11.50t")));
        // Places: the title is centred on the page; "Strt:" starts at the left margin; the
        // first batch follows the title (27 mm) and the group header (16 mm).
        const DrawnText *title = Find(page1, QStringLiteral("Halverin Loader Log Report"));
        QVERIFY(title->pos.x() > 60 && title->pos.x() < 105);
        QCOMPARE(title->color, QColor(Qt::white));
        const DrawnText *strt = Find(page1, QStringLiteral("Strt:"));
        QVERIFY(qAbs(strt->pos.x() - 5.5) < 0.5);
        QVERIFY(strt->pos.y() > 5 + 27 + 16 && strt->pos.y() < 5 + 27 + 16 + 7);
        QCOMPARE(strt->color, QColor(128, 0, 0));
        const DrawnText *footer = nullptr;
        for (const DrawnText &d : page1)
            if (d.text.endsWith(QLatin1String("Page 1 of 3")))
                footer = &d;
        QVERIFY(footer);
        QVERIFY(footer->text.startsWith(QLatin1String("Printed on: ")));
        QVERIFY(footer->text.contains(QStringLiteral(" at 09:30:00") + QString(27, u' ') + QStringLiteral("Page 1 of 3")));
        QVERIFY(footer->pos.y() > 285 && footer->pos.y() < 292);
        QCOMPARE(images.size(), 1);   // the logo, at the right end of the title band
        QVERIFY(images[0].right() <= 205.01 && images[0].left() > 150);
        // The group header is printed again on the next page.
        const QStringList texts2 = PageTexts(engine, 1);
        QCOMPARE(texts2.count(QStringLiteral("Loader Number :")), 1);
        QVERIFY(!texts2.contains(QStringLiteral("Halverin Loader Log Report")));
        QVERIFY(texts2.filter(QStringLiteral("Page 2 of 3")).size() == 1);
        QCOMPARE(m_log, QStringList());
    }

    void shippedTemplatesRead()
    {
        const QString dir = qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/resources/reports/");
        for (const char *name : {"HalverinUSB Event Dwnl_Report.fr3", "HalverinUSB Event All_Report.fr3"}) {
            TfrxReport report;
            report.SetLogSink(Logger());
            QVERIFY(report.LoadFromFile(dir + QLatin1String(name), true));
            RowsDataSet batches(QStringLiteral("EventQueryDataSet"), kBatchFields + QStringList{QStringLiteral("Description")},
                                BatchRows(30));
            RowsDataSet download(QStringLiteral("DownLoadEventQueryDataSet"),
                                 {QStringLiteral("DownLoad"), QStringLiteral("DovraID"), QStringLiteral("DateTime")},
                                 {{7, QStringLiteral("KX-7"), QStringLiteral("2021-03-04 17:02:00")}});
            RowsDataSet unit(QStringLiteral("EquipmentQueryDataSet"), {QStringLiteral("SerialNumber"), QStringLiteral("Description")}, {});
            report.AddDataSet(&batches);
            report.AddDataSet(&download);
            report.AddDataSet(&unit);
            report.Variables()[QStringLiteral("FromDate")] = 0;
            report.Variables()[QStringLiteral("ToDate")] = 0;
            report.Variables()[QStringLiteral("PrintDownloadDate")] = 1;
            QVERIFY(report.PrepareReport());
            QVERIFY(report.Engine().PageCount() >= 2);
            const QStringList texts = PageTexts(report.Engine(), 0);
            QVERIFY(texts.contains(QStringLiteral("All dates")));
            QVERIFY(texts.filter(QStringLiteral("Page 1 of ")).size() == 1);
            QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join(u'\n')));
        }
        // The installed copies sit next to the program.
        const QString bin = qEnvironmentVariable("HV_BUILD_DIR") + QStringLiteral("/bin/");
        QVERIFY(QFile::exists(bin + QStringLiteral("HalverinUSB Event Dwnl_Report.fr3")));
        QVERIFY(QFile::exists(bin + QStringLiteral("HalverinUSB Event All_Report.fr3")));
    }

    void readsThroughTheDataAccessLayer()
    {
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
        QVERIFY(report.LoadFromFile(qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/resources/reports/HalverinUSB Event All_Report.fr3"), true));
        report.AddDataSet(&source);
        QVERIFY(report.PrepareReport());
        // The first reading keeps the rows in their ordered copy as it goes.
        QVERIFY(source.ReadsSnapshot());
        // Pages drawn again read the rows from their ordered copy, in any order alike.
        QStringList all;
        for (int page = report.Engine().PageCount() - 1; page >= 0; --page)
            all = PageTexts(report.Engine(), page) + all;
        QVERIFY(source.ReadsSnapshot());
        QCOMPARE(ReportTexts(report.Engine()), all);
        QCOMPARE(all.count(QStringLiteral("Strt:")), 45);
        QStringList units = all.filter(QRegularExpression(QStringLiteral("^Loader [ABC]$")));
        units.removeDuplicates();
        QCOMPARE(units.size(), 3);
        QCOMPARE(all.count(QStringLiteral("12.25t")), 45);
        QVERIFY(all.contains(QStringLiteral("End of loader 1002")));
        // Unknown names (DownLoadEventQueryDataSet is not given here) are told once each.
        QVERIFY(m_log.isEmpty() || m_log.filter(QStringLiteral("unknown data set")).size() == m_log.size());
    }

    void pdfExportWritesEveryPage()
    {
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(LayoutTemplate(), QStringLiteral("layout"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, UnitRows({20}));
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        const QString path = m_dir + QStringLiteral("/out.pdf");
        QVERIFY(Report::ExportPdf(engine, path));
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), engine.PageCount());
        pdf.close();
        // A cancelled export leaves the earlier file as it was.
        QVERIFY(!Report::ExportPdf(engine, path, [](int done, int) { return done < 2; }));
        QCOMPARE(DatabaseFixture::FileBytes(path), bytes);
    }

    void previewNavigatesAndZooms()
    {
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(LayoutTemplate(), QStringLiteral("layout"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, UnitRows({60}));
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        Report::ReportPreview preview(engine);
        auto *count = preview.findChild<QLabel *>(QStringLiteral("PageCount"));
        QCOMPARE(count->text(), QStringLiteral(" of %1 ").arg(engine.PageCount()));
        preview.LastPage();
        QCOMPARE(preview.CurrentPage(), engine.PageCount() - 1);
        preview.NextPage();
        QCOMPARE(preview.CurrentPage(), engine.PageCount() - 1);
        preview.findChild<QSpinBox *>(QStringLiteral("PageNumber"))->setValue(3);
        QCOMPARE(preview.CurrentPage(), 2);
        preview.FirstPage();
        preview.PriorPage();
        QCOMPARE(preview.CurrentPage(), 0);
        preview.SetZoom(Report::ReportPreview::ZoomMode::Percent, 200);
        const double twice = preview.Scale();
        preview.SetZoom(Report::ReportPreview::ZoomMode::Percent, 100);
        QCOMPARE(twice, 2 * preview.Scale());
        QCOMPARE(preview.findChild<QWidget *>(QStringLiteral("PreviewPage"))->width(), qRound(100 * preview.Scale()));
        // The page keys turn pages even while the zoom box has the focus.
        auto *zoom = preview.findChild<QComboBox *>(QStringLiteral("ZoomBox"));
        const int zoomIndex = zoom->currentIndex();
        preview.FirstPage();
        QTest::keyClick(zoom, Qt::Key_PageDown);
        QCOMPARE(preview.CurrentPage(), 1);
        QTest::keyClick(zoom, Qt::Key_PageUp);
        QCOMPARE(preview.CurrentPage(), 0);
        QCOMPARE(zoom->currentIndex(), zoomIndex);
        const QString path = m_dir + QStringLiteral("/preview.pdf");
        preview.SetPdfFileForTests(path);
        preview.ExportToPdf();
        QVERIFY(QFile::exists(path));
    }

    void deepExpressionNestingIsRefused_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("refused");
        QTest::newRow("at the bound") << Report::Expression::kMaxNesting << false;
        QTest::newRow("one past the bound") << Report::Expression::kMaxNesting + 1 << true;
        QTest::newRow("5,000 levels") << 5000 << true;
        QTest::newRow("50,000 levels") << 50000 << true;
    }
    void deepExpressionNestingIsRefused()
    {
        QFETCH(int, depth);
        QFETCH(bool, refused);
        const QString expression = QString(depth, u'(') + QStringLiteral("1 = 1") + QString(depth, u')');
        if (refused)
            QVERIFY_THROWS_EXCEPTION(EReportError, Report::Expression::Evaluate(expression, {}));
        else
            QVERIFY(Report::Expression::IsTrue(expression, {}));

        // In a template it is refused when the template is read, naming the template and the place.
        const QString quoted = expression.toHtmlEscaped().replace(u'"', QLatin1String("&quot;"));
        const QList<QPair<QString, QString>> places{
            {QStringLiteral(R"(<TfrxMasterData Name="Master" Height="20" DataSet="Rows"><TfrxMemoView Name="Deep" Text="[%1]"/></TfrxMasterData>)"), QStringLiteral("object \"Deep\"")},
            {QStringLiteral(R"(<TfrxMasterData Name="Master" Height="20" DataSet="Rows"><TfrxMemoView Name="Lit" Text="x" Highlight.Condition="%1"/></TfrxMasterData>)"), QStringLiteral("object \"Lit\"")},
            {QStringLiteral(R"(<TfrxGroupHeader Name="Group" Height="20" Condition="%1"/>)"), QStringLiteral("band \"Group\"")},
        };
        for (const auto &[band, where] : places) {
            const QByteArray xml = (QStringLiteral("<TfrxReport><TfrxReportPage Name=\"P\">") + band.arg(quoted) +
                                    QStringLiteral("</TfrxReportPage></TfrxReport>")).toUtf8();
            try {
                Report::ReadTemplate(xml, QStringLiteral("deep.fr3"), Logger());
                QVERIFY2(!refused, qPrintable(where));
            } catch (const EReportError &e) {
                QVERIFY2(refused, qPrintable(e.Message()));
                QVERIFY2(e.Message().startsWith(QStringLiteral("The report template \"deep.fr3\" cannot be read: %1: expression nested deeper than 64 levels (line ").arg(where)),
                         qPrintable(e.Message()));
            }
        }
    }

    void templateNumbersOutOfRange_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("pageAttrs");
        QTest::addColumn<QString>("memoAttrs");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("paperWidth");
        QTest::addColumn<double>("pointSize");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("logLine");
        const QString none;
        QTest::newRow("variable past 64 bits") << "12345678901234567890" << none << none << QVariant(12345678901234567890.0) << 210.0 << 10.0 << none << none;
        QTest::newRow("variable largest integer") << "9223372036854775807" << none << none << QVariant(qint64(9223372036854775807LL)) << 210.0 << 10.0 << none << none;
        QTest::newRow("variable 1e300") << "1e300" << none << none << QVariant(1e300) << 210.0 << 10.0 << none << none;
        QTest::newRow("variable nan is text") << "nan" << none << none << QVariant(QStringLiteral("nan")) << 210.0 << 10.0 << none << none;
        QTest::newRow("variable inf is text") << "-inf" << none << none << QVariant(QStringLiteral("-inf")) << 210.0 << 10.0 << none << none;
        QTest::newRow("paper width 1e12") << "1" << R"(PaperWidth="1e12")" << none << QVariant(qint64(1)) << 10000.0 << 10.0 << none
            << R"(Report template "n.fr3": page "P": PaperWidth "1e12" is out of range, 10000 used)";
        QTest::newRow("font size 1e12") << "1" << none << R"(Font.Size="1e12")" << QVariant(qint64(1)) << 210.0 << 1000.0 << none
            << R"(Report template "n.fr3": object "M": Font.Size "1e12" is out of range, 1000 used)";
        QTest::newRow("font height NaN") << "1" << none << R"(Font.Height="NaN")" << QVariant(qint64(1)) << 210.0 << 9.75 << none
            << R"(Report template "n.fr3": object "M": Font.Height "NaN" is out of range, -13 used)";
        QTest::newRow("format width past int") << "1" << none << R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2147483647d")"
            << QVariant(qint64(1)) << 210.0 << 10.0 << "%255d"
            << R"(Report template "n.fr3": object "M": display format "%2147483647d" asks for more than 255 characters, "%255d" used)";
        QTest::newRow("format precision") << "1" << none << R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%.999999999f t")"
            << QVariant(qint64(1)) << 210.0 << 10.0 << "%.255f t"
            << R"(Report template "n.fr3": object "M": display format "%.999999999f t" asks for more than 255 characters, "%.255f t" used)";
    }
    void templateNumbersOutOfRange()
    {
        QFETCH(QString, variable);
        QFETCH(QString, pageAttrs);
        QFETCH(QString, memoAttrs);
        QFETCH(QVariant, value);
        QFETCH(double, paperWidth);
        QFETCH(double, pointSize);
        QFETCH(QString, format);
        QFETCH(QString, logLine);
        const QByteArray xml = QStringLiteral(R"(<TfrxReport><Variables><item Name="V" Value="%1"/></Variables>
<TfrxReportPage Name="P" %2><TfrxReportTitle Name="T" Height="40"><TfrxMemoView Name="M" Width="300" Height="40" Text="[V]" %3/></TfrxReportTitle></TfrxReportPage></TfrxReport>)")
                                   .arg(variable, pageAttrs, memoAttrs)
                                   .toUtf8();
        const Report::Definition def = Report::ReadTemplate(xml, QStringLiteral("/tmp/n.fr3"), Logger());
        QCOMPARE(m_log, logLine.isEmpty() ? QStringList() : QStringList{logLine});
        QCOMPARE(def.variables.size(), 1);
        QCOMPARE(def.variables[0].value.metaType(), value.metaType());
        QCOMPARE(def.variables[0].value, value);
        QCOMPARE(def.pages[0].paperWidth, paperWidth);
        const Report::Memo &memo = std::get<Report::Memo>(def.pages[0].bands[0].objects[0].view);
        QCOMPARE(memo.font.pointSize, pointSize);
        QCOMPARE(memo.formatString, format);

        // The page lays out, draws and shows in the preview.
        Report::Engine engine;
        engine.SetDefinition(def);
        QVERIFY(engine.Prepare());
        QCOMPARE(engine.PageCount(), 1);
        QVERIFY(!PageTexts(engine, 0).isEmpty());
        Report::ReportPreview preview(engine);
        QVERIFY(preview.findChild<QWidget *>(QStringLiteral("PreviewPage"))->width() > 0);
    }

    // Values a data set holds that no format can show as asked print as what they are.
    void valuesOutOfRangePrintAsTheyAre_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole number past 64 bits") << "fkNumeric" << "%d t" << QVariant(1e19) << "10000000000000000000 t";
        QTest::newRow("negative past 64 bits") << "fkNumeric" << "%d" << QVariant(-1e19) << "-10000000000000000000";
        QTest::newRow("date of 1e300") << "fkDateTime" << "dd/mm/yyyy" << QVariant(1e300) << "1e+300";
        QTest::newRow("date of text 1e300") << "fkDateTime" << "dd/mm/yyyy" << QVariant(QStringLiteral("1e300")) << "1e300";
        QTest::newRow("date of a year past 9999") << "fkDateTime" << "dd/mm/yyyy" << QVariant(3e6) << "3000000";
    }
    void valuesOutOfRangePrintAsTheyAre()
    {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        const QByteArray xml = QStringLiteral(R"(<TfrxReport><TfrxReportPage Name="P">
<TfrxMasterData Name="Master" Height="40" DataSet="Rows"><TfrxMemoView Name="M" Width="300" Height="40" Text="[Rows.&quot;X&quot;]" DisplayFormat.Kind="%1" DisplayFormat.FormatStr="%2"/></TfrxMasterData></TfrxReportPage></TfrxReport>)")
                                   .arg(kind, format)
                                   .toUtf8();
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(xml, QStringLiteral("v.fr3"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("X")}, {{value}});
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        QCOMPARE(PageTexts(engine, 0), QStringList{expected});
    }

    // However the pages are drawn (in order, backwards, page 1 between slices of the count), the
    // report statement runs once and the pages show the statement's rows.
    void reportStatementRunsOnce_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("order");
        for (int rows : {0, 7, 260})
            for (const char *order : {"forward", "backward", "while counting"})
                QTest::addRow("%d rows, %s", rows, order) << rows << QString::fromLatin1(order);
    }

    void reportStatementRunsOnce()
    {
        QFETCH(int, rows);
        QFETCH(QString, order);
        static int made = 0;
        const QString file = ThreeUnitsFile(m_dir + QStringLiteral("/once%1.mdb").arg(++made), rows);
        Connection connection;
        OpenOn(connection, file);
        int runs = 0;
        sqlite3_trace_v2(connection.Handle(), SQLITE_TRACE_STMT, &CountReportRuns, &runs);
        Query query(&connection);
        query.SQL().Add(AllUnitsStatement());
        query.Open();

        // The expected pages: the same template over the statement's rows held in memory.
        QStringList fields;
        for (int i = 0; i < query.FieldCount(); ++i)
            fields << query.Fields(i)->FieldName();
        QVector<QVariantList> held;
        for (query.First(); !query.Eof(); query.Next()) {
            QVariantList row;
            for (int i = 0; i < query.FieldCount(); ++i)
                row << query.Fields(i)->Value();
            held << row;
        }
        QCOMPARE(held.size(), rows);
        query.First();
        RowsDataSet memory(QStringLiteral("EventQueryDataSet"), fields, held);
        const QString templateFile =
            qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/resources/reports/HalverinUSB Event All_Report.fr3");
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
            engine.BeginPrepare();
            const QStringList first = PageTexts(engine, 0);
            while (!engine.PageCountKnown()) {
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
                const int drawn = order == QLatin1String("forward") ? page : engine.PageCount() - 1 - page;
                if (order == QLatin1String("forward"))
                    texts += PageTexts(engine, drawn);
                else
                    texts = PageTexts(engine, drawn) + texts;
            }
        }
        QCOMPARE(engine.PageCount(), expected.Engine().PageCount());
        QCOMPARE(texts, expectedTexts);
        QCOMPARE(runs, 1);
    }

    // The preview opens on page 1 while the pages are counted; moving to the last page, printing
    // and export wait for the count, so paper never shows "...".
    void previewShowsPageOneWhileCounting()
    {
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(LayoutTemplate(), QStringLiteral("layout"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, UnitRows({150, 150}));
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        const int pages = engine.PageCount();
        QVERIFY(pages > 20);
        {
            engine.BeginPrepare();
            Report::ReportPreview preview(engine);
            QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("PageCount"))->text(), QStringLiteral(" of ... "));
            QVERIFY(!engine.PageCountKnown());
            preview.LastPage();
            QCOMPARE(preview.CurrentPage(), pages - 1);
            QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("PageCount"))->text(), QStringLiteral(" of %1 ").arg(pages));
        }
        {
            engine.BeginPrepare();
            Report::ReportPreview preview(engine);
            preview.findChild<QSpinBox *>(QStringLiteral("PageNumber"))->setValue(1);
            preview.NextPage();
            QCOMPARE(preview.CurrentPage(), 1);
            const QString path = m_dir + QStringLiteral("/counted.pdf");
            preview.SetPdfFileForTests(path);
            preview.ExportToPdf();
            QVERIFY(engine.PageCountKnown());
            QFile pdf(path);
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            const QByteArray bytes = pdf.readAll();
            QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), pages);
        }
        {
            // Left alone, the preview counts between the window's events.
            engine.BeginPrepare();
            Report::ReportPreview preview(engine);
            QTRY_VERIFY(engine.PageCountKnown());
            QCOMPARE(engine.PageCount(), pages);
            QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("PageCount"))->text(), QStringLiteral(" of %1 ").arg(pages));
            QVERIFY(PageTexts(engine, 0).contains(QStringLiteral("Page 1 of %1").arg(pages)));
        }
    }

    // Each print's copy of the rows is dropped when its preview closes, and nothing of the report
    // keeps a read of the database: another program's checkpoint then completes.
    void previewClosedLeavesNoCopyAndNoRead()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Report rows")));
        const QString file = ThreeUnitsFile(m_dir + QStringLiteral("/closed.mdb"), 400);
        Connection connection;
        OpenOn(connection, file);
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
        const auto checkpointBusy = [other] {
            sqlite3_exec(other, "INSERT INTO EquipmentTable (SerialNumber) VALUES ('X')", nullptr, nullptr, nullptr);
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(other, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &st, nullptr);
            const int busy = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
            sqlite3_finalize(st);
            return busy;
        };
        const auto tempTables = [&connection] {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(connection.Handle(), "SELECT count(*) FROM sqlite_temp_master", -1, &st, nullptr);
            const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
            sqlite3_finalize(st);
            return n;
        };
        const QString templateFile =
            qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/resources/reports/HalverinUSB Event All_Report.fr3");
        for (int print = 1; print <= 5; ++print) {
            Query query(&connection);
            query.SQL().Add(AllUnitsStatement());
            query.Open();
            DataSetReportSource source(QStringLiteral("EventQueryDataSet"), &query);
            TfrxReport report;
            QVERIFY(report.LoadFromFile(templateFile, true));
            report.AddDataSet(&source);
            int busyWhileOpen = -1;
            int copiesWhileOpen = -1;
            const QString pdf = m_dir + QStringLiteral("/closed%1.pdf").arg(print);
            QTimer::singleShot(0, [&] {
                auto *preview = qobject_cast<Report::ReportPreview *>(QApplication::activeModalWidget());
                QVERIFY(preview);
                // The statement is still being read while the preview counts: the check sees it.
                busyWhileOpen = checkpointBusy();
                copiesWhileOpen = tempTables();
                preview->SetPdfFileForTests(pdf);
                preview->ExportToPdf();
                preview->close();
            });
            report.ShowReport();
            QVERIFY(QFile::exists(pdf));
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
        const auto scalar = [&connection](const char *sql) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(connection.Handle(), sql, -1, &st, nullptr);
            const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
            sqlite3_finalize(st);
            return n;
        };
        const QString templateFile =
            qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/resources/reports/HalverinUSB Event All_Report.fr3");
        const auto print = [&](const std::function<void(DataSetReportSource &)> &whileOpen) {
            Query query(&connection);
            query.SQL().Add(AllUnitsStatement());
            query.Open();
            DataSetReportSource source(QStringLiteral("EventQueryDataSet"), &query);
            TfrxReport report;
            QVERIFY(report.LoadFromFile(templateFile, true));
            report.AddDataSet(&source);
            QVERIFY(report.PrepareReport());
            whileOpen(source);
            report.Engine().ReleaseData();
        };
        QString blocked;
        {
            // A statement on the handle in the middle of its steps (the data sets end theirs before
            // any write, so it is a bare one here).
            sqlite3_stmt *reading = nullptr;
            QCOMPARE(sqlite3_prepare_v2(connection.Handle(), "select * from DownloadReqTable", -1, &reading, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_step(reading), SQLITE_ROW);
            const auto finalize = qScopeGuard([reading] { sqlite3_finalize(reading); });
            print([&](DataSetReportSource &source) {
                blocked = source.CopyTable();
                QCOMPARE(scalar(qPrintable(QStringLiteral("select count(*) from temp.") + blocked)), 300);
            });
            QCOMPARE(scalar("select count(*) from sqlite_temp_master"), 1);
            QCOMPARE(scalar(qPrintable(QStringLiteral("select count(*) from temp.") + blocked)), 0);
        }
        print([&](DataSetReportSource &source) { QVERIFY(source.CopyTable() != blocked); });
        QCOMPARE(scalar("select count(*) from sqlite_temp_master"), 0);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestReportEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportengine.moc"
