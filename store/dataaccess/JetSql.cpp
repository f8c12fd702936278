#include "store/dataaccess/JetSql.h"

#include <QLocale>
#include <QRegularExpression>

namespace JetSql {

QString Translate(const QString &statement)
{
    static const QRegularExpression deleteStar(QStringLiteral("\\bdelete\\s+\\*\\s*from\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString text = statement;
    text.replace(deleteStar, QStringLiteral("delete from"));
    return text;
}

QString DateSeparator()
{
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter())
            return QString(c);
    }
    return QStringLiteral("/");
}

QString FormatDateTime(const QDateTime &value, const QString &pattern)
{
    if (!value.isValid())
        return QString();
    const QDate d = value.date();
    const QTime t = value.time();
    const QString sep = DateSeparator();
    QString out;
    bool afterHour = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i].toLower();
        qsizetype run = 1;
        while (i + run < n && pattern[i + run].toLower() == c)
            ++run;
        switch (c.unicode()) {
        case 'y':
            out += run >= 3 ? QString::number(d.year()).rightJustified(4, u'0')
                            : QString::number(d.year() % 100).rightJustified(2, u'0');
            break;
        case 'm':
            if (afterHour) {
                out += QString::number(t.minute()).rightJustified(run >= 2 ? 2 : 1, u'0');
                afterHour = false;
            } else {
                out += QString::number(d.month()).rightJustified(run >= 2 ? 2 : 1, u'0');
            }
            break;
        case 'd':
            out += QString::number(d.day()).rightJustified(run >= 2 ? 2 : 1, u'0');
            break;
        case 'h':
            out += QString::number(t.hour()).rightJustified(run >= 2 ? 2 : 1, u'0');
            afterHour = true;
            break;
        case 'n':
            out += QString::number(t.minute()).rightJustified(run >= 2 ? 2 : 1, u'0');
            break;
        case 's':
            out += QString::number(t.second()).rightJustified(run >= 2 ? 2 : 1, u'0');
            break;
        case '/':
            for (qsizetype k = 0; k < run; ++k)
                out += sep;
            break;
        default:
            out += pattern.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}

namespace {
void Digits(char *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
}
}  // namespace

bool DateTimeToStorage(const QDateTime &value, char *out)
{
    if (!value.isValid())
        return false;
    // date() and time() give the wall-clock fields without a time-zone look-up; formatting
    // through QLocale costs more than the rest of a post.
    const QDate d = value.date();
    const QTime t = value.time();
    const int year = d.year();
    if (year < 1 || year > 9999)
        return false;
    Digits(out, year, 4);
    out[4] = '-';
    Digits(out + 5, d.month(), 2);
    out[7] = '-';
    Digits(out + 8, d.day(), 2);
    out[10] = ' ';
    Digits(out + 11, t.hour(), 2);
    out[13] = ':';
    Digits(out + 14, t.minute(), 2);
    out[16] = ':';
    Digits(out + 17, t.second(), 2);
    return true;
}

QString DateTimeToStorage(const QDateTime &value)
{
    char text[19];
    if (DateTimeToStorage(value, text))
        return QString::fromLatin1(text, 19);
    return value.isValid() ? value.toString(QString::fromLatin1(StorageDateFormat)) : QString();
}

QDateTime DateTimeFromStorage(const QString &text)
{
    const QString s = text.trimmed();
    QDateTime v = QDateTime::fromString(s, QString::fromLatin1(StorageDateFormat));
    if (!v.isValid())
        v = QDateTime::fromString(s, Qt::ISODate);
    if (!v.isValid()) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            v = QDateTime(d, QTime(0, 0));
    }
    return v;
}

QString DateTimeToStr(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    const QLocale locale = QLocale::system();
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    if (!dateFormat.contains(QLatin1String("yyyy")))
        dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString text = locale.toString(value.date(), dateFormat);
    if (value.time() != QTime(0, 0))
        text += u' ' + value.time().toString(QStringLiteral("HH:mm:ss"));
    return text;
}

}
