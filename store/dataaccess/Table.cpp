/*
 * Shows one SQLite table as rows numbered by position, each row reached through its rowid. DoOpen
 * finds the table and its columns, prepares a fetch by rowid and reads only the row count and the
 * highest rowid. The rowids are then read in pages by LoadBase as positions are asked for. A
 * position indexes m_ids first, then the m_pending rows not yet read, then m_tail, which holds ids
 * appended while rows were still pending. DoRow reads values through a cache keyed by rowid, and
 * writes use prepared statements kept per set of assigned columns before adjusting the id lists
 * and the cache.
 */
#include "store/dataaccess/Table.h"

#include "platform/Exception.h"
#include "store/dataaccess/ColumnRead.h"
#include "store/dataaccess/JetSql.h"

#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace DataAccess {

namespace {

constexpr int kRowCacheSize = 512;     // rows a table keeps; enough for a screen of grid and more
constexpr qint64 kIdPage = 4096;       // row ids read per step of the snapshot

// Only the primary-key flag of a column is gathered here.
struct ColumnFacts {
    bool key = false;
};

// Doubles any inner double quote before wrapping the name, so a"b becomes "a""b" and is always
// read as one identifier.
QString QuoteName(const QString &name)
{
    QString n = name;
    n.replace(u'"', QLatin1String("\"\""));
    return u'"' + n + u'"';
}

}  // namespace

Table::Table(Connection *connection, QObject *parent) : DataSet(connection, parent) {}

Table::~Table() { Close(); }

// Setting the same name again leaves an open table open; any other name closes it first.
void Table::SetTableName(const QString &name)
{
    if (name == m_tableName)
        return;
    Close();
    m_tableName = name;
}

// An ftAutoInc column is always made read-only, since the engine numbers it. Declared columns
// limit and order the fields that DoOpen reads.
void Table::AddField(const QString &name, FieldType type, int size, bool readOnly)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("%1: columns are declared while the table is closed").arg(objectName()));
    m_declared.append({name, type, size, readOnly || type == ftAutoInc});
    AddFieldObject(name, type, size, readOnly || type == ftAutoInc);
}

