/*
 * Reads an XML report template into a Definition: the root element's options, then dataset names,
 * variables and pages; each page holds bands, and each band holds drawable objects of a few kinds.
 * Sizes are read as pixels, checked against fixed limits and converted to millimetres. A value out
 * of range is clamped or replaced, and a line naming the current page, band or object (kept in
 * m_where) goes to the log sink. Unknown elements are skipped with a log line. Expressions are
 * parsed while reading, and a bad one fails the whole template with its line number. ParseColor
 * also serves callers outside the reader.
 */
#include "reports/engine/ReportTemplate.h"

#include "reports/engine/ReportExpression.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace Report {
namespace {

using Attrs = QXmlStreamAttributes;

// An absent attribute gives fallback; one that is present but empty gives the empty string.
QString Attr(const Attrs &a, const char *name, const QString &fallback = QString())
{
    const QString key = QLatin1String(name);
    return a.hasAttribute(key) ? a.value(key).toString() : fallback;
}

// Largest length a template may give (mm), larger than any paper: beyond it sizes overflow the
// integers that fonts and widgets are measured in.
constexpr double kMaxLength = 10000;
// The same limit in file pixels, at 96 per inch, for values that are converted afterwards.
constexpr double kMaxLengthPx = kMaxLength * 96.0 / 25.4;
constexpr double kMaxFontPoints = 1000;
// File units round sizes a little (mm).
constexpr double kTolerance = 0.01;

// Text that is no number, or is infinite or NaN, gives fallback with no log line.
double Number(const Attrs &a, const char *name, double fallback)
{
    bool ok = false;
    const double v = Attr(a, name).toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

// Only "True" in any case, or "1", is true; any other non-empty text, such as "yes", is false.
bool Flag(const Attrs &a, const char *name, bool fallback)
{
    const QString v = Attr(a, name);
    if (v.isEmpty())
        return fallback;
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

// The first name present wins, so the names are given in order of preference.
QString FirstAttr(const Attrs &a, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (a.hasAttribute(QLatin1String(n)))
            return a.value(QLatin1String(n)).toString();
    return QString();
}

// "15", "ftLeft,ftTop" or "[ftLeft, ftTop]".
int FrameLines(const QString &text)
{
    // A plain integer is used as the line mask as written. Otherwise each name found adds its
    // line, case-insensitively: "[ftLeft, ftTop]" gives Left|Top.
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok)
        return n;
    int lines = 0;
    const QString t = text.toLower();
    if (t.contains(QLatin1String("ftleft"))) lines |= Frame::Left;
    if (t.contains(QLatin1String("ftright"))) lines |= Frame::Right;
    if (t.contains(QLatin1String("fttop"))) lines |= Frame::Top;
    if (t.contains(QLatin1String("ftbottom"))) lines |= Frame::Bottom;
    return lines;
}

Qt::PenStyle PenStyle(const QString &text)
{
    if (text == QLatin1String("fsDash")) return Qt::DashLine;
    if (text == QLatin1String("fsDot")) return Qt::DotLine;
    if (text == QLatin1String("fsDashDot")) return Qt::DashDotLine;
    if (text == QLatin1String("fsDashDotDot")) return Qt::DashDotDotLine;
    // Any other style, including an absent one, is solid.
    return Qt::SolidLine;
}

QColor ColorAttr(const Attrs &a, std::initializer_list<const char *> names, const QColor &fallback)
{
    const QString t = FirstAttr(a, names);
    // An absent or empty attribute gives fallback. Otherwise ParseColor decides, which may return
    // an invalid QColor meaning no colour.
    return t.isEmpty() ? fallback : ParseColor(t);
}

Highlight ReadHighlight(const Attrs &a, const QString &prefix)
{
    // With prefix "Highlight." the keys become "Highlight.Condition" and so on; items read from
    // child elements use no prefix.
    const auto key = [&prefix](const char *n) { return (prefix + QLatin1String(n)).toLatin1(); };
    Highlight h;
    h.condition = Attr(a, key("Condition").constData());
    // An absent colour stays an invalid QColor.
    h.fontColor = ColorAttr(a, {key("Font.Color").constData()}, QColor());
    h.fill = ColorAttr(a, {key("Color").constData(), key("Fill.BackColor").constData()}, QColor());
    h.visible = Flag(a, key("Visible").constData(), true);
    return h;
}

QImage ReadPicture(const QString &hex)
{
    QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    // The data may start with the length-prefixed name of the image class ("TPngImage").
    if (bytes.size() > 2) {
        // The first byte is a name length, limited to 1..39. The name must start with 'T', fit
        // inside the data and be alphanumeric. For example, a length byte of 9 followed by
        // "TPngImage" removes 10 bytes. Data that fails any test is passed on whole.
        const int n = quint8(bytes[0]);
        if (n > 0 && n < 40 && bytes.size() > n + 1 && bytes[1] == 'T') {
            const QByteArray name = bytes.mid(1, n);
            if (std::all_of(name.cbegin(), name.cend(), [](char c) { return std::isalnum(quint8(c)); }))
                bytes.remove(0, n + 1);
        }
    }
    // Unreadable data gives a null image, which ReadObject logs.
    return QImage::fromData(bytes);
}

// Each kind with its defaults, which the reader then fills from the element.
const QHash<QString, ObjectView> &ObjectKinds()
{
    // Built once on first use. An element's kind selects a copy of the default variant that
    // ReadObject then fills in.
    static const QHash<QString, ObjectView> kinds{
        {QStringLiteral("TfrxMemoView"), Memo{}},
        {QStringLiteral("TfrxLineView"), Line{}},
        {QStringLiteral("TfrxShapeView"), Shape{}},
        {QStringLiteral("TfrxGradientView"), Gradient{}},
        {QStringLiteral("TfrxPictureView"), Picture{}},
    };
    return kinds;
}

const QHash<QString, BandKind> &BandKinds()
{
    static const QHash<QString, BandKind> kinds{
        {QStringLiteral("TfrxReportTitle"), BandKind::ReportTitle},
        {QStringLiteral("TfrxReportSummary"), BandKind::ReportSummary},
        {QStringLiteral("TfrxPageHeader"), BandKind::PageHeader},
        {QStringLiteral("TfrxPageFooter"), BandKind::PageFooter},
        {QStringLiteral("TfrxGroupHeader"), BandKind::GroupHeader},
        {QStringLiteral("TfrxGroupFooter"), BandKind::GroupFooter},
        {QStringLiteral("TfrxMasterData"), BandKind::MasterData},
    };
    return kinds;
}

// One reader per template. m_log is held by reference, so the sink must outlive the reader, as it
// does in ReadTemplate.
class Reader {
public:
    Reader(const QByteArray &xml, QString source, const LogSink &log) : m_xml(xml), m_source(std::move(source)), m_log(log) {}

    Definition Read()
    {
        // The first start element must be the report. Anything else, including an empty document,
        // fails.
        if (!m_xml.readNextStartElement())
            Fail(QStringLiteral("no report element"));
        if (m_xml.name() != QLatin1String("TfrxReport"))
            Fail(QStringLiteral("\"%1\" is no report element").arg(m_xml.name()));
        Definition def;
        const Attrs a = m_xml.attributes();
        def.name = Attr(a, "ReportOptions.Name");
        def.doublePass = Flag(a, "EngineOptions.DoublePass", false);
        // Each child of the root is read or skipped as a whole, so the loop always resumes at the
        // next sibling.
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("Datasets"))
                ReadItems([&def](const Attrs &i) {
                    const QString n = FirstAttr(i, {"DataSetName", "DataSet"});
                    if (!n.isEmpty())
                        def.dataSets << n;
                });
            else if (name == QLatin1String("Variables"))
                ReadItems([&def](const Attrs &i) { def.variables.push_back({Attr(i, "Name").trimmed(), VariableValue(Attr(i, "Value"))}); });
            else if (name == QLatin1String("TfrxReportPage"))
                def.pages.push_back(ReadPage());
            else if (name == QLatin1String("TfrxDataPage") || name == QLatin1String("Styles"))
                m_xml.skipCurrentElement();   // designer-only content
            else
                Skip(QStringLiteral("report element"));
        }
        // readNextStartElement also returns false on malformed XML, so this check tells a broken
        // file from a finished one.
        if (m_xml.hasError())
            Fail(m_xml.errorString());
        return def;
    }

private:
    // A number of the file within [low, high]; one further out, or no finite number, is clamped
    // or replaced by the fallback with a line naming the object.
    double Bounded(const Attrs &a, const char *name, double fallback, double low, double high)
    {
        // Absent text gives fallback without a log line. A non-finite number gives fallback, and a
        // finite one outside [low, high] is clamped; either way a line is logged. For example,
        // PaperWidth "20000" becomes 10000.
        const QString text = Attr(a, name);
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok)
            return fallback;
        const double used = std::isfinite(v) ? qBound(low, v, high) : fallback;
        if (used != v)
            Log(QStringLiteral("%1 \"%2\" is out of range, %3 used").arg(QLatin1String(name), text, QString::number(used)));
        return used;
    }

    double Length(const Attrs &a, const char *name, double fallback)
    {
        // The limit is applied in file pixels before converting to millimetres.
        return PixelsToMm(Bounded(a, name, fallback, -kMaxLengthPx, kMaxLengthPx));
    }

    // Expressions are parsed once here, so one the engine could not evaluate is refused with
    // the template rather than met while a page is drawn.
    void CheckExpression(const QString &expression, bool memoText)
    {
        // The results are discarded: only whether the text parses matters. An EReportError becomes
        // a read failure; other exceptions pass through unchanged.
        try {
            if (memoText)
                Expression::Expand(expression, {}, [](const QVariant &) { return QString(); });
            else
                Expression::Evaluate(expression, {});
        } catch (const EReportError &e) {
            Fail(QStringLiteral("%1: %2").arg(m_where, e.Message()));
        }
    }

    void ReadFrame(const Attrs &a, Frame &f)
    {
        // Without Frame.Typ there are no lines; the width defaults to one file pixel.
        f.lines = FrameLines(Attr(a, "Frame.Typ", QStringLiteral("0")));
        f.width = PixelsToMm(Bounded(a, "Frame.Width", 1, -kMaxLengthPx, kMaxLengthPx));
        f.color = ColorAttr(a, {"Frame.Color"}, Qt::black);
        f.style = PenStyle(Attr(a, "Frame.Style"));
    }

    void ReadFont(const Attrs &a, Font &f)
    {
        f.family = Attr(a, "Font.Name", f.family);
        // Font.Height is in pixels and may be negative. Its magnitude is converted to points: -13
        // gives 13 × 72 / 96 = 9.75.
        if (a.hasAttribute(QLatin1String("Font.Height")))
            f.pointSize = std::abs(Bounded(a, "Font.Height", -13, -kMaxFontPoints * 96.0 / 72.0, kMaxFontPoints * 96.0 / 72.0)) * 72.0 / 96.0;
        // A Font.Size present in the file overrides the height. Without it, the fallback keeps the
        // value computed just above.
        f.pointSize = Bounded(a, "Font.Size", f.pointSize, -kMaxFontPoints, kMaxFontPoints);
        f.color = ColorAttr(a, {"Font.Color"}, f.color);
        const QString style = Attr(a, "Font.Style");
        bool ok = false;
        // The style may be a number whose bits are taken as they are, or a list of names that set
        // the same bits.
        int bits = style.toInt(&ok);
        if (!ok) {
            bits = 0;
            if (style.contains(QLatin1String("fsBold"))) bits |= 1;
            if (style.contains(QLatin1String("fsItalic"))) bits |= 2;
            if (style.contains(QLatin1String("fsUnderline"))) bits |= 4;
            if (style.contains(QLatin1String("fsStrikeOut"))) bits |= 8;
        }
        f.bold = bits & 1;
        f.italic = bits & 2;
        f.underline = bits & 4;
        f.strikeOut = bits & 8;
    }

    [[noreturn]] void Fail(const QString &why)
    {
        // One arg() call: a "%1" in the template's own text must stay as written.
        throw EReportError(QStringLiteral("The report template \"%1\" cannot be read: %2 (line %3)")
                               .arg(m_source, why, QString::number(m_xml.lineNumber())));
    }

    // The element and all its children are consumed even when there is no log sink.
    void Skip(const QString &what)
    {
        const QString name = Attr(m_xml.attributes(), "Name");
        if (m_log)
            m_log(QStringLiteral("Report template \"%1\": unknown %2 kind \"%3\"%4 skipped")
                      .arg(QFileInfo(m_source).fileName(), what, m_xml.name().toString(),
                           name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name)));
        m_xml.skipCurrentElement();
    }

    template <typename F>
    void ReadItems(F onItem)
    {
        // Each child's attributes go to onItem; the item's own children are skipped.
        while (m_xml.readNextStartElement()) {
            onItem(m_xml.attributes());
            m_xml.skipCurrentElement();
        }
    }

    // A declared value is an expression; numbers and quoted texts are what templates hold.
    static QVariant VariableValue(const QString &text)
    {
        // "12.5" becomes a number, "'abc'" becomes abc, and any other text is kept as written.
        const QString t = text.trimmed();
        if (const QVariant n = Expression::NumberValue(t); n.isValid())
            return n;
        if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\''))
            return t.mid(1, t.size() - 2);
        return t;
    }

    Page ReadPage()
    {
        const Attrs a = m_xml.attributes();
        Page p;
        p.name = Attr(a, "Name");
        m_where = QStringLiteral("page \"%1\"").arg(p.name);
        p.landscape = Attr(a, "Orientation") == QLatin1String("poLandscape");
        // The default paper size follows the orientation.
        p.paperWidth = Bounded(a, "PaperWidth", p.landscape ? 297 : 210, 1, kMaxLength);
        p.paperHeight = Bounded(a, "PaperHeight", p.landscape ? 210 : 297, 1, kMaxLength);
        // A negative margin puts text off the paper's edge.
        p.leftMargin = Bounded(a, "LeftMargin", 10, 0, kMaxLength);
        p.rightMargin = Bounded(a, "RightMargin", 10, 0, kMaxLength);
        p.topMargin = Bounded(a, "TopMargin", 10, 0, kMaxLength);
        p.bottomMargin = Bounded(a, "BottomMargin", 10, 0, kMaxLength);
        // Runs after clamping, so each margin is already within 0..kMaxLength.
        FitMargins(p.leftMargin, p.rightMargin, p.paperWidth, "LeftMargin", "RightMargin");
        FitMargins(p.topMargin, p.bottomMargin, p.paperHeight, "TopMargin", "BottomMargin");
        while (m_xml.readNextStartElement()) {
            const auto kind = BandKinds().constFind(m_xml.name().toString());
            if (kind == BandKinds().cend())
                Skip(QStringLiteral("band"));
            else
                p.bands.push_back(ReadBand(*kind));
        }
        // Band order follows Top, and bands with equal Top keep their file order.
        std::stable_sort(p.bands.begin(), p.bands.end(), [](const Band &x, const Band &y) { return x.top < y.top; });
        // A footer taller than the page would be placed above the paper.
        for (Band &b : p.bands) {
            // The tolerance avoids logging a footer that is larger only by rounding.
            if (b.kind != BandKind::PageFooter || b.height <= p.PrintableHeight() + kTolerance)
                continue;
            m_where = QStringLiteral("band \"%1\"").arg(b.name);
            Log(QStringLiteral("Height %1 mm is more than the page holds, %2 mm used").arg(Mm(b.height), Mm(p.PrintableHeight())));
            b.height = p.PrintableHeight();
        }
        return p;
    }

    // Opposite margins that leave no room between them give pages with nothing on the paper; they
    // take the usual 10 mm instead (a quarter of a paper too small for that).
    void FitMargins(double &nearMargin, double &farMargin, double paper, const char *nearName, const char *farName)
    {
        // Margins that add up to exactly the paper also fail. For example, 20 + 15 on a 30 mm
        // paper gives min(10, 7.5) = 7.5 mm for each.
        if (nearMargin + farMargin < paper)
            return;
        const double used = qMin(10.0, paper / 4);
        Log(QStringLiteral("%1 %2 mm and %3 %4 mm leave no room on the paper (%5 mm), %6 mm used for each")
                .arg(QLatin1String(nearName), Mm(nearMargin), QLatin1String(farName), Mm(farMargin), Mm(paper), Mm(used)));
        nearMargin = farMargin = used;
    }

    // A band holds the objects it draws, and is never negative: rows would otherwise be drawn over
    // each other, or upwards over the bands before them.
    void FitBandHeight(const Attrs &a, Band &b)
    {
        // Content reaches the lowest edge of any visible object; both edges are taken, so a rect
        // with a negative height still counts. Hidden objects do not stretch the band.
        double content = 0;
        for (const Object &o : std::as_const(b.objects))
            if (o.visible)
                content = qMax(content, qMax(o.rect.top(), o.rect.bottom()));
        content = qMin(content, kMaxLength);
        // A height within 0.01 mm of the content passes, for example 49.995 against 50.
        if (b.height >= 0 && b.height + kTolerance >= content)
            return;
        const QString text = Attr(a, "Height");
        if (content > 0)
            Log(QStringLiteral("Height \"%1\" is less than its objects take, %2 mm used").arg(text, Mm(content)));
        else
            Log(QStringLiteral("Height \"%1\" is negative, 0 mm used").arg(text));
        // A negative height with no content becomes 0.
        b.height = content;
    }

    void Log(const QString &what)
    {
        // Every line names the file (without folder) and m_where.
        if (m_log)
            m_log(QStringLiteral("Report template \"%1\": %2: %3").arg(QFileInfo(m_source).fileName(), m_where, what));
    }

    // Tenths of a millimetre: the file's pixels give long fractions.
    static QString Mm(double mm) { return QString::number(std::round(mm * 10) / 10); }

    Band ReadBand(BandKind kind)
    {
        const Attrs a = m_xml.attributes();
        Band b;
        b.kind = kind;
        b.name = Attr(a, "Name");
        m_where = QStringLiteral("band \"%1\"").arg(b.name);
        // Top is kept as the raw file number and unbounded; it only orders the bands.
        b.top = Number(a, "Top", 0);
        b.height = Length(a, "Height", 0);
        b.visible = Flag(a, "Visible", true);
        b.dataSet = FirstAttr(a, {"DataSetName", "DataSet"});
        b.condition = Attr(a, "Condition");
        // Checked when the band is read, so a bad condition fails the template with this line
        // number.
        CheckExpression(b.condition, false);
        b.reprintOnNewPage = Flag(a, "ReprintOnNewPage", false);
        b.printIfDetailEmpty = Flag(a, "PrintIfDetailEmpty", false);
        b.startNewPage = Flag(a, "StartNewPage", false);
        while (m_xml.readNextStartElement()) {
            const auto k = ObjectKinds().constFind(m_xml.name().toString());
            if (k == ObjectKinds().cend())
                Skip(QStringLiteral("object"));
            else
                b.objects.push_back(ReadObject(*k));
        }
        // Reset because ReadObject pointed m_where at the last object.
        m_where = QStringLiteral("band \"%1\"").arg(b.name);
        FitBandHeight(a, b);
        return b;
    }

    Object ReadObject(const ObjectView &kind)
    {
        const Attrs a = m_xml.attributes();
        Object o;
        // Starts from the kind's defaults; the visit then fills in the fields of that kind only.
        o.view = kind;
        o.name = Attr(a, "Name");
        m_where = QStringLiteral("object \"%1\"").arg(o.name);
        o.rect = QRectF(Length(a, "Left", 0), Length(a, "Top", 0), Length(a, "Width", 0), Length(a, "Height", 0));
        o.visible = Flag(a, "Visible", true);
        ReadFrame(a, o.frame);
        o.fill = ColorAttr(a, {"Color", "Fill.BackColor"}, QColor());
        std::visit(Overloaded{
            [&](Memo &m) { ReadMemo(a, m); },
            [&](Line &l) { l.diagonal = Flag(a, "Diagonal", false); },
            [&](Shape &s) {
                const QString t = Attr(a, "Shape", QStringLiteral("skRectangle"));
                s.kind = t == QLatin1String("skEllipse")          ? ShapeKind::Ellipse
                         : t == QLatin1String("skRoundRectangle") ? ShapeKind::RoundRectangle
                                                                  : ShapeKind::Rectangle;
                // Reads the shape kind, so an outline is given even when the file sets no frame
                // lines.
                if (o.frame.lines == 0)
                    o.frame.lines = 15;   // a shape always has its outline
            },
            [&](Gradient &g) {
                g.beginColor = ColorAttr(a, {"BeginColor"}, Qt::white);
                g.endColor = ColorAttr(a, {"EndColor"}, Qt::black);
                // Anything but "gsVertical" is horizontal.
                g.horizontal = Attr(a, "Style", QStringLiteral("gsHorizontal")) != QLatin1String("gsVertical");
            },
            [&](Picture &p) {
                p.keepAspect = Flag(a, "KeepAspectRatio", true);
                p.stretched = Flag(a, "Stretched", true);
                p.center = Flag(a, "Center", false);
                p.image = ReadPicture(Attr(a, "Picture.PropData"));
                if (p.image.isNull() && m_log)
                    m_log(QStringLiteral("Report template \"%1\": picture \"%2\" has no readable image")
                              .arg(QFileInfo(m_source).fileName(), o.name));
            },
        }, o.view);
        // Child elements: the highlights of a memo; anything else is unknown here.
        Memo *memo = std::get_if<Memo>(&o.view);
        while (m_xml.readNextStartElement()) {
            // Highlights may come inside a container element or as direct children. On an object
            // that is not a memo, every child is skipped with a log line.
            if (memo && m_xml.name() == QLatin1String("Highlights"))
                ReadItems([memo](const Attrs &i) { memo->highlights.push_back(ReadHighlight(i, QString())); });
            else if (memo && m_xml.name() == QLatin1String("TfrxHighlight")) {
                memo->highlights.push_back(ReadHighlight(m_xml.attributes(), QString()));
                m_xml.skipCurrentElement();
            } else
                Skip(QStringLiteral("object"));
        }
        if (memo) {
            // Checked after all highlights are read, so each of their conditions is checked too.
            CheckExpression(memo->text, true);
            for (const Highlight &h : std::as_const(memo->highlights))
                CheckExpression(h.condition, false);
        }
        return o;
    }

    void ReadMemo(const Attrs &a, Memo &m)
    {
        // The first present attribute wins. CRLF line ends become LF.
        QString text = FirstAttr(a, {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text"});
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        m.text = text;
        ReadFont(a, m.font);
        const QString h = Attr(a, "HAlign", QStringLiteral("haLeft"));
        const QString v = Attr(a, "VAlign", QStringLiteral("vaTop"));
        // Unknown alignment names fall back to left and top.
        Qt::Alignment al = h == QLatin1String("haRight")    ? Qt::AlignRight
                           : h == QLatin1String("haCenter") ? Qt::AlignHCenter
                           : h == QLatin1String("haBlock")  ? Qt::AlignJustify
                                                            : Qt::AlignLeft;
        al |= v == QLatin1String("vaBottom") ? Qt::AlignBottom : v == QLatin1String("vaCenter") ? Qt::AlignVCenter : Qt::AlignTop;
        m.align = al;
        m.wordWrap = Flag(a, "WordWrap", true);
        m.formatString = Attr(a, "DisplayFormat.FormatStr");
        const QString kind = Attr(a, "DisplayFormat.Kind", QStringLiteral("fkText"));
        m.formatKind = kind == QLatin1String("fkNumeric")    ? Format::Kind::Numeric
                       : kind == QLatin1String("fkDateTime") ? Format::Kind::DateTime
                       : kind == QLatin1String("fkBoolean")  ? Format::Kind::Boolean
                                                             : Format::Kind::Text;
        if (m.formatKind == Format::Kind::Numeric) {
            // Only numeric formats are bounded; the bounded form replaces the original, with a log
            // line when it differs.
            const QString bounded = Format::BoundedFloatPattern(m.formatString);
            if (bounded != m.formatString)
                Log(QStringLiteral("display format \"%1\" asks for more than %2 characters, \"%3\" used")
                        .arg(m.formatString, QString::number(Format::kMaxFormatField), bounded));
            m.formatString = bounded;
        }
        // Runs inside the visit, before the child elements, so an inline highlight comes first in
        // the list.
        if (a.hasAttribute(QLatin1String("Highlight.Condition")))
            m.highlights.push_back(ReadHighlight(a, QStringLiteral("Highlight.")));
    }

    QXmlStreamReader m_xml;
    QString m_source;
    const LogSink &m_log;
    // Set by ReadPage, ReadBand and ReadObject before anything they may log or fail with.
    QString m_where;   // the page, band or object being read, for messages
};

} // namespace

