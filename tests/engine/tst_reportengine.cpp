// The band report engine: reading templates, laying pages out in two passes, drawing them (the
// texts and their places as a recording paint device sees them), expressions, the preview and the
// PDF export.
#include "reports/engine/ReportExpression.h"
#include "reports/engine/ReportOutput.h"
#include "reports/engine/ReportPreview.h"
#include "engine/PageTexts.h"
#include "support/TestFiles.h"
#include "support/ReportEngineFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QScopeGuard>
#include <QSpinBox>
#include <QtTest>

namespace {

// Object positions in templates are screen pixels: 96 per inch.
QString Px(double mm) { return QString::number(mm * 96 / 25.4, 'f', 4); }

// A page 100 mm high with 10 mm margins: 80 mm of bands, of which the footer takes 10.
QByteArray LayoutTemplate(bool reprint = true)
{
    // Heights go in as pixels: Px(10) is 10 × 96 / 25.4 ≈ 37.7953. Every band is 10 mm high, every
    // memo spans the 80 mm between the margins, and reprint sets the group header's
    // ReprintOnNewPage.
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

// Rows of (unit, number) for the layout template's data set; the numbers run on across units,
// starting from 1.
QVector<QVariantList> UnitRows(const QVector<int> &perUnit)
{
    QVector<QVariantList> rows;
    int n = 0;
    // Example: {2, 1} gives (U1, 1), (U1, 2), (U2, 3).
    for (int u = 0; u < perUnit.size(); ++u)
        for (int i = 0; i < perUnit[u]; ++i)
            rows.push_back({QStringLiteral("U%1").arg(u + 1), ++n});
    return rows;
}

// One page 100 mm square, 10 mm margins, whose title holds one memo at 10 mm, 10 mm.
QByteArray OneMemoTemplate(double widthMm, double heightMm, int points, const QString &attrs)
{
    // The title band is 50 mm high. The memo's Left and Top of 10 mm inside the 10 mm margins
    // place it at 20 mm, 20 mm on the page. The same long text is used each time, so a small memo
    // overflows.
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
    // 1000 pixels at 10 pixels a millimetre cover the whole 100 mm page.
    QImage image(1000, 1000, QImage::Format_RGB32);
    // A white background, so any other colour counts as ink.
    image.fill(Qt::white);
    QPainter p(&image);
    // Scaling turns each of the engine's millimetres into ten pixels.
    p.scale(10, 10);
    engine.DrawPage(p, 0);
    // Ends painting before the image is returned.
    p.end();
    return image;
}

// A page of a multi-page template, from what it holds: "" nothing, else "+"-joined parts among
// "title", "header", "rows" and "footer", each a band 10 mm high with one memo naming the page.
QString PageOf(int n, const QString &parts)
{
    QString bands;
    // Every band names the data set "Rows" and holds one memo 80 mm wide and 10 mm high, named
    // after its part and page: page 2's title band is "Title2", with memo "TitleM2" reading "Title
    // 2".
    const auto band = [&](const char *kind, const char *part, const QString &text) {
        bands += QStringLiteral(R"(<%1 Name="%2%3" Height="%4" DataSet="Rows"><TfrxMemoView Name="%2M%3" Width="%5" Height="%4" Text="%6"/></%1>)")
                     .arg(QLatin1String(kind), QLatin1String(part)).arg(n).arg(Px(10), Px(80), text);
    };
    // Empty parts are skipped, so "" makes a page with no bands; a part not among the four adds
    // nothing.
    for (const QString &part : parts.split(u'+', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("title"))
            band("TfrxReportTitle", "Title", QStringLiteral("Title %1").arg(n));
        else if (part == QLatin1String("header"))
            band("TfrxPageHeader", "Header", QStringLiteral("Header %1").arg(n));
        else if (part == QLatin1String("rows"))
            band("TfrxMasterData", "Rows", QStringLiteral("Row [Rows.&quot;N&quot;] of %1").arg(n));
        else if (part == QLatin1String("footer"))
            band("TfrxPageFooter", "Footer", QStringLiteral("Footer %1").arg(n));
    }
    // Each page is 100 mm square with 10 mm margins and is named "P" followed by its number.
    return QStringLiteral(R"(<TfrxReportPage Name="P%1" PaperWidth="100" PaperHeight="100" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">%2</TfrxReportPage>)")
        .arg(n)
        .arg(bands);
}

// A title, rows and a footer on a page 100 mm square with 10 mm margins, each band's memo 10 mm
// high (the footer's 5); the page's attributes and the bands' heights as given.
QByteArray FitTemplate(const QString &pageAttrs, const QString &titleHeight, const QString &rowsHeight,
                       const QString &footerHeight, const QString &extraBand)
{
    // The heights are raw template values, so tests can pass negative or zero ones. The memos are
    // 60 mm wide, 10 mm high for title and rows and 5 mm for the footer, and the extra band sits
    // between title and rows.
    return QStringLiteral(R"(<TfrxReport><TfrxReportPage Name="P" PaperWidth="100" PaperHeight="100" %1>
<TfrxReportTitle Name="Title" Top="1" Height="%2"><TfrxMemoView Name="T" Width="%5" Height="%6" Text="Title"/></TfrxReportTitle>
%8
<TfrxMasterData Name="Master" Top="3" Height="%3" DataSet="Rows"><TfrxMemoView Name="M" Width="%5" Height="%6" Text="Row [Rows.&quot;N&quot;]"/></TfrxMasterData>
<TfrxPageFooter Name="Foot" Top="4" Height="%4"><TfrxMemoView Name="F" Width="%5" Height="%7" Text="Foot"/></TfrxPageFooter>
</TfrxReportPage></TfrxReport>)")
        .arg(pageAttrs, titleHeight, rowsHeight, footerHeight, Px(60), Px(10), Px(5), extraBand)
        .toUtf8();
}
} // namespace

// ReportTestState gives the log m_log that Logger() fills, the output folder m_dir and the setup
// StartReportTests.
class TestReportEngine : public QObject, ReportTestState {
    Q_OBJECT
private slots:
    void initTestCase() { StartReportTests(); }
    // Cleared before each test, so each log check sees only that test's lines.
    void init() { m_log.clear(); }

