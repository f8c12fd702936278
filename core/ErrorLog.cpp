/*
 * Builds and writes the error log. FormatTime and FormatDate render a clock reading with
 * separators taken from the locale's short patterns, and ClassNameOf and MessageOf get a name and
 * a text from any std::exception. Entry joins these into four lines. Append reads the whole
 * existing file and keeps its encoding: the one its byte-order mark names, else raw 8-bit bytes.
 * It then adds the lines and rewrites everything through QSaveFile with CR LF line ends. The
 * functions share no state, so they can be called in any order.
 */
#include "core/ErrorLog.h"

#include "platform/Exception.h"

#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace {

// First character of a pattern that is neither a pattern letter nor a quote.
QString SeparatorIn(const QString &format, const QString &fallback)
{
    // Letters and quotes are skipped, and the first other character is the separator: '.' for
    // "dd.MM.yyyy", while a blank (as in "d MMM yyyy") yields the fallback instead.
    for (const QChar c : format) {
        if (!c.isLetter() && c != QLatin1Char('\''))
            return c.isSpace() ? fallback : QString(c);
    }
    // A pattern made only of letters and quotes also gets the fallback.
    return fallback;
}

struct Bom {
    QStringConverter::Encoding encoding;
    QByteArray bytes;
};

// BomOf returns the first entry whose bytes start the data, so each four-byte mark is listed
// before the two-byte mark it begins with; in the other order a UTF-32LE file would be read as
// UTF-16LE.
const Bom kBoms[] = {
    {QStringConverter::Utf8, QByteArray("\xEF\xBB\xBF", 3)},
    {QStringConverter::Utf32LE, QByteArray("\xFF\xFE\x00\x00", 4)},
    {QStringConverter::Utf32BE, QByteArray("\x00\x00\xFE\xFF", 4)},
    {QStringConverter::Utf16LE, QByteArray("\xFF\xFE", 2)},
    {QStringConverter::Utf16BE, QByteArray("\xFE\xFF", 2)},
};

const Bom *BomOf(const QByteArray &data)
{
    for (const Bom &bom : kBoms)
        if (data.startsWith(bom.bytes))
            return &bom;
    // No mark means Append treats the file as 8-bit text.
    return nullptr;
}

// Splits on CR LF, LF or CR; a final line break does not start another line.
template <typename Text, typename Char>
QList<Text> SplitLines(const Text &text, Char cr, Char lf)
{
    QList<Text> lines;
    qsizetype start = 0;
    // Example: "a\r\nb\n\nc" gives "a", "b", "", "c"; the skip below consumes a CR LF pair as one
    // break.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == cr || text.at(i) == lf) {
            lines.append(text.mid(start, i - start));
            if (text.at(i) == cr && i + 1 < text.size() && text.at(i + 1) == lf)
                ++i;
            start = i + 1;
        }
    }
    // Text after the last break is the final line; a trailing break adds nothing, and empty text
    // gives no lines.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace

namespace ErrorLog {

QString DateSeparator(const QLocale &locale)
{
    // The C locale gets fixed separators rather than those of its patterns.
    if (locale.language() == QLocale::C)
        return QStringLiteral("/");
    return SeparatorIn(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
}

QString TimeSeparator(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return QStringLiteral(":");
    return SeparatorIn(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
}

QString FormatTime(const QTime &time, const QLocale &locale)
{
    // Hour 0 becomes 12 am and hour 13 becomes 01 pm; the am/pm test uses the unreduced hour.
    int hour = time.hour() % 12;
    if (hour == 0)
        hour = 12;
    return QStringLiteral("%1%2%3 %4")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(TimeSeparator(locale))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString FormatDate(const QDate &date, const QLocale &locale)
{
    const QString sep = DateSeparator(locale);
    // Some languages abbreviate with a full stop ("Dez."); it would double a "." separator.
    QString month = locale.monthName(date.month(), QLocale::ShortFormat);
    // Every trailing dot is removed, not just one.
    while (month.endsWith(u'.'))
        month.chop(1);
    // %2 appears twice, so both gaps take the same separator; day 5 and year 987 are padded to
    // "05" and "0987".
    return QStringLiteral("%1%2%3%2%4")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(month)
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString ClassNameOf(const std::exception &e)
{
    // The program's own exceptions report their class name directly; anything else falls back to
    // its RTTI name.
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->ClassName();
    const char *mangled = typeid(e).name();
    int status = 0;
    // With a null buffer the demangler allocates the result with malloc, hence std::free below;
    // freeing a null result is harmless.
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // A failed demangle (status not 0) shows the raw mangled name.
    QString name = status == 0 && demangled ? QString::fromLatin1(demangled) : QString::fromLatin1(mangled);
    std::free(demangled);
    return name.isEmpty() ? QStringLiteral("Exception") : name;
}

QString MessageOf(const std::exception &e)
{
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

QStringList Entry(const QString &className, const QString &message, const QDateTime &timeNow,
                  const QDateTime &dateNow, const QLocale &locale)
{
    // The time comes from timeNow and the date from dateNow, so the two may be separate readings;
    // the "-->>" line closes the entry.
    return {QStringLiteral("Error Time Stamp: ") + FormatTime(timeNow.time(), locale) + QStringLiteral(" on ")
                + FormatDate(dateNow.date(), locale),
            QStringLiteral("Error Class: ") + className,
            QStringLiteral("Error Message: ") + message,
            QStringLiteral("-->>")};
}

void Append(const QString &path, const QStringList &lines)
{
    QByteArray old;
    QFile in(path);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, in.errorString()));
        // The old content is read in full because the whole file is rewritten, not appended in
        // place.
        old = in.readAll();
        in.close();
    }

    QByteArray out;
    if (const Bom *bom = BomOf(old)) {
        // The text after the mark is decoded, split and re-encoded, so old lines also end in CR LF
        // in the same encoding, and the mark is written first.
        QStringDecoder decode(bom->encoding, QStringConverter::Flag::Stateless);
        QString text = decode(old.mid(bom->bytes.size()));
        QStringList all = SplitLines<QString, QChar>(text, QLatin1Char('\r'), QLatin1Char('\n'));
        all += lines;
        QStringEncoder encode(bom->encoding, QStringConverter::Flag::Stateless);
        out = bom->bytes;
        for (const QString &line : all)
            out += encode(line + QStringLiteral("\r\n"));
    } else {
        // 8-bit text: earlier lines keep their bytes, only their line ends become CR LF.
        for (const QByteArray &line : SplitLines<QByteArray, char>(old, '\r', '\n'))
            out += line + "\r\n";
        // New lines go out in the system encoding, while the old bytes are copied without
        // decoding.
        QStringEncoder encode(QStringConverter::System);
        for (const QString &line : lines)
            out += encode(line + QStringLiteral("\r\n"));
    }

    QSaveFile file(path);
    // When no temporary file can be made beside the log, QSaveFile writes into the log itself.
    file.setDirectWriteFallback(true);
    // A failed open, a short write or a failed commit raises with QSaveFile's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
}

} // namespace ErrorLog