QColor ParseColor(const QString &text)
{
    static const QHash<QString, QRgb> names{
        {QStringLiteral("clblack"), 0x000000},  {QStringLiteral("clmaroon"), 0x800000},
        {QStringLiteral("clgreen"), 0x008000},  {QStringLiteral("clolive"), 0x808000},
        {QStringLiteral("clnavy"), 0x000080},   {QStringLiteral("clpurple"), 0x800080},
        {QStringLiteral("clteal"), 0x008080},   {QStringLiteral("clgray"), 0x808080},
        {QStringLiteral("clsilver"), 0xC0C0C0}, {QStringLiteral("clred"), 0xFF0000},
        {QStringLiteral("cllime"), 0x00FF00},   {QStringLiteral("clyellow"), 0xFFFF00},
        {QStringLiteral("clblue"), 0x0000FF},   {QStringLiteral("clfuchsia"), 0xFF00FF},
        {QStringLiteral("claqua"), 0x00FFFF},   {QStringLiteral("clwhite"), 0xFFFFFF},
        {QStringLiteral("clmoneygreen"), 0xC0DCC0}, {QStringLiteral("clskyblue"), 0xA6CAF0},
        {QStringLiteral("clcream"), 0xFFFBF0},  {QStringLiteral("clmedgray"), 0xA4A0A0},
        {QStringLiteral("clwindowtext"), 0x000000}, {QStringLiteral("clwindow"), 0xFFFFFF},
        {QStringLiteral("clbtnface"), 0xF0F0F0}, {QStringLiteral("clgraytext"), 0x808080},
    };
    const QString t = text.trimmed();
    const QString l = t.toLower();
    // "clNone", "clDefault" and empty text give an invalid QColor, meaning no colour. Names are
    // matched case-insensitively.
    if (l == QLatin1String("clnone") || l == QLatin1String("cldefault") || t.isEmpty())
        return QColor();
    if (const auto it = names.constFind(l); it != names.cend())
        return QColor::fromRgb(*it);
    bool ok = false;
    // "$" marks hexadecimal; anything else is read as decimal. Text that parses as neither gives
    // black.
    const qint64 n = t.startsWith(u'$') ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok);
    if (!ok)
        return QColor(Qt::black);
    const quint32 v = quint32(n);
    if (v == 0x1FFFFFFF || v == 0x20000000)
        return QColor();
    // With any of the top eight bits set, only the low byte selects a colour; unlisted values give
    // black.
    if (v & 0xFF000000) {   // a system colour
        switch (v & 0xFF) {
        case 5: return QColor(Qt::white);
        case 15: return QColor::fromRgb(0xF0F0F0);
        case 17: return QColor::fromRgb(0x808080);
        default: return QColor(Qt::black);
        }
    }
    // The low byte is red, then green, then blue: "$0000FF" gives red 255, and "32768" gives green
    // 128.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

Definition ReadTemplate(const QByteArray &xml, const QString &sourceName, const LogSink &log)
{
    return Reader(xml, sourceName, log).Read();
}

Definition ReadTemplateFile(const QString &path, const LogSink &log)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("The report template \"%1\" cannot be opened: %2").arg(path, f.errorString()));
    return ReadTemplate(f.readAll(), path, log);
}

} // namespace Report