    void readsEveryBandAndObjectKind()
    {
        // The bands are written out of order, footer first, to check that they are read back in
        // designer order.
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
        // A 4 × 3 PNG whose size the reader must recover.
        QImage(4, 3, QImage::Format_RGB32).save(&png, "PNG");
        // The picture property is written as hex: a prefix, the class name "TPngImage", then the
        // PNG's bytes.
        const QByteArray hex = QByteArray("09") + QByteArray("TPngImage").toHex() + png.data().toHex();
        // The placeholder in the picture attribute is swapped for that hex text.
        const Report::Definition def = Report::ReadTemplate(QByteArray(xml).replace("%PNG%", hex), QStringLiteral("kinds.fr3"), Logger());
        // A template with only known kinds logs nothing.
        QCOMPARE(m_log, QStringList());
        QCOMPARE(def.name, QStringLiteral("Kinds"));
        QVERIFY(def.doublePass);
        QCOMPARE(def.dataSets, QStringList{QStringLiteral("Rows")});
        QCOMPARE(def.variables.size(), 2);
        // An unquoted "0" reads as a 64-bit integer; the quoted 'Loads' reads as text without its
        // quotes.
        QCOMPARE(def.variables[0].value, QVariant(qint64(0)));
        QCOMPARE(def.variables[1].value, QVariant(QStringLiteral("Loads")));
        QCOMPARE(def.pages.size(), 1);
        const Report::Page &p = def.pages[0];
        // poLandscape sets the landscape flag; the paper keeps its width of 297 mm as written.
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
        // 37.79528 pixels at 96 per inch is 10 mm.
        QVERIFY(qAbs(p.bands.last().height - 10.0) < 1e-4);   // 37.795 px
        // The XML entities become plain quotes in the condition.
        QCOMPARE(p.bands[2].condition, QStringLiteral("Rows.\"U\""));
        QVERIFY(p.bands[2].reprintOnNewPage && p.bands[2].startNewPage);
        QCOMPARE(p.bands[3].dataSet, QStringLiteral("Rows"));
        QVERIFY(p.bands[3].printIfDetailEmpty);

        const QVector<Report::Object> &o = p.bands[0].objects;
        QCOMPARE(o.size(), 5);
        QVERIFY(std::holds_alternative<Report::Memo>(o[0].view));
        const Report::Memo &memo = std::get<Report::Memo>(o[0].view);
        // Pixels become millimetres: Left 96 px = 25.4 mm, Width 192 px = 50.8 mm, Height 19 px =
        // 19 × 25.4 / 96.
        QCOMPARE(o[0].rect, QRectF(25.4, 0, 50.8, 19 * 25.4 / 96));
        // The CR LF pair in the text reads as a single newline.
        QCOMPARE(memo.text, QStringLiteral("a\nb"));
        // A font height of −16 pixels at 96 per inch is 16 × 72 / 96 = 12 points.
        QCOMPARE(memo.font.pointSize, 12.0);
        // The test expects style 5 to read as bold and underline without italic.
        QVERIFY(memo.font.bold && !memo.font.italic && memo.font.underline);
        QCOMPARE(memo.font.color, QColor(128, 0, 0));
        QCOMPARE(memo.align, Qt::AlignRight | Qt::AlignVCenter);
        QVERIFY(!memo.wordWrap);
        // Frame.Typ 8 reads as the bottom line alone.
        QCOMPARE(o[0].frame.lines, int(Report::Frame::Bottom));
        QCOMPARE(o[0].frame.color, QColor(128, 128, 128));
        QCOMPARE(o[0].fill, QColor(0, 0, 255));   // blue-green-red order
        QCOMPARE(memo.formatKind, Report::Format::Kind::Numeric);
        QCOMPARE(memo.formatString, QStringLiteral("%2.2ft"));
        // Two highlights: one from the Highlight attributes on the memo and one from the
        // Highlights list. The first is visible by default; the second says Visible="False".
        QCOMPARE(memo.highlights.size(), 2);
        QCOMPARE(memo.highlights[0].fontColor, QColor(255, 0, 0));
        QVERIFY(memo.highlights[0].visible);
        QVERIFY(!memo.highlights[1].visible);
        QVERIFY(std::holds_alternative<Report::Line>(o[1].view));
        QVERIFY(std::get<Report::Line>(o[1].view).diagonal);
        QCOMPARE(std::get<Report::Shape>(o[2].view).kind, Report::ShapeKind::Ellipse);
        QVERIFY(std::holds_alternative<Report::Gradient>(o[3].view));
        QVERIFY(!std::get<Report::Gradient>(o[3].view).horizontal);
        // 16777215 is 0xFFFFFF, white.
        QCOMPARE(std::get<Report::Gradient>(o[3].view).endColor, QColor(Qt::white));
        // The picture decodes from the hex back into the 4 × 3 image.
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
        // One line per unknown element, naming the file without its folder; the memo inside the
        // skipped band adds no line of its own.
        QCOMPARE(m_log, (QStringList{
                            QStringLiteral("Report template \"odd.fr3\": unknown band kind \"TfrxChild\" (Child1) skipped"),
                            QStringLiteral("Report template \"odd.fr3\": unknown object kind \"TfrxBarcodeView\" (Code1) skipped"),
                            QStringLiteral("Report template \"odd.fr3\": unknown report element kind \"TfrxDialogPage\" (Dlg) skipped")}));
        // Only the master band is left, and it holds only the memo named Kept.
        QCOMPARE(def.pages[0].bands.size(), 1);
        QCOMPARE(def.pages[0].bands[0].objects.size(), 1);
    }