QStringList Table::ColumnNames()
{
    sqlite3 *db = Db();
    const QString name = m_realName.isEmpty() ? m_tableName : m_realName;
    SqlStatement st(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    st.Bind(1, name);
    QStringList names;
    while (st.Step())
        names << st.Column(0).toString();
    return names;
}

void Table::DoOpen()
{
    sqlite3 *db = Db();
    QString tableSql;
    if (m_tableName.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no table name is set").arg(objectName()));
    {
        // Matches the name without regard to case; m_realName keeps the spelling stored in the
        // file, and every later statement uses it.
        SqlStatement st(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                           "AND name = ? COLLATE NOCASE"));
        st.Bind(1, m_tableName);
        if (!st.Step())
            throw EDatabaseError(QStringLiteral("Table '%1' not found in the database.").arg(m_tableName));
        m_realName = st.Column(0).toString();
        tableSql = st.Column(1).toString();
    }
    QHash<QString, QPair<QString, QString>> real;  // lower-case name -> (name, declared type)
    QHash<QString, ColumnFacts> facts;             // lower-case name -> default and key
    QStringList order;
    int keyColumns = 0;
    {
        // The pk column is nonzero for each column in the primary key, so keyColumns counts the
        // key's columns.
        SqlStatement st(db, QStringLiteral("SELECT name, type, 0, pk FROM pragma_table_info(?)"));
        st.Bind(1, m_realName);
        while (st.Step()) {
            const QString n = st.Column(0).toString();
            real.insert(n.toLower(), {n, st.Column(1).toString()});
            facts.insert(n.toLower(), {st.ColumnInt64(3) != 0});
            keyColumns += st.ColumnInt64(3) != 0 ? 1 : 0;
            order << n;
        }
    }
    m_columns.clear();
    // With no declared columns, the fields are the table's own columns in table order. Otherwise
    // each declared name is matched case-insensitively to a real column, and a missing one throws.
    if (m_declared.isEmpty()) {
        ClearFields();
        for (const QString &n : std::as_const(order)) {
            int size = 0;
            const FieldType t = TypeFromDeclaration(real.value(n.toLower()).second, size);
            AddFieldObject(n, t, size, false);
            m_columns << n;
        }
    } else {
        for (const Declared &d : std::as_const(m_declared)) {
            auto it = real.constFind(d.name.toLower());
            if (it == real.constEnd())
                throw EDatabaseError(QStringLiteral("Column '%1' not found in table '%2'.").arg(d.name, m_realName));
            m_columns << it->first;
        }
    }
    // The engine numbers new rows only in an INTEGER PRIMARY KEY (the row id); any other key
    // declared auto-increment would be posted as NULL.
    static const QRegularExpression notAlias(QStringLiteral("\\b(DESC|WITHOUT\\s+ROWID)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    // A single-column key is the rowid itself only when it is not DESC and the table is not
    // WITHOUT ROWID; the whole CREATE text is searched for those words.
    const bool keyIsRowId = keyColumns == 1 && !tableSql.contains(notAlias);
    for (int i = 0; i < FieldCount() && i < int(m_columns.size()); ++i) {
        if (Fields(i)->DataType() != ftAutoInc)
            continue;
        const QString lower = m_columns[i].toLower();
        if (!keyIsRowId || !facts.value(lower).key ||
            real.value(lower).second.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) != 0)
            throw EDatabaseError(QStringLiteral("Table '%1': the numbering column '%2' is not an INTEGER PRIMARY KEY, "
                                                "so new rows would get no number. The database was not made "
                                                "by this program.").arg(m_realName, m_columns[i]));
    }
    QStringList quoted;
    for (const QString &c : std::as_const(m_columns))
        quoted << QuoteName(c);
    // Reads one row by rowid. With no columns it selects NULL, so the statement still prepares.
    m_fetch = SqlStatement(db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                   .arg(quoted.isEmpty() ? QStringLiteral("NULL") : quoted.join(u','),
                                        QuoteName(m_realName)));
    // Counting and the highest row id are cheap (an index or the b-tree's edge): the ids
    // themselves are read page by page when a position needs them.
    qint64 count = 0;
    {
        SqlStatement st(db, QStringLiteral("SELECT count(*) FROM %1").arg(QuoteName(m_realName)));
        if (st.Step())
            count = st.ColumnInt64(0);
    }
    {
        SqlStatement st(db, QStringLiteral("SELECT max(rowid) FROM %1").arg(QuoteName(m_realName)));
        // m_baseMax caps the snapshot: rows added later with higher rowids are never paged in by
        // LoadBase and reach the lists only through DoInsert.
        m_baseMax = st.Step() ? st.ColumnInt64(0) : 0;
    }
    m_ids.clear();
    m_tail.clear();
    m_cache.clear();
    // Starting from the lowest possible rowid, the first page begins at the table's first row.
    m_pending = count;
    m_scanAfter = std::numeric_limits<qint64>::min();
}

void Table::DoClose()
{
    m_fetch = SqlStatement();
    m_delete = SqlStatement();
    m_inserts.clear();
    m_updates.clear();
    m_locates.clear();
    m_ids.clear();
    m_ids.shrink_to_fit();
    m_tail.clear();
    m_cache.clear();
    m_pending = 0;
}

// Loaded ids, plus rows not yet read, plus the tail.
qint64 Table::DoCount() { return qint64(m_ids.size()) + m_pending + qint64(m_tail.size()); }

// Reads pages of at least kIdPage ids after m_scanAfter until untilRow is loaded or nothing is
// pending. For example, with 0 loaded, untilRow 10000 and 20000 pending, want = min(20000,
// max(4096, 10001)) = 10001.
void Table::LoadBase(qint64 untilRow)
{
    while (m_pending > 0 && qint64(m_ids.size()) <= untilRow) {
        const qint64 want = std::min(m_pending, std::max(kIdPage, untilRow - qint64(m_ids.size()) + 1));
        SqlStatement st(Db(), QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? AND rowid <= ? "
                                             "ORDER BY rowid LIMIT ?").arg(QuoteName(m_realName)));
        st.Bind(1, m_scanAfter);
        st.Bind(2, m_baseMax);
        st.Bind(3, want);
        qint64 got = 0;
        m_ids.reserve(m_ids.size() + size_t(want));
        while (st.Step()) {
            m_scanAfter = st.ColumnInt64(0);
            m_ids.push_back(m_scanAfter);
            ++got;
        }
        m_pending -= got;
        if (got < want)
            m_pending = 0;  // rows deleted by another statement since the open
    }
    // With the base fully read, the tail moves onto m_ids. Its positions do not change, because
    // m_ids.size() + 0 + i is where each id already stood.
    if (m_pending == 0 && !m_tail.empty()) {
        m_ids.insert(m_ids.end(), m_tail.begin(), m_tail.end());
        m_tail.clear();
    }
}

// Loads pages up to row when needed; gives -1 for a negative row or one past the end.
qint64 Table::IdAt(qint64 row)
{
    if (row < 0)
        return -1;
    if (row < qint64(m_ids.size()))
        return m_ids[size_t(row)];
    if (row < qint64(m_ids.size()) + m_pending)
        LoadBase(row);
    if (row < qint64(m_ids.size()))
        return m_ids[size_t(row)];
    const qint64 t = row - qint64(m_ids.size()) - m_pending;
    return t >= 0 && t < qint64(m_tail.size()) ? m_tail[size_t(t)] : -1;
}

// Searches the tail, then the loaded ids, loading further pages while the rowid could still lie in
// the unread part (above m_scanAfter, at most m_baseMax); -1 when it is in neither.
qint64 Table::PositionOf(qint64 rowid)
{
    for (size_t i = 0; i < m_tail.size(); ++i)
        if (m_tail[i] == rowid)
            return qint64(m_ids.size()) + m_pending + qint64(i);
    for (;;) {
        const auto it = std::find(m_ids.begin(), m_ids.end(), rowid);
        if (it != m_ids.end())
            return qint64(it - m_ids.begin());
        if (m_pending == 0 || rowid > m_baseMax || rowid <= m_scanAfter)
            return -1;
        LoadBase(qint64(m_ids.size()));
    }
}

// A rowid with no row left gives a row of invalid values, because values stays default when the
// fetch finds nothing.
const RowValues *Table::DoRow(qint64 row)
{
    const qint64 id = IdAt(row);
    if (id < 0)
        return nullptr;
    auto it = m_cache.constFind(id);
    if (it != m_cache.constEnd())
        return &it.value();
    RowValues values(FieldCount());
    m_fetch.Reset();
    m_fetch.Bind(1, id);
    if (m_fetch.Step()) {
        for (int i = 0; i < FieldCount(); ++i)
            values[i] = ReadColumn(*Fields(i), m_fetch.Handle(), i);
    }
    m_fetch.Reset();
    // A full cache is emptied as a whole rather than evicting single rows.
    if (m_cache.size() >= kRowCacheSize)
        m_cache.clear();
    return &m_cache.insert(id, values).value();
}

// Only assigned string fields with a positive size are checked, counting QString characters: with
// size 10, a 12-character value throws.
void Table::CheckLengths(const RowValues &values, const std::vector<bool> &assigned) const
{
    for (int i = 0; i < FieldCount(); ++i) {
        const Field *f = Fields(i);
        if (!assigned[size_t(i)] || f->DataType() != ftString || f->Size() <= 0)
            continue;
        const qsizetype len = values[i].toString().size();
        if (len > f->Size())
            throw EDatabaseError(QStringLiteral("The field '%1.%2' is too small to accept the amount of data "
                                                "you attempted to add (%3 characters, at most %4).")
                                     .arg(m_realName, f->FieldName()).arg(len).arg(f->Size()));
    }
}

// One prepared statement per mask of assigned columns; sql() is called only the first time a mask
// is seen.
SqlStatement &Table::CachedStatement(std::map<std::vector<bool>, SqlStatement> &cache,
                                     const std::vector<bool> &assigned, const std::function<QString()> &sql)
{
    auto it = cache.find(assigned);
    if (it == cache.end())
        it = cache.emplace(assigned, SqlStatement(Db(), sql())).first;
    return it->second;
}

// Binds the assigned values in field order from 1, the same order in which the INSERT and UPDATE
// builders list their placeholders.
void Table::BindAssigned(SqlStatement &st, const RowValues &values, const std::vector<bool> &assigned) const
{
    st.Reset();
    int b = 1;
    for (int i = 0; i < FieldCount(); ++i)
        if (assigned[size_t(i)])
            st.Bind(b++, values[i]);
}

qint64 Table::DoInsert(qint64 row, const RowValues &values, const std::vector<bool> &assigned)
{
    CheckLengths(values, assigned);
    SqlStatement &st = CachedStatement(m_inserts, assigned, [&] {
        QStringList cols, marks;
        for (int i = 0; i < FieldCount(); ++i)
            if (assigned[size_t(i)]) {
                cols << QuoteName(m_columns[i]);
                marks << QStringLiteral("?");
            }
        if (cols.isEmpty())
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteName(m_realName));
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(QuoteName(m_realName), cols.join(u','), marks.join(u','));
    });
    BindAssigned(st, values, assigned);
    m_connection->StepWrite(st);
    st.Reset();
    const qint64 id = sqlite3_last_insert_rowid(Db());
    // A new row may reuse a rowid, so any cached values for that id are dropped.
    m_cache.remove(id);

    const qint64 count = DoCount();
    // The position is clamped to 0..count. LoadBase(pos) ensures an inner position falls in m_ids
    // or the tail; pos then marks where the new id goes.
    qint64 pos = std::clamp<qint64>(row, 0, count);
    if (pos < count)
        LoadBase(pos);
    emit AboutToInsertRow(pos);
    if (pos >= count) {
        // While base rows are still pending, an appended id goes to the tail, so the unread rows
        // keep their positions.
        if (m_pending > 0)
            m_tail.push_back(id);
        else
            m_ids.push_back(id);
    } else if (pos < qint64(m_ids.size())) {
        m_ids.insert(m_ids.begin() + pos, id);
    } else {
        m_tail.insert(m_tail.begin() + (pos - qint64(m_ids.size()) - m_pending), id);
    }
    emit RowInserted(pos);
    return pos;
}

