// The template reader, the layout and the drawing of the first pages, on any bytes: the reader
// either refuses the text with EReportError or gives a definition whose lengths and font sizes
// are finite and bounded, whose margins leave room on the paper, whose bands hold their objects
// and whose footers fit their page; that definition lays out over a few rows of awkward values
// (huge, NaN, dates, text) into at least one page, each from one template page's own bands, and
// the first pages draw onto an image.
#include "fuzz/FuzzCheck.h"
#include "reports/engine/ReportEngine.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

// Every field exists; its value depends on the field's name and the row, so a template meets
// numbers no integer holds, NaN, stored dates and text in any field.
class AwkwardRows : public Report::RowSource {
public:
    explicit AwkwardRows(QString name) : m_name(std::move(name)) {}
    QString UserName() const override { return m_name; }
    void First() override { m_pos = 0; }
    void Next() override { ++m_pos; }
    bool Eof() const override { return m_pos < 0 || m_pos >= kRows; }
    bool HasField(const QString &) const override { return true; }
    QVariant Value(const QString &field) const override
    {
        if (Eof())
            return QVariant();
        static const QVariantList values{
            QStringLiteral("SAND"), 1e300, -1e19, std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::infinity(), QVariant(std::numeric_limits<qint64>::max()),
            QVariant(std::numeric_limits<qint64>::min()), QStringLiteral("2021-03-04 06:15:00"), 43835.5,
            QDateTime(QDate(2021, 3, 4), QTime(6, 15)), QString(), QVariant(), QStringLiteral("1e300"), 12.345,
        };
        return values[int((qHash(field) + quint64(m_pos)) % quint64(values.size()))];
    }
    qint64 Position() const override { return m_pos; }
    void Seek(qint64 position) override { m_pos = position; }
    qint64 RowCountHint() const override { return kRows; }

private:
    static constexpr qint64 kRows = 6;
    QString m_name;
    qint64 m_pos = 0;
};

bool Bounded(double v, double limit) { return std::isfinite(v) && std::abs(v) <= limit; }

constexpr double kTolerance = 0.01;   // mm: the reader's rounding allowance

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_template";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    Report::Definition def;
    try {
        def = Report::ReadTemplate(xml, QStringLiteral("fuzz.fr3"), [](const QString &) {});
    } catch (const EReportError &e) {
        FUZZ_CHECK(e.Message().startsWith(QLatin1String("The report template \"fuzz.fr3\" cannot be read: ")));
        return 0;
    }
    for (const Report::Page &p : def.pages) {
        FUZZ_CHECK(p.paperWidth >= 1 && p.paperWidth <= 10000 && p.paperHeight >= 1 && p.paperHeight <= 10000);
        FUZZ_CHECK(Bounded(p.leftMargin, 10000) && Bounded(p.topMargin, 10000) && Bounded(p.rightMargin, 10000) &&
                   Bounded(p.bottomMargin, 10000));
        // The margins leave room on the paper.
        FUZZ_CHECK(p.leftMargin >= 0 && p.rightMargin >= 0 && p.topMargin >= 0 && p.bottomMargin >= 0 &&
                   p.PrintableWidth() > 0 && p.PrintableHeight() > 0);
        for (const Report::Band &b : p.bands) {
            FUZZ_CHECK(Bounded(b.height, 10000) && b.height >= 0 && std::isfinite(b.top));
            double content = 0;
            for (const Report::Object &o : b.objects) {
                FUZZ_CHECK(Bounded(o.rect.x(), 10000) && Bounded(o.rect.y(), 10000) && Bounded(o.rect.width(), 10000) &&
                           Bounded(o.rect.height(), 10000) && Bounded(o.frame.width, 10000));
                if (const auto *memo = std::get_if<Report::Memo>(&o.view))
                    FUZZ_CHECK(Bounded(memo->font.pointSize, 1000));
                if (o.visible)
                    content = std::max({content, o.rect.top(), o.rect.bottom()});
            }
            // A band holds what it draws; a footer fits the page.
            if (b.kind == Report::BandKind::PageFooter)
                FUZZ_CHECK(b.height <= p.PrintableHeight() + kTolerance);
            else
                FUZZ_CHECK(b.height + kTolerance >= std::min(content, 10000.0));
        }
    }

    Report::Engine engine;
    engine.SetDefinition(def);
    AwkwardRows rows[] = {AwkwardRows(QStringLiteral("Rows")), AwkwardRows(QStringLiteral("EventQueryDataSet")),
                          AwkwardRows(QStringLiteral("DownLoadEventQueryDataSet")), AwkwardRows(QStringLiteral("EventDataSet")),
                          AwkwardRows(QStringLiteral("DownLoadDataSet")), AwkwardRows(QStringLiteral("EquipmentDataSet")),
                          AwkwardRows(QStringLiteral("EquipmentQueryDataSet"))};
    for (AwkwardRows &r : rows)
        engine.AddDataSet(&r);
    FUZZ_CHECK(engine.Prepare());
    FUZZ_CHECK(engine.PageCount() >= 1);
    // A small image: the drawing is what is under test, not the pixels.
    QImage image(105, 149, QImage::Format_ARGB32_Premultiplied);
    for (int page = 0; page < qMin(engine.PageCount(), 3); ++page) {
        const QSizeF paper = engine.PaperSize(page);
        FUZZ_CHECK(paper.width() >= 1 && paper.width() <= 10000 && paper.height() >= 1 && paper.height() <= 10000);
        // Every band placed is one of a single template page's own, inside its top margin.
        const QVector<Report::Placement> placements = engine.PagePlacements(page);
        const Report::Page *own = nullptr;
        for (const Report::Page &p : engine.GetDefinition().pages)
            if (!placements.isEmpty() && placements[0].band >= p.bands.data() && placements[0].band < p.bands.data() + p.bands.size())
                own = &p;
        FUZZ_CHECK(placements.isEmpty() || own);
        for (const Report::Placement &pl : placements)
            FUZZ_CHECK(pl.band >= own->bands.data() && pl.band < own->bands.data() + own->bands.size() &&
                       pl.top >= own->topMargin - kTolerance);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(image.width() / paper.width(), image.height() / paper.height());
        engine.DrawPage(painter, page);
    }
    return 0;
}