    void pagesBreakWithFooterOnEveryPage()
    {
        // 80 mm per page, footer 10: title + group header + 5 rows on page 1 (70 mm).
        Report::Engine engine;
        // The engine's log goes to m_log as well, which must stay empty.
        engine.SetLogSink(Logger());
        engine.SetDefinition(Report::ReadTemplate(LayoutTemplate(), QStringLiteral("layout"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, UnitRows({12}));
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        // Page 1 holds title, group header and rows 1–5 (70 mm); page 2 the repeated header and
        // rows 6–11 (70 mm); page 3 the header, row 12, the group footer and the summary.
        QCOMPARE(engine.PageCount(), 3);
        QCOMPARE(PageTexts(engine, 0), (QStringList{"Title", "Unit U1", "Row 1", "Row 2", "Row 3", "Row 4", "Row 5", "Page 1 of 3"}));
        // The group header repeats at the top of the next page while its group lasts.
        QCOMPARE(PageTexts(engine, 1), (QStringList{"Unit U1", "Row 6", "Row 7", "Row 8", "Row 9", "Row 10", "Row 11", "Page 2 of 3"}));
        QCOMPARE(PageTexts(engine, 2), (QStringList{"Unit U1", "Row 12", "End U1", "Summary", "Page 3 of 3"}));
        for (int page = 0; page < 3; ++page) {
            // Each page's placements end with the footer, placed at the bottom of the band area.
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
        // Unit U1 has rows 1–2, U2 has row 3 and U3 has rows 4–8.
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, UnitRows({2, 1, 5}));
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        QCOMPARE(engine.PageCount(), 3);
        // Seven 10 mm bands fill the 70 mm above the footer, so U2's group footer moves to page 2.
        QCOMPARE(PageTexts(engine, 0), (QStringList{"Title", "Unit U1", "Row 1", "Row 2", "End U1", "Unit U2", "Row 3", "Page 1 of 3"}));
        // Without "reprint on new page" a continued group starts the page with its rows.
        QCOMPARE(PageTexts(engine, 1), (QStringList{"End U2", "Unit U3", "Row 4", "Row 5", "Row 6", "Row 7", "Row 8", "Page 2 of 3"}));
        // Page 3 closes U3 and adds the summary.
        QCOMPARE(PageTexts(engine, 2), (QStringList{"End U3", "Summary", "Page 3 of 3"}));
    }

    void pagesAreDrawnAgainInAnyOrder()
    {
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(LayoutTemplate(), QStringLiteral("layout"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, UnitRows({30, 40}));
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        // The last page is drawn before the first, and each is drawn again afterwards, to show
        // that drawing one page does not change another.
        const QStringList last = PageTexts(engine, engine.PageCount() - 1);
        const QStringList first = PageTexts(engine, 0);
        QCOMPARE(PageTexts(engine, engine.PageCount() - 1), last);
        QCOMPARE(PageTexts(engine, 0), first);
        QCOMPARE(first.first(), QStringLiteral("Title"));
        // Row 70 is the last of the 30 + 40 rows.
        QVERIFY(last.contains(QStringLiteral("Row 70")));
    }

    // Text too big for its memo is cut at the memo's edges, however it is aligned or wrapped.
    void memoTextStaysInsideItsMemo_data()
    {
        QTest::addColumn<double>("width");    // mm
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("attrs");
        QTest::addColumn<bool>("inked");
        // 16-point text in a 20 × 6 mm memo wraps into more lines than fit.
        QTest::newRow("wrapped, more lines than fit") << 20.0 << 6.0 << QStringLiteral("WordWrap=\"True\"") << true;
        QTest::newRow("one line, too long") << 15.0 << 8.0 << QStringLiteral("WordWrap=\"False\"") << true;
        QTest::newRow("right, too long") << 15.0 << 8.0 << QStringLiteral("WordWrap=\"False\" HAlign=\"haRight\"") << true;
        QTest::newRow("centred at the bottom") << 12.0 << 5.0 << QStringLiteral("HAlign=\"haCenter\" VAlign=\"vaBottom\"") << true;
        // The memo is smaller than the gaps it keeps round its text, so nothing need be drawn, but
        // no ink may fall outside it either.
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
        // Cases that expect text check that at least one pixel of it lies inside.
        if (inked)
            QVERIFY(inside > 0);
    }

    // A memo's font is kept between draws; a new definition's fonts replace it.
    void newDefinitionDrawsItsOwnFonts()
    {
        Report::Engine engine;
        QVector<int> heights;
        // The font alternates between 8 and 24 points on one engine, with a new definition each
        // time.
        for (const int points : {8, 24, 8, 24}) {
            engine.SetDefinition(Report::ReadTemplate(OneMemoTemplate(60, 30, points, QString()), QStringLiteral("memo"), Logger()));
            QVERIFY(engine.Prepare());
            const QImage image = DrawnImage(engine);
            // Top and bottom start past each other, so the first ink pixel sets both.
            int top = image.height(), bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                        top = qMin(top, y);
                        bottom = qMax(bottom, y);
                    }
            // Some ink must have been drawn.
            QVERIFY(bottom >= top);
            heights << bottom - top + 1;
        }
        // The ink of a 24-point memo must be more than twice as tall as that of the 8-point one; a
        // font kept from the previous definition would fail this.
        QVERIFY2(heights[1] > 2 * heights[0] && heights[3] > 2 * heights[2], qPrintable(QString::number(heights[1])));
        // The second 8-point draw matches the first, so the 24-point font of the definition in
        // between was not kept.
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
        // With no rows there is no group header, row or group footer; the title, summary and
        // footer still print on one page.
        QCOMPARE(PageTexts(engine, 0), (QStringList{"Title", "Summary", "Page 1 of 1"}));
    }

    void prepareCanBeCancelled()
    {
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(LayoutTemplate(), QStringLiteral("layout"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, UnitRows({100}));
        engine.AddDataSet(&rows);
        int calls = 0;
        // The callback asks to continue while fewer than 3 pages are made. It is called three
        // times, and the third call answers no, so Prepare returns false.
        QVERIFY(!engine.Prepare([&calls](qint64, qint64, int pages) { ++calls; return pages < 3; }));
        QCOMPARE(calls, 3);
        // A cancelled preparation leaves no pages.
        QCOMPARE(engine.PageCount(), 0);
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
        // Counts page objects as "/Type /Page" followed by a newline or a space, which leaves out
        // "/Type /Pages".
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), engine.PageCount());
        pdf.close();
        // A cancelled export leaves the earlier file as it was.
        QVERIFY(!Report::ExportPdf(engine, path, [](int done, int) { return done < 2; }));
        // The file still holds the bytes of the first export.
        QCOMPARE(TestFiles::FileBytes(path), bytes);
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
        // The label shows the count between spaces, such as " of 7 ".
        QCOMPARE(count->text(), QStringLiteral(" of %1 ").arg(engine.PageCount()));
        preview.LastPage();
        QCOMPARE(preview.CurrentPage(), engine.PageCount() - 1);
        preview.NextPage();
        // Next on the last page stays there.
        QCOMPARE(preview.CurrentPage(), engine.PageCount() - 1);
        // The spin box counts from 1, so 3 means page index 2.
        preview.findChild<QSpinBox *>(QStringLiteral("PageNumber"))->setValue(3);
        QCOMPARE(preview.CurrentPage(), 2);
        preview.FirstPage();
        preview.PriorPage();
        // Prior on the first page stays there.
        QCOMPARE(preview.CurrentPage(), 0);
        preview.SetZoom(Report::ReportPreview::ZoomMode::Percent, 200);
        const double twice = preview.Scale();
        preview.SetZoom(Report::ReportPreview::ZoomMode::Percent, 100);
        // Percent zoom scales linearly: 200 gives twice the scale of 100.
        QCOMPARE(twice, 2 * preview.Scale());
        // The page widget is the paper's 100 mm width times the scale, rounded.
        QCOMPARE(preview.findChild<QWidget *>(QStringLiteral("PreviewPage"))->width(), qRound(100 * preview.Scale()));
        // The page keys turn pages even while the zoom box has the focus.
        auto *zoom = preview.findChild<QComboBox *>(QStringLiteral("ZoomBox"));
        const int zoomIndex = zoom->currentIndex();
        preview.FirstPage();
        // PageDown sent to the zoom box turns the page instead of changing the box's entry.
        QTest::keyClick(zoom, Qt::Key_PageDown);
        QCOMPARE(preview.CurrentPage(), 1);
        QTest::keyClick(zoom, Qt::Key_PageUp);
        QCOMPARE(preview.CurrentPage(), 0);
        // The zoom choice did not move.
        QCOMPARE(zoom->currentIndex(), zoomIndex);
        const QString path = m_dir + QStringLiteral("/preview.pdf");
        // The export writes to this path, which is then checked to exist.
        preview.SetPdfFileForTests(path);
        preview.ExportToPdf();
        QVERIFY(QFile::exists(path));
    }

    void deepExpressionNestingIsRefused_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("refused");
        // At the bound the expression still evaluates; one level more is refused.
        QTest::newRow("at the bound") << Report::Expression::kMaxNesting << false;
        QTest::newRow("one past the bound") << Report::Expression::kMaxNesting + 1 << true;
        // Far deeper nestings must be refused the same way.
        QTest::newRow("5,000 levels") << 5000 << true;
        QTest::newRow("50,000 levels") << 50000 << true;
    }
    void deepExpressionNestingIsRefused()
    {
        QFETCH(int, depth);
        QFETCH(bool, refused);
        // Example: depth 2 gives "((1 = 1))".
        const QString expression = QString(depth, u'(') + QStringLiteral("1 = 1") + QString(depth, u')');
        if (refused)
            QVERIFY_THROWS_EXCEPTION(EReportError, Report::Expression::Evaluate(expression, {}));
        else
            QVERIFY(Report::Expression::IsTrue(expression, {}));

        // In a template it is refused when the template is read, naming the template and the place.
        const QString quoted = expression.toHtmlEscaped().replace(u'"', QLatin1String("&quot;"));
        // The same expression as a memo's bracketed text, as a highlight condition and as a group
        // condition, each with the place the message must name.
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
                // Reading may succeed only when the depth is allowed.
                QVERIFY2(!refused, qPrintable(where));
            } catch (const EReportError &e) {
                QVERIFY2(refused, qPrintable(e.Message()));
                // The message names the file as given, the place and the bound, and ends with the
                // line the place is on.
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
        // Too big for a 64-bit integer, so it reads as a double.
        QTest::newRow("variable past 64 bits") << "12345678901234567890" << none << none << QVariant(12345678901234567890.0) << 210.0 << 10.0 << none << none;
        // The largest 64-bit integer stays an integer.
        QTest::newRow("variable largest integer") << "9223372036854775807" << none << none << QVariant(qint64(9223372036854775807LL)) << 210.0 << 10.0 << none << none;
        QTest::newRow("variable 1e300") << "1e300" << none << none << QVariant(1e300) << 210.0 << 10.0 << none << none;
        // "nan" and "-inf" are not read as numbers; they stay text.
        QTest::newRow("variable nan is text") << "nan" << none << none << QVariant(QStringLiteral("nan")) << 210.0 << 10.0 << none << none;
        QTest::newRow("variable inf is text") << "-inf" << none << none << QVariant(QStringLiteral("-inf")) << 210.0 << 10.0 << none << none;
        // A paper width of 1e12 mm is cut to 10000, with one log line.
        QTest::newRow("paper width 1e12") << "1" << R"(PaperWidth="1e12")" << none << QVariant(qint64(1)) << 10000.0 << 10.0 << none
            << R"(Report template "n.fr3": page "P": PaperWidth "1e12" is out of range, 10000 used)";
        QTest::newRow("font size 1e12") << "1" << none << R"(Font.Size="1e12")" << QVariant(qint64(1)) << 210.0 << 1000.0 << none
            << R"(Report template "n.fr3": object "M": Font.Size "1e12" is out of range, 1000 used)";
        // A NaN font height is replaced by −13 pixels, which at 96 per inch is 13 × 72 / 96 = 9.75
        // points.
        QTest::newRow("font height NaN") << "1" << none << R"(Font.Height="NaN")" << QVariant(qint64(1)) << 210.0 << 9.75 << none
            << R"(Report template "n.fr3": object "M": Font.Height "NaN" is out of range, -13 used)";
        // A field width of more than 255 characters is cut to 255.
        QTest::newRow("format width past int") << "1" << none << R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2147483647d")"
            << QVariant(qint64(1)) << 210.0 << 10.0 << "%255d"
            << R"(Report template "n.fr3": object "M": display format "%2147483647d" asks for more than 255 characters, "%255d" used)";
        // A precision of more than 255 is cut to 255 as well.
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
        // One variable V, the given page attributes, and one memo that prints V with the given
        // memo attributes.
        const QByteArray xml = QStringLiteral(R"(<TfrxReport><Variables><item Name="V" Value="%1"/></Variables>
<TfrxReportPage Name="P" %2><TfrxReportTitle Name="T" Height="40"><TfrxMemoView Name="M" Width="300" Height="40" Text="[V]" %3/></TfrxReportTitle></TfrxReportPage></TfrxReport>)")
                                   .arg(variable, pageAttrs, memoAttrs)
                                   .toUtf8();
        const Report::Definition def = Report::ReadTemplate(xml, QStringLiteral("/tmp/n.fr3"), Logger());
        // Exactly the expected line, or no line at all.
        QCOMPARE(m_log, logLine.isEmpty() ? QStringList() : QStringList{logLine});
        QCOMPARE(def.variables.size(), 1);
        // The type is compared as well, since a QVariant comparison alone can match an integer
        // with an equal double.
        QCOMPARE(def.variables[0].value.metaType(), value.metaType());
        QCOMPARE(def.variables[0].value, value);
        // When unset, the paper is 210 mm wide.
        QCOMPARE(def.pages[0].paperWidth, paperWidth);
        const Report::Memo &memo = std::get<Report::Memo>(def.pages[0].bands[0].objects[0].view);
        QCOMPARE(memo.font.pointSize, pointSize);
        QCOMPARE(memo.formatString, format);

        // The page lays out, draws and shows in the preview.
        Report::Engine engine;
        engine.SetDefinition(def);
        // Even with clamped values the page prepares, draws and previews.
        QVERIFY(engine.Prepare());
        QCOMPARE(engine.PageCount(), 1);
        QVERIFY(!PageTexts(engine, 0).isEmpty());
        Report::ReportPreview preview(engine);
        // The preview's page widget has some width even for paper 10000 mm wide.
        QVERIFY(preview.findChild<QWidget *>(QStringLiteral("PreviewPage"))->width() > 0);
    }

