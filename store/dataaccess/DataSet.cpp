#include "store/dataaccess/DataSet.h"

#include "platform/Exception.h"
#include "store/dataaccess/JetSql.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace {

constexpr int kRowCacheSize = 512;     // rows a table keeps; enough for a screen of grid and more
constexpr qint64 kIdPage = 4096;       // row ids read per step of the snapshot
constexpr size_t kQueryWindow = 2048;  // result rows a query keeps around its reading position

FieldType TypeFromDeclaration(const QString &declared, int &size)
{
    const QString t = declared.toUpper();
    size = 0;
    static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)\\)"));
    const auto m = sizeRe.match(t);
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB"))) {
        if (m.hasMatch())
            size = m.captured(1).toInt();
        return ftString;
    }
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return ftDateTime;
    if (t.contains(QLatin1String("INT")))
        return ftInteger;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")) ||
        t.contains(QLatin1String("SINGLE")) || t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")))
        return ftFloat;
    if (t.contains(QLatin1String("BYTE")))
        return ftSmallint;
    if (t.contains(QLatin1String("BIT")) || t.contains(QLatin1String("BOOL")))
        return ftBoolean;
    return ftUnknown;
}

bool IsIntegerType(FieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

bool SameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an && bn;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    return a.toDouble() == b.toDouble();
}

struct ColumnFacts {
    bool key = false;
};

// A stored value as the field holds it, read straight from the statement's column: dates by
// their fields without a detour through text; a value of another type than declared is shown as
// stored rather than refused.
QVariant ReadColumn(const Field &field, sqlite3_stmt *st, int column)
{
    const int type = sqlite3_column_type(st, column);
    if (type == SQLITE_NULL)
        return QVariant();
    if (field.DataType() == ftDateTime && type == SQLITE_TEXT) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        const int n = sqlite3_column_bytes(st, column);
        const QDateTime d = JetSql::DateTimeFromStorage(text, n);
        return d.isValid() ? QVariant(d) : QVariant(QString::fromUtf8(text, n));
    }
    if (field.DataType() == ftString && type == SQLITE_TEXT)
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                 sqlite3_column_bytes(st, column));
    if (IsIntegerType(field.DataType()) && type == SQLITE_INTEGER)
        return QVariant(qlonglong(sqlite3_column_int64(st, column)));
    if (field.DataType() == ftFloat && type == SQLITE_FLOAT)
        return QVariant(sqlite3_column_double(st, column));
    QVariant raw;
    switch (type) {
    case SQLITE_INTEGER: raw = QVariant(qlonglong(sqlite3_column_int64(st, column))); break;
    case SQLITE_FLOAT: raw = QVariant(sqlite3_column_double(st, column)); break;
    case SQLITE_TEXT:
        raw = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                sqlite3_column_bytes(st, column));
        break;
    default:
        raw = QByteArray(static_cast<const char *>(sqlite3_column_blob(st, column)), sqlite3_column_bytes(st, column));
        break;
    }
    try {
        return field.Convert(raw);
    } catch (const EConvertError &) {
        return raw;
    }
}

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

QString QuoteName(const QString &name)
{
    QString n = name;
    n.replace(u'"', QLatin1String("\"\""));
    return u'"' + n + u'"';
}

}  // namespace

// ---- Field ----

Field::Field(DataSet *owner, int index, QString name, FieldType type, int size, bool readOnly)
    : m_owner(owner), m_index(index), m_name(std::move(name)), m_type(type), m_size(size), m_readOnly(readOnly)
{
}

QVariant Field::Value() const { return m_owner->CurrentValue(m_index); }

bool Field::IsNull() const
{
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString Field::AsString() const { return DisplayText(Value()); }

QString DisplayText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return JetSql::DateTimeToStr(v.toDateTime());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

namespace {

// Whether a real number has a 64-bit integer value: NaN, infinities and magnitudes past 2^63
// have none, and converting them would give a made-up number.
bool FitsInteger(double d)
{
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}

EConvertError NoInteger(const QVariant &v)
{
    return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
}

}  // namespace

qint64 Field::AsInteger() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float) {
        const qint64 i = v.toLongLong(&ok);
        if (ok)
            return i;
    }
    const double d = v.toDouble(&ok);
    if (ok && FitsInteger(d))
        return qint64(d);
    throw NoInteger(v);
}

double Field::AsFloat() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return d;
}

QDateTime Field::AsDateTime() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return JetSql::WallClock(v.toDateTime());
    const QDateTime d = JetSql::DateTimeFromStorage(v.toString());
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(v.toString()));
    return d;
}

bool Field::AsBoolean() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return v.toDouble() != 0.0;
}

void Field::SetValue(const QVariant &value) { m_owner->AssignValue(m_index, value); }

