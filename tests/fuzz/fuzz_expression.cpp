// Expressions and display formats on any text: the first line is a display format, the rest an
// expression and a memo text. Evaluating never recurses past the nesting bound, and it reads the
// whole text or refuses it (deeper nesting, text left over, no operand) with EReportError; a number
// read from text is finite, and a formatted value stays within a bounded length of its pattern
// whatever the value. As a date pattern (compiled as the report and FORMAT compile it) the line
// writes the same text on both output paths.
#include "fuzz/FuzzCheck.h"
#include "platform/DatePattern.h"
#include "reports/engine/ReportExpression.h"
#include "reports/engine/ReportFormat.h"
#include "reports/engine/ReportTemplate.h"

#include <QLocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

const QVariantList &Values()
{
    static const QVariantList values{
        QVariant(), QStringLiteral("SAND"), 0.0, -0.4, 1e19, -1e19, 1e300, -1e300,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        QVariant(std::numeric_limits<qint64>::max()), QVariant(std::numeric_limits<qint64>::min()),
        QStringLiteral("2021-03-04 06:15:00"), QStringLiteral("1e300"), 43835.5, 2958465.99999,
        QDateTime(QDate(2021, 3, 4), QTime(6, 15)), QDate(2021, 3, 4), true,
    };
    return values;
}

// No format asks for more than this many characters per character of its pattern, beyond the
// bounded number field (at most 255 digits of precision and 309 before the point).
qsizetype Limit(const QString &pattern) { return 64 * (pattern.size() + 1) + 1024; }

// Dates at the ends of the range, and fields no date has.
const std::vector<DateFields> &Fields()
{
    static const std::vector<DateFields> fields{
        DateFields::Of(QDateTime(QDate(2021, 3, 4), QTime(6, 15))),
        DateFields::Of(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))),
        DateFields::Of(QDateTime(QDate(100, 1, 1), QTime(12, 0))),
        {std::numeric_limits<int>::min(), 13, 0, 25, -1, 61, 1000},
    };
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = text.indexOf(u'\n');
    const QString pattern = newline < 0 ? text : text.left(newline);
    const QString expression = newline < 0 ? QString() : text.mid(newline + 1);

    Report::Expression::Scope scope;
    scope.field = [](const QString &dataSet, const QString &field) {
        return Values()[int((qHash(dataSet) ^ qHash(field)) % quint64(Values().size()))];
    };
    scope.variable = [](const QString &name) { return Values()[int(qHash(name) % quint64(Values().size()))]; };
    // Each on its own, so text the first refuses still reaches the others.
    const auto refusedOrRead = [](const auto &evaluate) {
        try {
            evaluate();
        } catch (const EReportError &e) {
            FUZZ_CHECK(e.Message().startsWith(QLatin1String("expression nested deeper than")) ||
                       e.Message().startsWith(QLatin1String("text \"")) || e.Message().startsWith(QLatin1String("no operand at \"")));
        }
    };
    refusedOrRead([&] { Report::Expression::Evaluate(expression, scope); });
    refusedOrRead([&] { Report::Expression::IsTrue(expression, scope); });
    refusedOrRead([&] {
        Report::Expression::Expand(expression, scope, [](const QVariant &v) { return Report::Format::PlainText(v); });
    });
    const QVariant number = Report::Expression::NumberValue(pattern);
    FUZZ_CHECK(!number.isValid() || number.metaType().id() == QMetaType::LongLong || std::isfinite(number.toDouble()));

    const QString bounded = Report::Format::BoundedFloatPattern(pattern);
    FUZZ_CHECK(Report::Format::BoundedFloatPattern(bounded) == bounded);
    FUZZ_CHECK(bounded.size() <= pattern.size());
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German)}) {
        for (const QVariant &v : Values()) {
            for (Report::Format::Kind kind : {Report::Format::Kind::Text, Report::Format::Kind::Numeric,
                                              Report::Format::Kind::DateTime, Report::Format::Kind::Boolean})
                FUZZ_CHECK(Report::Format::FormatValue(kind, pattern, v, locale).size() <= Limit(pattern) + 64);
            const QDateTime dt = Report::Format::ToDateTime(v);
            FUZZ_CHECK(!dt.isValid() || (dt.date().year() >= 100 && dt.date().year() <= 9999) ||
                       v.metaType().id() == QMetaType::QDateTime || v.metaType().id() == QMetaType::QDate);
        }
        for (const DatePattern &compiled :
             {DatePattern(pattern, locale), DatePattern(pattern, locale, {DatePattern::DateSeparator(locale), QStringLiteral(":")})}) {
            for (const DateFields &f : Fields()) {
                const QString text = compiled.Apply(f);
                FUZZ_CHECK(text.size() <= Limit(pattern));
                FUZZ_CHECK(compiled.ApplyUtf8(f) == text.toUtf8());
            }
        }
    }
    return 0;
}