void Table::DoUpdate(qint64 row, const RowValues &values, const std::vector<bool> &assigned)
{
    CheckLengths(values, assigned);
    // Lengths are checked first; with nothing assigned, no statement runs.
    if (std::none_of(assigned.begin(), assigned.end(), [](bool a) { return a; }))
        return;
    const qint64 id = IdAt(row);
    SqlStatement &st = CachedStatement(m_updates, assigned, [&] {
        QStringList sets;
        for (int i = 0; i < FieldCount(); ++i)
            if (assigned[size_t(i)])
                sets << QuoteName(m_columns[i]) + QStringLiteral(" = ?");
        return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(QuoteName(m_realName), sets.join(u','));
    });
    BindAssigned(st, values, assigned);
    // The rowid is the last placeholder, after the assigned values.
    st.Bind(int(std::count(assigned.begin(), assigned.end(), true)) + 1, id);
    m_connection->StepWrite(st);
    st.Reset();
    m_cache.remove(id);
    // No changed row means the rowid no longer exists.
    if (sqlite3_changes(Db()) == 0)
        throw EDatabaseError(QStringLiteral("Row cannot be located for updating. Some values may have been "
                                            "changed since it was last read."));
    // An update passes the table in the second list, while DoDelete passes it in the first.
    m_connection->TablesChanged({}, {m_realName.toLower()}, this);
}