QVariant Field::Convert(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int vt = value.typeId();
    if (IsIntegerType(m_type)) {
        // Numbers already of an integer type need no detour through text.
        if (vt == QMetaType::LongLong)
            return value;
        if (vt == QMetaType::Int || vt == QMetaType::UInt)
            return QVariant(value.toLongLong());
        if (vt == QMetaType::Bool)
            return QVariant(qlonglong(value.toBool() ? 1 : 0));
        // A real is rounded as it is: its text may be shortened to fewer digits than it holds.
        const bool real = vt == QMetaType::Double || vt == QMetaType::Float;
        bool ok = false;
        const QString s = value.toString().trimmed();
        qlonglong i = real ? 0 : s.toLongLong(&ok);
        if (!ok) {
            const double d = std::round(real ? value.toDouble(&ok) : s.toDouble(&ok));
            ok = ok && FitsInteger(d);
            i = ok ? qlonglong(d) : 0;
        }
        if (!ok)
            throw NoInteger(value);
        return QVariant(i);
    }
    switch (m_type) {
    case ftString:
        if (vt == QMetaType::QString)
            return value;
        if (vt == QMetaType::QDateTime)
            return QVariant(JetSql::DateTimeToStorage(value.toDateTime()));
        if (vt == QMetaType::Double)
            return QVariant(QString::number(value.toDouble(), 'g', 15));
        return QVariant(value.toString());
    case ftFloat: {
        if (vt == QMetaType::Double)
            return value;
        bool ok = false;
        const double d = (vt == QMetaType::QString) ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
        return QVariant(d);
    }
    case ftDateTime: {
        // Held by the wall-clock fields, as a date read from the file is.
        if (vt == QMetaType::QDateTime)
            return QVariant(JetSql::WallClock(value.toDateTime()));
        if (vt == QMetaType::QDate)
            return QVariant(JetSql::WallClock(value.toDate(), QTime(0, 0)));
        const QDateTime d = JetSql::DateTimeFromStorage(value.toString());
        if (!d.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(value.toString()));
        return QVariant(d);
    }
    case ftBoolean:
        if (vt == QMetaType::QString)
            return QVariant(value.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
        return QVariant(value.toDouble() != 0.0);
    default:
        return value;
    }
}

// ---- SqlLines ----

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

// ---- DataSet ----

DataSet::DataSet(Connection *connection, QObject *parent) : QObject(parent)
{
    SetConnection(connection);
}

DataSet::~DataSet()
{
    if (m_connection)
        m_connection->Unregister(this);
}

void DataSet::SetConnection(Connection *connection)
{
    if (connection == m_connection)
        return;
    Close();
    if (m_connection)
        m_connection->Unregister(this);
    m_connection = connection;
    if (m_connection)
        m_connection->Register(this);
}

sqlite3 *DataSet::Db() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("%1: no connection is set").arg(objectName()));
    return m_connection->Handle();
}

void DataSet::CheckActive() const
{
    if (m_state == dsInactive)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset")
                                 .arg(objectName()));
}

void DataSet::CheckBrowseMode()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        Post();
}

void DataSet::SetState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit StateChanged();
}

void DataSet::SetCurrent(qint64 row, bool bof, bool eof)
{
    m_bof = bof;
    m_eof = eof;
    if (row != m_pos) {
        m_pos = row;
        emit CurrentChanged(row);
    }
}

void DataSet::NotifyReset()
{
    emit AboutToReset();
    emit ResetDone();
}

void DataSet::Open()
{
    if (Active())
        return;
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("%1: no connection is set").arg(objectName()));
    if (!m_connection->Connected())
        m_connection->Open();
    emit AboutToReset();
    bool any = false;
    try {
        DoOpen();
        // A statement can fail on its first row (a lock, an overflow): the set stays closed then.
        any = DoRow(0) != nullptr;
    } catch (...) {
        DoClose();
        m_pos = -1;
        m_bof = m_eof = true;
        emit ResetDone();
        throw;
    }
    m_state = dsBrowse;
    m_pos = any ? 0 : -1;
    m_bof = true;
    m_eof = !any;
    emit ResetDone();
    emit StateChanged();
    emit CurrentChanged(m_pos);
    emit AfterOpen();
}

void DataSet::Close()
{
    if (!Active())
        return;
    m_buffer.clear();
    m_assigned.clear();
    emit AboutToReset();
    DoClose();
    m_state = dsInactive;
    m_pos = -1;
    m_bof = m_eof = true;
    emit ResetDone();
    emit StateChanged();
    emit CurrentChanged(-1);
    emit AfterClose();
}

void DataSet::First()
{
    CheckBrowseMode();
    const bool any = DoRow(0) != nullptr;
    SetCurrent(any ? 0 : -1, true, !any);
}

