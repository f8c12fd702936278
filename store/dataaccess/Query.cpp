#include "store/dataaccess/Query.h"

#include "platform/Exception.h"
#include "store/dataaccess/ColumnRead.h"
#include "store/dataaccess/JetSql.h"

#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace DataAccess {

namespace {

constexpr size_t kQueryWindow = 2048;  // result rows a query keeps around its reading position

// An ASCII text into a string that no one else holds, in the room it already has: a kept row's
// slot is filled again row after row without an allocation. False when that cannot be done.
bool AsciiInto(QString &to, const char *text, int n)
{
    if (!to.isDetached() || to.capacity() < n)
        return false;
    to.resize(n);
    char16_t *d = reinterpret_cast<char16_t *>(to.data());
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
            return false;  // the caller replaces the whole string
        d[i] = char16_t(c);
    }
    return true;
}

}  // namespace

Query::Query(Connection *connection, QObject *parent) : DataSet(connection, parent)
{
    m_sql.m_onChange = [this] { StatementChanged(); };
}

Query::~Query()
{
    m_sql.m_onChange = nullptr;
    Close();
}

void Query::DeclareParam(const QString &name)
{
    if (!FindParam(name))
        m_params.push_back(std::make_unique<Param>(name));
}

Param *Query::FindParam(const QString &name) const
{
    for (const auto &p : m_params)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

Param *Query::ParamByName(const QString &name) const
{
    Param *p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("%1: Parameter '%2' not found").arg(objectName(), name));
    return p;
}

void Query::StatementChanged()
{
    Close();
    // Placeholders are ":name" outside quotes and comments; values of names kept stay assigned.
    const QString text = m_sql.Text();
    QStringList names;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            for (++i; i < text.size() && text[i] != close; ++i) {
            }
        } else if (c == u'-' && i + 1 < text.size() && text[i + 1] == u'-') {
            while (i < text.size() && text[i] != u'\n')
                ++i;
        } else if (c == u':' && i + 1 < text.size() && (text[i + 1].isLetter() || text[i + 1] == u'_')) {
            qsizetype j = i + 1;
            while (j < text.size() && (text[j].isLetterOrNumber() || text[j] == u'_'))
                ++j;
            const QString name = text.mid(i + 1, j - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
            i = j - 1;
        }
    }
    std::vector<std::unique_ptr<Param>> params;
    for (const QString &name : std::as_const(names)) {
        auto it = std::find_if(m_params.begin(), m_params.end(),
                               [&](const auto &p) { return p && p->Name().compare(name, Qt::CaseInsensitive) == 0; });
        if (it != m_params.end())
            params.push_back(std::move(*it));
        else
            params.push_back(std::make_unique<Param>(name));
    }
    m_params = std::move(params);
}

void Query::BindParams(SqlStatement &st, int count) const
{
    // The statement's own parameters decide: each needs a value, whatever the spelling.
    sqlite3_stmt *h = st.Handle();
    const int n = count < 0 ? sqlite3_bind_parameter_count(h) : count;
    for (int i = 1; i <= n; ++i) {
        const char *spelled = sqlite3_bind_parameter_name(h, i);
        if (!spelled)
            throw EDatabaseError(QStringLiteral("%1: a parameter without a name has no value").arg(objectName()));
        const QString name = QString::fromUtf8(spelled + 1);
        const Param *p = FindParam(name);
        if (!p || !p->Assigned())
            throw EDatabaseError(QStringLiteral("%1: No value given for parameter '%2'").arg(objectName(), name));
        st.Bind(i, p->Value());
    }
}

