/*
 * Evaluates the template expression language with a recursive-descent parser over one text. Whole
 * reads a Condition, which joins Comparisons; each Comparison compares two Operands. An Operand is
 * a parenthesised Condition, a quoted text, a number, or a Name answered by the Scope callbacks.
 * The parser keeps only a read position and a nesting depth, and each entry point builds a fresh
 * Parser for one text: Evaluate returns the value, IsTrue reduces it with Truth, and Expand
 * evaluates each bracketed part of a memo text.
 */
#include "reports/engine/ReportExpression.h"

#include "reports/engine/ReportTemplate.h"

#include <QDateTime>
#include <cmath>

namespace Report::Expression {
namespace {

class Parser {
public:
    // Holds references to the caller's text and scope, so a Parser must not outlive the call that
    // builds it; Evaluate and IsTrue keep it on the stack.
    Parser(const QString &text, const Scope &scope) : m_text(text), m_scope(scope) {}

    // The whole text as one condition: text the language cannot read is refused, never dropped,
    // so "1/0" cannot print as "1".
    QVariant Whole()
    {
        const QVariant result = Condition();
        // For "1/0" the operand 1 is read and "/0" remains, so this leftover check is what raises
        // the error.
        if (!AtEnd())
            throw EReportError(QStringLiteral("text %1 left over in expression %2")
                                   .arg(Quoted(m_text.mid(m_pos)), Quoted(m_text)));
        return result;
    }

    QVariant Condition()
    {
        QVariant result = Comparison();
        // The right side is always parsed, since the read position must pass over it; "and" and
        // "or" have equal rank, so "a or b and c" reads as "(a or b) and c".
        for (;;) {
            SkipBlanks();
            if (Keyword(QLatin1String("and"))) {
                const bool right = Truth(Comparison());
                result = Truth(result) && right;
            } else if (Keyword(QLatin1String("or"))) {
                const bool right = Truth(Comparison());
                result = Truth(result) || right;
            } else {
                return result;
            }
        }
    }

    bool AtEnd()
    {
        SkipBlanks();
        return m_pos >= m_text.size();
    }

    // Null and invalid values are false; numbers are true when non-zero, so the text "0" is false;
    // other text is true only when it is "True" in any case.
    static bool Truth(const QVariant &v)
    {
        if (!v.isValid() || v.isNull())
            return false;
        if (v.metaType().id() == QMetaType::Bool)
            return v.toBool();
        bool ok = false;
        const double n = v.toDouble(&ok);
        if (ok)
            return n != 0;
        return v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    }

private:
    QVariant Comparison()
    {
        const QVariant left = Operand();
        SkipBlanks();
        // Two-character operators are tried first, so "<=" is not taken as "<" followed by an
        // operand starting with "=".
        static const char *ops[] = {"<>", "<=", ">=", "=", "<", ">"};
        for (const char *op : ops) {
            if (QStringView(m_text).mid(m_pos).startsWith(QLatin1String(op))) {
                m_pos += int(qstrlen(op));
                return Compare(left, Operand(), QLatin1String(op));
            }
        }
        return left;
    }

    static QVariant Compare(const QVariant &a, const QVariant &b, QLatin1String op)
    {
        // When both sides convert to numbers they compare by value, so '10' > '9' holds; otherwise
        // their texts compare case-sensitively, where 'B' < 'a'.
        int c = 0;
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA);
        const double y = b.toDouble(&okB);
        if (okA && okB)
            c = x < y ? -1 : (x > y ? 1 : 0);
        else
            c = a.toString().compare(b.toString());
        if (op == QLatin1String("=")) return c == 0;
        if (op == QLatin1String("<>")) return c != 0;
        if (op == QLatin1String("<")) return c < 0;
        if (op == QLatin1String("<=")) return c <= 0;
        if (op == QLatin1String(">")) return c > 0;
        return c >= 0;
    }