void DataSet::Last()
{
    CheckBrowseMode();
    const qint64 n = DoCount();
    SetCurrent(n - 1, n == 0, true);
}

void DataSet::Next()
{
    CheckBrowseMode();
    if (m_pos >= 0 && DoRow(m_pos + 1))
        SetCurrent(m_pos + 1, false, false);
    else
        SetCurrent(m_pos, m_pos < 0, true);
}

void DataSet::Prior()
{
    CheckBrowseMode();
    if (m_pos > 0)
        SetCurrent(m_pos - 1, false, false);
    else
        SetCurrent(m_pos, true, m_pos < 0);
}

bool DataSet::IsEmpty()
{
    if (!Active())
        return true;
    return DoRow(0) == nullptr && m_state != dsInsert;
}

qint64 DataSet::RecordCount()
{
    CheckActive();
    return DoCount();
}

bool DataSet::MoveTo(qint64 row)
{
    CheckBrowseMode();
    if (row < 0 || !DoRow(row))
        return false;
    SetCurrent(row, false, false);
    return true;
}

void DataSet::Append()
{
    CheckBrowseMode();
    if (ReadOnly())
        throw EDatabaseError(QStringLiteral("%1: the data set is read-only").arg(objectName()));
    m_buffer = RowValues(FieldCount());
    m_assigned.assign(size_t(FieldCount()), false);
    m_insertPos = DoCount();
    SetState(dsInsert);
}

void DataSet::Insert()
{
    CheckBrowseMode();
    if (ReadOnly())
        throw EDatabaseError(QStringLiteral("%1: the data set is read-only").arg(objectName()));
    m_buffer = RowValues(FieldCount());
    m_assigned.assign(size_t(FieldCount()), false);
    m_insertPos = m_pos < 0 ? 0 : m_pos;
    SetState(dsInsert);
}

void DataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    if (ReadOnly())
        throw EDatabaseError(QStringLiteral("%1: the data set is read-only").arg(objectName()));
    const RowValues *row = m_pos >= 0 ? DoRow(m_pos) : nullptr;
    if (!row) {
        Append();
        return;
    }
    m_buffer = *row;
    m_assigned.assign(size_t(FieldCount()), false);
    SetState(dsEdit);
}

void DataSet::Post()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    emit BeforePost();
    if (m_state == dsInsert) {
        const qint64 row = DoInsert(m_insertPos, m_buffer, m_assigned);
        m_buffer.clear();
        m_assigned.clear();
        SetState(dsBrowse);
        m_pos = -2;  // the posted row is a new current row even at the same position
        SetCurrent(row, false, false);
    } else {
        DoUpdate(m_pos, m_buffer, m_assigned);
        m_buffer.clear();
        m_assigned.clear();
        SetState(dsBrowse);
        emit RowChanged(m_pos);
        emit CurrentChanged(m_pos);
    }
    emit AfterPost();
}

void DataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    const bool editing = m_state == dsEdit;
    m_buffer.clear();
    m_assigned.clear();
    SetState(dsBrowse);
    if (editing)
        emit RowChanged(m_pos);
    emit CurrentChanged(m_pos);
}

void DataSet::Delete()
{
    CheckActive();
    if (ReadOnly())
        throw EDatabaseError(QStringLiteral("%1: the data set is read-only").arg(objectName()));
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    if (m_pos < 0 || !DoRow(m_pos))
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset")
                                 .arg(objectName()));
    const qint64 row = m_pos;
    DoDelete(row);
    const qint64 n = DoCount();
    m_pos = -2;  // force the notice: the row under the cursor is another one now
    if (n == 0)
        SetCurrent(-1, true, true);
    else
        SetCurrent(std::min(row, n - 1), false, false);
}

Field *DataSet::FindField(const QString &name) const
{
    auto exact = m_fieldExact.constFind(name);
    if (exact != m_fieldExact.constEnd())
        return m_fields[size_t(*exact)].get();
    auto it = m_fieldIndex.constFind(name.toLower());
    return it == m_fieldIndex.constEnd() ? nullptr : m_fields[size_t(*it)].get();
}

Field *DataSet::FieldByName(const QString &name) const
{
    Field *f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    return f;
}

QStringList DataSet::FieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->FieldName();
    return names;
}

bool DataSet::Locate(const QString &fieldName, const QVariant &value)
{
    CheckBrowseMode();
    Field *f = FieldByName(fieldName);
    QVariant v;
    try {
        v = f->Convert(value);
    } catch (const EConvertError &) {
        return false;  // a value the column cannot hold matches no row
    }
    const qint64 row = DoLocate(f->Index(), v);
    if (row < 0)
        return false;
    SetCurrent(row, false, false);
    return true;
}