void Query::DoOpen()
{
    sqlite3 *db = Db();
    QString text = JetSql::Translate(m_sql.Text()).trimmed();
    while (text.endsWith(u';'))
        text.chop(1);
    if (text.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: the query has no statement").arg(objectName()));
    m_text = text;
    m_stmt = SqlStatement(db, text);
    if (m_stmt.ColumnCount() == 0)
        throw EDatabaseError(QStringLiteral("%1: the statement returns no rows (use ExecSQL)").arg(objectName()));
    BindParams(m_stmt);

    // Columns of the same name from two tables are told apart by their table, as Jet did.
    const int n = m_stmt.ColumnCount();
    QStringList names;
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(m_stmt.Handle(), i));
        // A bracketed join is a subquery to the engine, which renames a repeated column "X:1";
        // the column is still X of its table.
        if (const char *origin = sqlite3_column_origin_name(m_stmt.Handle(), i)) {
            const QString o = QString::fromUtf8(origin);
            static const QRegularExpression suffix(QStringLiteral("^:\\d+$"));
            if (name.size() > o.size() && name.startsWith(o, Qt::CaseInsensitive) &&
                suffix.match(QStringView(name).mid(o.size())).hasMatch())
                name.truncate(o.size());
        }
        names << name;
    }
    const auto repeated = [&names](const QString &name) {
        return std::count_if(names.cbegin(), names.cend(),
                             [&](const QString &other) { return other.compare(name, Qt::CaseInsensitive) == 0; }) > 1;
    };
    ClearFields();
    for (int i = 0; i < n; ++i) {
        QString name = names[i];
        if (repeated(name) || FindField(name)) {
            const char *table = sqlite3_column_table_name(m_stmt.Handle(), i);
            if (table)
                name = QString::fromUtf8(table) + u'.' + name;
            if (FindField(name))
                name += QStringLiteral("_%1").arg(i);
        }
        int size = 0;
        const char *decl = sqlite3_column_decltype(m_stmt.Handle(), i);
        const FieldType t = decl ? TypeFromDeclaration(QString::fromUtf8(decl), size) : ftUnknown;
        AddFieldObject(name, t, size, true);
    }
    m_kinds.clear();
    for (int i = 0; i < n; ++i) {
        const FieldType t = Fields(i)->DataType();
        m_kinds.push_back(IsIntegerType(t) ? ColumnKind::Integer
                          : t == ftFloat    ? ColumnKind::Float
                          : t == ftString   ? ColumnKind::Text
                          : t == ftDateTime ? ColumnKind::Date
                                            : ColumnKind::Other);
    }
    ForgetRows();
}

void Query::ForgetRows()
{
    m_reading = nullptr;
    m_rows.clear();
    m_first = 0;
    m_rowsBase = 0;
    m_next = 0;
    m_done = false;
    m_total = -1;
}

void Query::DoClose()
{
    ForgetRows();
    m_stmt = SqlStatement();
    m_fromRow = SqlStatement();
    m_fromRowTried = false;
    m_text.clear();
    m_kinds.clear();
    ClearFields();
}

void Query::ReleaseRead()
{
    if (!m_reading)
        return;
    sqlite3_reset(m_reading->Handle());
    m_reading = nullptr;
}

void Query::Seek(qint64 start)
{
    ReleaseRead();
    m_first = 0;
    m_rowsBase = start;
    m_next = start;
    m_done = false;
}

void Query::Resume()
{
    // A statement only reads forward: reading on after a reset, or from a row behind the kept
    // ones, runs it again from that row, which the engine skips to without handing rows out.
    SqlStatement *st = &m_stmt;
    if (m_next > 0) {
        if (!m_fromRowTried) {
            m_fromRowTried = true;
            try {
                m_fromRow = SqlStatement(Db(), QStringLiteral("SELECT * FROM (%1) LIMIT -1 OFFSET ?").arg(m_text));
            } catch (const EDatabaseError &) {
                m_fromRow = SqlStatement();  // not a plain select (a pragma): read up from the start
            }
        }
        if (!m_fromRow.IsNull())
            st = &m_fromRow;
    }
    sqlite3_reset(st->Handle());
    if (st == &m_fromRow) {
        const int offset = sqlite3_bind_parameter_count(m_fromRow.Handle());
        BindParams(m_fromRow, offset - 1);
        m_fromRow.Bind(offset, m_next);
    }
    m_reading = st;
    m_connection->ReadLeftOpen();
    if (st == &m_stmt) {
        for (qint64 skipped = 0; skipped < m_next; ++skipped)
            if (!m_stmt.Step()) {
                m_reading = nullptr;
                m_done = true;
                m_total = skipped;
                return;
            }
    }
}

