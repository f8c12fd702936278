/*
 * Keeps a statement as a list of lines. Every edit goes through Changed, which runs the owner's
 * hook when one is set, and Text joins the lines, each ended by CRLF.
 */
#include "store/dataaccess/SqlLines.h"

namespace DataAccess {

void SqlLines::Clear()
{
    m_lines.clear();
    Changed();
}

void SqlLines::Add(const QString &line)
{
    m_lines.append(line);
    Changed();
}

void SqlLines::Assign(const QStringList &lines)
{
    m_lines = lines;
    Changed();
}

void SqlLines::SetText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lines = t.split(u'\n');
    // Without this, SetText("a\n") would keep an empty last line and Text would give "a\r\n\r\n"
    // instead of "a\r\n".
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    Changed();
}

QString SqlLines::Text() const
{
    QString text;
    for (const QString &line : m_lines)
        text += line + QLatin1String("\r\n");
    return text;
}

}  // namespace DataAccess