    // Values a data set holds that no format can show as asked print as what they are.
    void valuesOutOfRangePrintAsTheyAre_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // 1e19 is past qint64, so %d cannot take it, and all the digits are printed instead.
        QTest::newRow("whole number past 64 bits") << "fkNumeric" << "%d t" << QVariant(1e19) << "10000000000000000000 t";
        QTest::newRow("negative past 64 bits") << "fkNumeric" << "%d" << QVariant(-1e19) << "-10000000000000000000";
        // A double of 1e300 is no date, so it prints as the number.
        QTest::newRow("date of 1e300") << "fkDateTime" << "dd/mm/yyyy" << QVariant(1e300) << "1e+300";
        // Text stays as written.
        QTest::newRow("date of text 1e300") << "fkDateTime" << "dd/mm/yyyy" << QVariant(QStringLiteral("1e300")) << "1e300";
        // 3e6 as a date lies past year 9999 and prints as the number.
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
        // One row, with the value in column X.
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("X")}, {{value}});
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        QCOMPARE(PageTexts(engine, 0), QStringList{expected});
    }

    // Each page of a template is laid out from its own bands, also after a page that prints
    // nothing or only its header and footer.
    void eachPageIsLaidOutFromItsOwnBands_data()
    {
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QList<QStringList>>("texts");
        const QStringList none;
        // Row texts name the template page that prints them.
        const QStringList rows2{"Row 1 of 2", "Row 2 of 2"};
        const QStringList rows3{"Row 1 of 3", "Row 2 of 3"};
        // An empty page before another still becomes a page of its own, with nothing drawn.
        QTest::newRow("empty, title") << QStringList{"", "title"} << QList<QStringList>{none, {"Title 2"}};
        QTest::newRow("title, empty") << QStringList{"title", ""} << QList<QStringList>{{"Title 1"}, none};
        QTest::newRow("header, title") << QStringList{"header", "title"} << QList<QStringList>{{"Header 1"}, {"Title 2"}};
        QTest::newRow("title, header") << QStringList{"title", "header"} << QList<QStringList>{{"Title 1"}, {"Header 2"}};
        // Rows on page 2 print after an empty page 1.
        QTest::newRow("empty, rows") << QStringList{"", "rows"} << QList<QStringList>{none, rows2};
        QTest::newRow("header and footer, rows with title")
            << QStringList{"header+footer", "title+rows+footer"}
            << QList<QStringList>{{"Header 1", "Footer 1"}, QStringList{"Title 2"} + rows2 + QStringList{"Footer 2"}};
        QTest::newRow("empty, empty, title") << QStringList{"", "", "title"} << QList<QStringList>{none, none, {"Title 3"}};
        QTest::newRow("title, empty, header") << QStringList{"title", "", "header"} << QList<QStringList>{{"Title 1"}, none, {"Header 3"}};
        QTest::newRow("header, empty, rows") << QStringList{"header", "", "rows"} << QList<QStringList>{{"Header 1"}, none, rows3};
        QTest::newRow("header, header, title and rows")
            << QStringList{"header", "header", "title+header+rows"}
            << QList<QStringList>{{"Header 1"}, {"Header 2"}, QStringList{"Title 3", "Header 3"} + rows3};
        // Rows on page 1 print there; pages 2 and 3 are laid out from their own bands.
        QTest::newRow("rows, header, empty") << QStringList{"rows", "header", ""}
                                             << QList<QStringList>{{"Row 1 of 1", "Row 2 of 1"}, {"Header 2"}, none};
        QTest::newRow("empty, header, empty") << QStringList{"", "header", ""} << QList<QStringList>{none, {"Header 2"}, none};
        // Three empty pages still give three pages.
        QTest::newRow("empty, empty, empty") << QStringList{"", "", ""} << QList<QStringList>{none, none, none};
    }
    void eachPageIsLaidOutFromItsOwnBands()
    {
        QFETCH(QStringList, pages);
        QFETCH(QList<QStringList>, texts);
        QString xml = QStringLiteral("<TfrxReport>");
        for (int i = 0; i < pages.size(); ++i)
            xml += PageOf(i + 1, pages[i]);
        xml += QStringLiteral("</TfrxReport>");
        Report::Engine engine;
        engine.SetLogSink(Logger());
        engine.SetDefinition(Report::ReadTemplate(xml.toUtf8(), QStringLiteral("pages.fr3"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("N")}, {{1}, {2}});
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        // Here each template page gives one prepared page.
        QCOMPARE(engine.PageCount(), texts.size());
        for (int page = 0; page < texts.size(); ++page) {
            QCOMPARE(PageTexts(engine, page), texts[page]);
            // Each placement must point into its own template page's bands, never into another
            // page's.
            const QVector<Report::Band> &own = engine.GetDefinition().pages[page].bands;
            for (const Report::Placement &pl : engine.PagePlacements(page))
                QVERIFY(pl.band >= own.data() && pl.band < own.data() + own.size());
        }
        // No page logs a line.
        QCOMPARE(m_log, QStringList());
    }

    // The language has no arithmetic: text it cannot read is refused when the template is read,
    // naming the template and the place, instead of printing what stood before it.
    void expressionTextLeftOverIsRefused_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("error");
        const QString memo = QStringLiteral(R"(<TfrxMasterData Name="Master" Height="20" DataSet="Rows"><TfrxMemoView Name="M" Text="%1"/></TfrxMasterData>)");
        const QString highlight = QStringLiteral(R"(<TfrxMasterData Name="Master" Height="20" DataSet="Rows"><TfrxMemoView Name="Lit" Text="x" Highlight.Condition="%1"/></TfrxMasterData>)");
        const QString group = QStringLiteral(R"(<TfrxGroupHeader Name="Group" Height="20" Condition="%1"/><TfrxMasterData Name="Master" Height="20" DataSet="Rows"/>)");
        // The reader stops after "1" and refuses the "/0" it cannot read.
        QTest::newRow("[1/0]") << memo.arg("[1/0]") << R"(object "M": text "/0" left over in expression "1/0")";
        QTest::newRow("[0/0]") << memo.arg("Weight [0/0] t") << R"(object "M": text "/0" left over in expression "0/0")";
        // "div" is not an operator either.
        QTest::newRow("[1 div 0]") << memo.arg("[1 div 0]") << R"(object "M": text "div 0" left over in expression "1 div 0")";
        // The message shows the expression with its entities decoded.
        QTest::newRow("field times two") << memo.arg("[Rows.&quot;N&quot; * 2]")
                                         << R"(object "M": text "* 2" left over in expression "Rows."N" * 2")";
        // A minus before a name has no operand after it.
        QTest::newRow("minus before a name") << memo.arg("[-&lt;Rows.&quot;N&quot;&gt;]")
                                             << R"(object "M": no operand at "-<Rows."N">" in expression "-<Rows."N">")";
        QTest::newRow("highlight 1/0 = 1") << highlight.arg("1/0 = 1") << R"(object "Lit": text "/0 = 1" left over in expression "1/0 = 1")";
        QTest::newRow("highlight after and") << highlight.arg("1 = 1 and / 2")
                                             << R"(object "Lit": no operand at "/ 2" in expression "1 = 1 and / 2")";
        QTest::newRow("group condition") << group.arg("Rows.&quot;N&quot; div 10")
                                         << R"(band "Group": text "div 10" left over in expression "Rows."N" div 10")";
        // Long texts are cut to 40 characters followed by "...": the 100 x's left over become 40
        // x's, and the expression "1 " plus 100 x's keeps "1 " and 38 x's.
        QTest::newRow("long leftover is cut in the message")
            << memo.arg("[1 " + QString(100, u'x') + "]")
            << QStringLiteral(R"(object "M": text "%1..." left over in expression "1 %2...")").arg(QString(40, u'x'), QString(38, u'x'));
    }
    void expressionTextLeftOverIsRefused()
    {
        QFETCH(QString, band);
        QFETCH(QString, error);
        const QByteArray xml = (QStringLiteral(R"(<TfrxReport><TfrxReportPage Name="P">)") + band +
                                QStringLiteral("</TfrxReportPage></TfrxReport>")).toUtf8();
        try {
            Report::ReadTemplate(xml, QStringLiteral("/tmp/left.fr3"), Logger());
            // A template that reads without error fails the test.
            QFAIL("the template was read");
        } catch (const EReportError &e) {
            // Unlike the log lines, the message gives the path as passed, folder included.
            QCOMPARE(e.Message(), QStringLiteral("The report template \"/tmp/left.fr3\" cannot be read: %1 (line 1)").arg(error));
        }
    }

    // What the templates write is still read whole.
    void expressionsTheTemplatesWrite_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("value");
        // The field gives −2, so the comparison is true.
        QTest::newRow("field in angles") << R"(<Rows."N"> < 0)" << QVariant(true);
        // The variable gives 0, so "<> 0" is false.
        QTest::newRow("variable in angles") << "<FromDate> <> 0" << QVariant(false);
        QTest::newRow("field") << R"(Rows."N")" << QVariant(-2);
        // (true and true) or (2 >= 2.5) is true.
        QTest::newRow("grouped, and, or") << "(1 = 1) and ('a' < 'b') or 2 >= 2.5" << QVariant(true);
        // The blanks around are ignored, and the number reads as a 64-bit integer.
        QTest::newRow("blanks around") << "  1  " << QVariant(qint64(1));
        // Nothing gives an invalid QVariant, which prints as empty text.
        QTest::newRow("nothing") << "" << QVariant();
    }
    void expressionsTheTemplatesWrite()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, value);
        Report::Expression::Scope scope;
        // Every field reads −2 and every variable reads 0.
        scope.field = [](const QString &, const QString &) { return QVariant(-2); };
        scope.variable = [](const QString &) { return QVariant(0); };
        QCOMPARE(Report::Expression::Evaluate(expression, scope), value);
        // With this scope [Page#] expands to "0", and the second bracket to the value's text,
        // giving for example "0 true", or "0 " when there is nothing.
        QCOMPARE(Report::Expression::Expand(QStringLiteral("[Page#] [%1]").arg(expression), scope,
                                            [](const QVariant &v) { return v.toString(); }),
                 QStringLiteral("0 ") + value.toString());
    }

    // A band holds its objects and is never negative, margins leave room on the paper and a footer
    // fits the page: each with one line naming the template and the object. Every band then lies
    // on the paper below the one before it, and no text is drawn over another.
    void unusableBandsAndMarginsAreFitted_data()
    {
        QTest::addColumn<QString>("pageAttrs");
        QTest::addColumn<QString>("titleHeight");
        QTest::addColumn<QString>("rowsHeight");
        QTest::addColumn<QString>("footerHeight");
        QTest::addColumn<QString>("extraBand");
        QTest::addColumn<QString>("logLine");
        const QString margins = QStringLiteral(R"(LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10")");
        const QString ten = Px(10);
        const QString five = Px(5);
        const QString none;
        // A negative height of −10 mm (−37.7953 px) is raised to the 10 mm its memo takes.
        QTest::newRow("negative rows") << margins << ten << Px(-10) << five << none
            << R"(Report template "fit.fr3": band "Master": Height "-37.7953" is less than its objects take, 10 mm used)";
        // A height of zero is raised to 10 mm in the same way.
        QTest::newRow("rows of height 0") << margins << ten << "0" << five << none
            << R"(Report template "fit.fr3": band "Master": Height "0" is less than its objects take, 10 mm used)";
        // 4 mm (15.1181 px) is less than the 10 mm memo.
        QTest::newRow("rows lower than their memo") << margins << ten << Px(4) << five << none
            << R"(Report template "fit.fr3": band "Master": Height "15.1181" is less than its objects take, 10 mm used)";
        QTest::newRow("negative title") << margins << Px(-30) << ten << five << none
            << R"(Report template "fit.fr3": band "Title": Height "-113.3858" is less than its objects take, 10 mm used)";
        // An empty band with a negative height gets 0 mm.
        QTest::newRow("negative band without objects") << margins << ten << ten << five
            << R"(<TfrxPageHeader Name="Empty" Top="2" Height="-200"/>)"
            << R"(Report template "fit.fr3": band "Empty": Height "-200" is negative, 0 mm used)";
        // 150 + 100 mm of side margins exceed the 100 mm paper, so both become 10 mm.
        QTest::newRow("left and right past the paper")
            << R"(LeftMargin="150" RightMargin="100" TopMargin="10" BottomMargin="10")" << ten << ten << five << none
            << R"(Report template "fit.fr3": page "P": LeftMargin 150 mm and RightMargin 100 mm leave no room on the paper (100 mm), 10 mm used for each)";
        // 60 + 40 mm leave exactly no room, which is refused as well.
        QTest::newRow("top and bottom fill the paper")
            << R"(LeftMargin="10" RightMargin="10" TopMargin="60" BottomMargin="40")" << ten << ten << five << none
            << R"(Report template "fit.fr3": page "P": TopMargin 60 mm and BottomMargin 40 mm leave no room on the paper (100 mm), 10 mm used for each)";
        // A negative margin becomes 0.
        QTest::newRow("negative margin")
            << R"(LeftMargin="-20" RightMargin="10" TopMargin="10" BottomMargin="10")" << ten << ten << five << none
            << R"(Report template "fit.fr3": page "P": LeftMargin "-20" is out of range, 0 used)";
        // The page holds 100 − 10 − 10 = 80 mm, so the 500 mm footer gets 80.
        QTest::newRow("footer taller than the page") << margins << ten << ten << Px(500) << none
            << R"(Report template "fit.fr3": band "Foot": Height 500 mm is more than the page holds, 80 mm used)";
    }
    void unusableBandsAndMarginsAreFitted()
    {
        QFETCH(QString, pageAttrs);
        QFETCH(QString, titleHeight);
        QFETCH(QString, rowsHeight);
        QFETCH(QString, footerHeight);
        QFETCH(QString, extraBand);
        QFETCH(QString, logLine);
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(FitTemplate(pageAttrs, titleHeight, rowsHeight, footerHeight, extraBand),
                                                  QStringLiteral("/tmp/fit.fr3"), Logger()));
        // Each case logs exactly its one line, with the path's folder left out.
        QCOMPARE(m_log, QStringList{logLine});
        // Eight rows, each needing its 10 mm.
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("N")}, {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}});
        engine.AddDataSet(&rows);
        QVERIFY(engine.Prepare());
        // Fitting must not break the layout into many pages.
        QVERIFY(engine.PageCount() < 10);
        const Report::Page &paper = engine.GetDefinition().pages[0];
        QStringList all;
        for (int page = 0; page < engine.PageCount(); ++page) {
            // Bands other than the footer start at the top margin and must not overlap.
            double below = paper.topMargin;
            for (const Report::Placement &pl : engine.PagePlacements(page)) {
                const QString where = QStringLiteral("page %1, band %2 at %3").arg(page + 1).arg(pl.band->name).arg(pl.top);
                // Every band starts on the paper, no higher than the top margin.
                QVERIFY2(pl.top >= paper.topMargin - 1e-6 && pl.top < paper.paperHeight, qPrintable(where));
                if (pl.band->kind == Report::BandKind::PageFooter) {
                    // A footer must end above the bottom margin.
                    QVERIFY2(pl.top + pl.band->height <= paper.paperHeight - paper.bottomMargin + 1e-6, qPrintable(where));
                } else {
                    QVERIFY2(pl.top >= below - 1e-6, qPrintable(where));
                    // The next band may start where this one ends.
                    below = pl.top + pl.band->height;
                }
            }
            const QVector<DrawnText> drawn = DrawPage(engine, page);
            for (const DrawnText &d : drawn) {
                const QString where = QStringLiteral("page %1: \"%2\" at %3, %4").arg(page + 1).arg(d.text).arg(d.pos.x()).arg(d.pos.y());
                // Every text starts on the paper.
                QVERIFY2(d.pos.x() >= 0 && d.pos.x() < paper.paperWidth && d.pos.y() > 0 && d.pos.y() < paper.paperHeight, qPrintable(where));
                // Each memo is 10 mm high, so no other text starts closer; a footer filling the
                // page lies over the bands, as its template asks.
                for (const DrawnText &other : drawn)
                    QVERIFY2(&other == &d || d.text == QLatin1String("Foot") || other.text == QLatin1String("Foot") ||
                                 QLineF(other.pos, d.pos).length() > 10 - 1e-3,
                             qPrintable(where));
                all << d.text;
            }
        }
        // Every row is printed somewhere.
        for (int n = 1; n <= 8; ++n)
            QVERIFY2(all.contains(QStringLiteral("Row %1").arg(n)), qPrintable(all.join(u',')));
    }

    // [Date] shows the year with four digits, as the date pickers do, in any locale.
    void printDateHasFourDigitYear_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // Each locale's short date format, with the year in four digits.
        QTest::newRow("German") << "de_DE" << "Printed on: 13.12.2026 at 09:30:00";
        QTest::newRow("American") << "en_US" << "Printed on: 12/13/2026 at 09:30:00";
        QTest::newRow("British") << "en_GB" << "Printed on: 13/12/2026 at 09:30:00";
        QTest::newRow("C") << "C" << "Printed on: 13 Dec 2026 at 09:30:00";
    }
    void printDateHasFourDigitYear()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // The default locale before the test, restored on leaving so that later tests are
        // unaffected.
        const QLocale before;
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        QLocale::setDefault(QLocale(locale));
        // A single page whose 7 mm footer holds the date and time memo.
        const QByteArray xml = QStringLiteral(R"(<TfrxReport><TfrxReportPage Name="P"><TfrxPageFooter Name="F" Height="%1"><TfrxMemoView Name="M" Width="%2" Height="%1" Text="Printed on: [Date] at [Time]"/></TfrxPageFooter></TfrxReportPage></TfrxReport>)")
                                   .arg(Px(7), Px(150))
                                   .toUtf8();
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(xml, QStringLiteral("date.fr3"), Logger()));
        QVERIFY(engine.Prepare());
        // Only the footer prints.
        QCOMPARE(PageTexts(engine, 0), QStringList{text});
    }

    // The preview opens on page 1 while the pages are counted; moving to the last page, printing
    // and export wait for the count, so paper never shows "...".
    void previewShowsPageOneWhileCounting()
    {
        Report::Engine engine;
        engine.SetDefinition(Report::ReadTemplate(LayoutTemplate(), QStringLiteral("layout"), Logger()));
        RowsDataSet rows(QStringLiteral("Rows"), {QStringLiteral("Unit"), QStringLiteral("N")}, UnitRows({150, 150}));
        engine.AddDataSet(&rows);
        // A full preparation first, to learn how many pages there are.
        QVERIFY(engine.Prepare());
        const int pages = engine.PageCount();
        // Enough pages that counting them does not finish at once.
        QVERIFY(pages > 20);
        {
            // Starts the count again, so the preview opens before the count is known.
            engine.BeginPrepare();
            Report::ReportPreview preview(engine);
            // An unknown count shows as "...".
            QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("PageCount"))->text(), QStringLiteral(" of ... "));
            QVERIFY(!engine.PageCountKnown());
            // Moving to the last page waits for the count, and the label then shows it.
            preview.LastPage();
            QCOMPARE(preview.CurrentPage(), pages - 1);
            QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("PageCount"))->text(), QStringLiteral(" of %1 ").arg(pages));
        }
        {
            engine.BeginPrepare();
            Report::ReportPreview preview(engine);
            // The spin box takes page 1, and Next reaches index 1 without the count.
            preview.findChild<QSpinBox *>(QStringLiteral("PageNumber"))->setValue(1);
            preview.NextPage();
            QCOMPARE(preview.CurrentPage(), 1);
            const QString path = m_dir + QStringLiteral("/counted.pdf");
            preview.SetPdfFileForTests(path);
            // The export counts the pages first and then writes all of them.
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
            // Waits, running events, until the count is finished.
            QTRY_VERIFY(engine.PageCountKnown());
            QCOMPARE(engine.PageCount(), pages);
            QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("PageCount"))->text(), QStringLiteral(" of %1 ").arg(pages));
            // Page 1's footer shows the full count, not "...".
            QVERIFY(PageTexts(engine, 0).contains(QStringLiteral("Page 1 of %1").arg(pages)));
        }
    }
};

int main(int argc, char **argv)
{
    // A QApplication is needed, since the preview tests make widgets.
    QApplication app(argc, argv);
    TestReportEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportengine.moc"