// One column into a kept value, by the kind decided for the column; the slot's storage is
// reused where the type stays. Anything unusual goes through ReadColumn.
inline void Query::ReadInto(QVariant &out, ColumnKind kind, const Field &field, sqlite3_stmt *st, int column)
{
    using enum ColumnKind;
    // One call that takes the connection's lock instead of two or three per column; the value is
    // read at once, on the one thread that uses the connection.
    sqlite3_value *value = sqlite3_column_value(st, column);
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) {
        if (out.isValid())
            out = QVariant();
        return;
    }
    switch (kind) {
    case Integer:
        if (type == SQLITE_INTEGER) {
            out.setValue(qlonglong(sqlite3_value_int64(value)));
            return;
        }
        break;
    case Float:
        if (type == SQLITE_FLOAT) {
            out.setValue(sqlite3_value_double(value));
            return;
        }
        break;
    case Text:
        if (type == SQLITE_TEXT) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
            const int n = sqlite3_value_bytes(value);
            if (out.typeId() != QMetaType::QString || !AsciiInto(*static_cast<QString *>(out.data()), text, n))
                out.setValue(QString::fromUtf8(text, n));
            return;
        }
        break;
    case Date:
        if (type == SQLITE_TEXT) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
            const int n = sqlite3_value_bytes(value);
            const QDateTime d = JetSql::DateTimeFromStorage(text, n);
            if (d.isValid())
                out.setValue(d);
            else
                out.setValue(QString::fromUtf8(text, n));
            return;
        }
        break;
    case Other:
        break;
    }
    out = ReadColumn(field, st, column);
}

bool Query::StepRow()
{
    if (!m_reading) {
        Resume();
        if (m_done)
            return false;
    }
    try {
        if (!m_reading->Step()) {
            m_reading = nullptr;
            m_done = true;
            m_total = m_next;
            return false;
        }
    } catch (...) {
        // The engine restarts a failed statement: the query closes so that no row is read twice.
        m_reading = nullptr;
        if (Active())
            Close();
        throw;
    }
    const qint64 kept = m_next - m_rowsBase;
    size_t slot = 0;
    if (kept == qint64(kQueryWindow)) {
        slot = m_first;
        m_first = (m_first + 1) % kQueryWindow;
        ++m_rowsBase;
    } else {
        slot = (m_first + size_t(kept)) % kQueryWindow;
        if (slot == m_rows.size())
            m_rows.emplace_back(FieldCount());
    }
    QVariant *values = m_rows[slot].data();
    sqlite3_stmt *h = m_reading->Handle();
    const int n = FieldCount();
    for (int i = 0; i < n; ++i)
        ReadInto(values[i], m_kinds[size_t(i)], *Fields(i), h, i);
    ++m_next;
    return true;
}

const RowValues *Query::DoRow(qint64 row)
{
    if (row >= m_rowsBase && row < m_next)
        return &m_rows[(m_first + size_t(row - m_rowsBase)) % kQueryWindow];
    if (row < 0 || m_stmt.IsNull() || (m_total >= 0 && row >= m_total))
        return nullptr;
    // Behind the kept rows, or further ahead than they reach: seek to keep the row mid-window.
    if (row < m_rowsBase || row >= m_next + qint64(kQueryWindow))
        Seek(std::max<qint64>(0, row - qint64(kQueryWindow) / 2));
    while (m_next <= row && !m_done && StepRow()) {
    }
    if (row >= m_rowsBase && row < m_next)
        return &m_rows[(m_first + size_t(row - m_rowsBase)) % kQueryWindow];
    return nullptr;
}

qint64 Query::DoCount()
{
    if (m_done || m_total >= 0)
        return m_total;
    SqlStatement st(Db(), QStringLiteral("SELECT count(*) FROM (%1)").arg(m_text));
    BindParams(st);
    m_total = st.Step() ? st.ColumnInt64(0) : 0;
    return m_total;
}

int Query::ExecSQL()
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("%1: no connection is set").arg(objectName()));
    if (!m_connection->Connected())
        m_connection->Open();
    const QString text = JetSql::Translate(m_sql.Text());
    if (text.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: the query has no statement").arg(objectName()));
    return int(m_connection->Execute(text, [this](SqlStatement &st) { BindParams(st); }, this));
}

}  // namespace DataAccess