void Table::DoDelete(qint64 row)
{
    // IdAt loads ids up to row, so the row afterwards lies either in m_ids or in the tail, as the
    // erase below expects.
    const qint64 id = IdAt(row);
    if (m_delete.IsNull())
        m_delete = SqlStatement(Db(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(QuoteName(m_realName)));
    m_delete.Reset();
    m_delete.Bind(1, id);
    m_connection->StepWrite(m_delete);
    m_delete.Reset();
    emit AboutToRemoveRow(row);
    if (row < qint64(m_ids.size()))
        m_ids.erase(m_ids.begin() + row);
    else
        m_tail.erase(m_tail.begin() + (row - qint64(m_ids.size()) - m_pending));
    m_cache.remove(id);
    emit RowRemoved(row);
    m_connection->TablesChanged({m_realName.toLower()}, {}, this);
}

// The snapshot is rebuilt lazily from a fresh count and highest rowid. The current position is
// clamped to the new count: m_pos 7 with 5 rows gives 4, and no rows give -1.
void Table::Refresh()
{
    // Rows deleted by another statement: the snapshot is read again and the views reset.
    emit AboutToReset();
    qint64 count = 0;
    {
        SqlStatement st(Db(), QStringLiteral("SELECT count(*), max(rowid) FROM %1").arg(QuoteName(m_realName)));
        if (st.Step()) {
            count = st.ColumnInt64(0);
            m_baseMax = st.ColumnInt64(1);
        }
    }
    m_ids.clear();
    m_tail.clear();
    m_cache.clear();
    m_pending = count;
    m_scanAfter = std::numeric_limits<qint64>::min();
    const qint64 pos = count == 0 ? -1 : std::min(m_pos, count - 1);
    m_insertPos = std::min(m_insertPos, count);
    emit ResetDone();
    m_pos = -2;
    SetCurrent(pos, pos < 0, pos < 0);
}

// Drops cached values only; the rowid snapshot stays.
void Table::Forget() { m_cache.clear(); }

// One statement is kept per field and null-ness; a NULL needs IS NULL, because = ? never matches
// NULL. The ids come in rowid order, and the first one with a position in the snapshot is
// returned.
qint64 Table::DoLocate(int field, const QVariant &value)
{
    const bool isNull = !value.isValid() || value.isNull();
    auto it = m_locates.find({field, isNull});
    if (it == m_locates.end())
        it = m_locates
                 .emplace(std::pair(field, isNull),
                          SqlStatement(Db(), QStringLiteral("SELECT rowid FROM %1 WHERE %2 %3 ORDER BY rowid")
                                                 .arg(QuoteName(m_realName), QuoteName(m_columns[field]),
                                                      isNull ? QStringLiteral("IS NULL") : QStringLiteral("= ?"))))
                 .first;
    SqlStatement &st = it->second;
    st.Reset();
    if (!isNull)
        st.Bind(1, value);
    std::vector<qint64> ids;
    while (st.Step())
        ids.push_back(st.ColumnInt64(0));
    st.Reset();
    for (const qint64 id : ids) {
        const qint64 pos = PositionOf(id);
        if (pos >= 0)
            return pos;
    }
    return -1;
}

}  // namespace DataAccess