    QVariant Operand()
    {
        SkipBlanks();
        // An operand missing at the end yields an invalid value, so "x =" compares x with nothing
        // instead of raising.
        if (m_pos >= m_text.size())
            return QVariant();
        const QChar c = m_text[m_pos];
        if (c == u'(') {
            // The depth is checked before descending, so at most kMaxNesting parentheses nest; a
            // missing ")" is tolerated.
            if (m_depth >= kMaxNesting)
                throw EReportError(QStringLiteral("expression nested deeper than %1 levels").arg(kMaxNesting));
            ++m_pos;
            ++m_depth;
            const QVariant v = Condition();
            --m_depth;
            SkipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == u')')
                ++m_pos;
            return v;
        }
        if (c == u'\'') {
            // Quoted text has no escape, and an unclosed quote takes the rest of the expression.
            const int end = m_text.indexOf(u'\'', m_pos + 1);
            const QString s = m_text.mid(m_pos + 1, (end < 0 ? m_text.size() : end) - m_pos - 1);
            m_pos = end < 0 ? int(m_text.size()) : end + 1;
            return s;
        }
        // A leading "-" or "." belongs to a number only when a digit follows it; the run of digits
        // and dots goes to NumberValue.
        if (c.isDigit() || ((c == u'-' || c == u'.') && m_pos + 1 < m_text.size() && m_text[m_pos + 1].isDigit())) {
            int end = m_pos + 1;
            while (end < m_text.size() && (m_text[end].isDigit() || m_text[end] == u'.'))
                ++end;
            const QString s = m_text.mid(m_pos, end - m_pos);
            m_pos = end;
            return NumberValue(s);
        }
        // A "<" here starts an angled name, which may hold spaces, as in <Report Title>; its
        // closing ">" is optional.
        const bool angled = c == u'<';
        if (angled)
            ++m_pos;
        const QVariant v = Name(angled);
        if (angled) {
            SkipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == u'>')
                ++m_pos;
        }
        return v;
    }

    // Name, or DataSet."Field".
    QVariant Name(bool angled)
    {
        SkipBlanks();
        const int start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_' ||
                                        (angled && m_text[m_pos] == u' ')))
            ++m_pos;
        const QString name = m_text.mid(start, m_pos - start).trimmed();
        // Text such as Orders."Total" asks the scope for a field, with the name read before the
        // dot naming the data set.
        if (m_pos + 1 < m_text.size() && m_text[m_pos] == u'.' && m_text[m_pos + 1] == u'"') {
            const int end = m_text.indexOf(u'"', m_pos + 2);
            const QString field = m_text.mid(m_pos + 2, (end < 0 ? m_text.size() : end) - m_pos - 2);
            m_pos = end < 0 ? int(m_text.size()) : end + 1;
            return m_scope.field ? m_scope.field(name, field) : QVariant();
        }
        // "= 3" raises here, as no operand starts with "=".
        if (name.isEmpty())
            throw EReportError(QStringLiteral("no operand at %1 in expression %2")
                                   .arg(Quoted(m_text.mid(m_pos)), Quoted(m_text)));
        return m_scope.variable ? m_scope.variable(name) : QVariant();
    }

    bool Keyword(QLatin1String word)
    {
        const QStringView rest = QStringView(m_text).mid(m_pos);
        // The word must end at a character that is not a letter or digit, so "orange" is not read
        // as "or" then "ange".
        if (rest.startsWith(word, Qt::CaseInsensitive) &&
            (rest.size() == word.size() || !rest[word.size()].isLetterOrNumber())) {
            m_pos += int(word.size());
            return true;
        }
        return false;
    }

    // A text for a message, cut short: a template may hold anything.
    static QString Quoted(const QString &text)
    {
        constexpr int kShown = 40;
        return u'"' + (text.size() > kShown ? text.left(kShown) + QStringLiteral("...") : text) + u'"';
    }

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    const QString &m_text;
    const Scope &m_scope;
    int m_pos = 0;
    int m_depth = 0;
};

} // namespace

QVariant NumberValue(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // Whole numbers are tried first, so "12" stays a 64-bit integer; "12.5" or "1e3" fail that and
    // become doubles.
    const qlonglong whole = t.toLongLong(&ok);
    if (ok)
        return QVariant(whole);
    const double n = t.toDouble(&ok);
    if (!ok || !std::isfinite(n))
        return QVariant();
    return QVariant(n);
}

QVariant Evaluate(const QString &expression, const Scope &scope)
{
    Parser p(expression, scope);
    return p.Whole();
}

bool IsTrue(const QString &condition, const Scope &scope)
{
    Parser p(condition, scope);
    return Parser::Truth(p.Whole());
}

QString Expand(const QString &text, const Scope &scope, const std::function<QString(const QVariant &)> &show)
{
    QString out;
    int pos = 0;
    while (pos < text.size()) {
        const int open = text.indexOf(u'[', pos);
        if (open < 0)
            break;
        // Brackets nest: "[<DS."F">]" and "[Page#]" end at their own closing bracket.
        int depth = 0;
        int close = -1;
        for (int i = open; i < text.size(); ++i) {
            if (text[i] == u'[')
                ++depth;
            else if (text[i] == u']' && --depth == 0) {
                close = i;
                break;
            }
        }
        // An unmatched "[" ends the scan; the copy after the loop then appends the rest of the
        // text, bracket included, unchanged.
        if (close < 0)
            break;
        out += QStringView(text).mid(pos, open - pos);
        QString inner = text.mid(open + 1, close - open - 1);
        if (inner.endsWith(u'#'))
            inner.chop(1);   // "[Page#]": the same numbers
        // E.g. "Page [Page#] of [TotalPages]" evaluates "Page" and "TotalPages" and passes each
        // value through show.
        out += show(Evaluate(inner, scope));
        pos = close + 1;
    }
    out += QStringView(text).mid(pos);
    return out;
}

} // namespace Report::Expression
