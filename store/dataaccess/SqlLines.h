#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace DataAccess {

// The lines of a query's statement.
class SqlLines {
public:
    void Clear();
    void Add(const QString &line);
    void Assign(const QStringList &lines);
    void SetText(const QString &text);
    QString Text() const;                       // each line followed by a line break
    int Count() const { return int(m_lines.size()); }
    const QString &operator[](int i) const { return m_lines[i]; }
    const QStringList &Lines() const { return m_lines; }

private:
    friend class Query;
    void Changed() { if (m_onChange) m_onChange(); }
    QStringList m_lines;
    std::function<void()> m_onChange;
};

}  // namespace DataAccess