QVariant DataSet::RowValue(qint64 row, int field)
{
    if (!Active() || field < 0 || field >= FieldCount())
        return QVariant();
    if ((m_state == dsEdit && row == m_pos))
        return m_buffer.value(field);
    const RowValues *values = DoRow(row);
    return values ? values->value(field) : QVariant();
}

qint64 DataSet::DoInsert(qint64, const RowValues &, const std::vector<bool> &)
{
    throw EDatabaseError(QStringLiteral("%1: the data set is read-only").arg(objectName()));
}

void DataSet::DoUpdate(qint64, const RowValues &, const std::vector<bool> &)
{
    throw EDatabaseError(QStringLiteral("%1: the data set is read-only").arg(objectName()));
}

void DataSet::DoDelete(qint64)
{
    throw EDatabaseError(QStringLiteral("%1: the data set is read-only").arg(objectName()));
}

qint64 DataSet::DoLocate(int field, const QVariant &value)
{
    for (qint64 row = 0;; ++row) {
        const RowValues *values = DoRow(row);
        if (!values)
            return -1;
        if (SameValue(values->value(field), value))
            return row;
    }
}

Field *DataSet::AddFieldObject(const QString &name, FieldType type, int size, bool readOnly)
{
    const int index = FieldCount();
    m_fields.push_back(std::make_unique<Field>(this, index, name, type, size, readOnly));
    // A later name wins case-blind lookups; the exact spellings must agree with that.
    const auto earlier = m_fieldIndex.constFind(name.toLower());
    if (earlier != m_fieldIndex.constEnd())
        m_fieldExact.removeIf([old = *earlier](const auto &entry) { return entry.value() == old; });
    m_fieldIndex.insert(name.toLower(), index);
    m_fieldExact.insert(name, index);
    return m_fields.back().get();
}

void DataSet::ClearFields()
{
    m_fields.clear();
    m_fieldIndex.clear();
    m_fieldExact.clear();
}

QVariant DataSet::CurrentValue(int field)
{
    if (m_state == dsEdit || m_state == dsInsert)
        return m_buffer.value(field);
    if (m_state == dsInactive || m_pos < 0)
        return QVariant();
    const RowValues *row = DoRow(m_pos);
    return row && field >= 0 && field < row->size() ? row->at(field) : QVariant();
}

void DataSet::AssignValue(int field, const QVariant &value)
{
    Field *f = m_fields[size_t(field)].get();
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
    if (f->ReadOnly())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->FieldName()));
    m_buffer[field] = f->Convert(value);
    m_assigned[size_t(field)] = true;
}

// ---- Table ----

Table::Table(Connection *connection, QObject *parent) : DataSet(connection, parent) {}

Table::~Table() { Close(); }

void Table::SetTableName(const QString &name)
{
    if (name == m_tableName)
        return;
    Close();
    m_tableName = name;
}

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
        m_baseMax = st.Step() ? st.ColumnInt64(0) : 0;
    }
    m_ids.clear();
    m_tail.clear();
    m_cache.clear();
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

qint64 Table::DoCount() { return qint64(m_ids.size()) + m_pending + qint64(m_tail.size()); }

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
    if (m_pending == 0 && !m_tail.empty()) {
        m_ids.insert(m_ids.end(), m_tail.begin(), m_tail.end());
        m_tail.clear();
    }
}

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
    if (m_cache.size() >= kRowCacheSize)
        m_cache.clear();
    return &m_cache.insert(id, values).value();
}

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

SqlStatement &Table::CachedStatement(std::map<std::vector<bool>, SqlStatement> &cache,
                                     const std::vector<bool> &assigned, const std::function<QString()> &sql)
{
    auto it = cache.find(assigned);
    if (it == cache.end())
        it = cache.emplace(assigned, SqlStatement(Db(), sql())).first;
    return it->second;
}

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
    m_cache.remove(id);

    const qint64 count = DoCount();
    qint64 pos = std::clamp<qint64>(row, 0, count);
    if (pos < count)
        LoadBase(pos);
    emit AboutToInsertRow(pos);
    if (pos >= count) {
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
    st.Bind(int(std::count(assigned.begin(), assigned.end(), true)) + 1, id);
    m_connection->StepWrite(st);
    st.Reset();
    m_cache.remove(id);
    if (sqlite3_changes(Db()) == 0)
        throw EDatabaseError(QStringLiteral("Row cannot be located for updating. Some values may have been "
                                            "changed since it was last read."));
    m_connection->TablesChanged({}, {m_realName.toLower()}, this);
}

void Table::DoDelete(qint64 row)
{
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

void Table::Forget() { m_cache.clear(); }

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

// ---- Query ----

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
