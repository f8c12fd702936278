/*
 * Implements the shared cursor behind the table and query objects: a data set moves through rows
 * it fetches with DoRow and DoCount and keeps a state of inactive, browse, edit or insert. Edits
 * are collected in m_buffer, with m_assigned marking the fields set, until Post hands them to
 * DoInsert or DoUpdate. Cancel drops them instead. Moving, closing or changing connection first
 * posts or discards a pending edit. A reload of the rows is framed by AboutToReset and ResetDone,
 * and a cursor move emits CurrentChanged. Each data set registers with its Connection so the
 * connection can reach it.
 */
#include "store/dataaccess/DataSet.h"

#include "platform/Exception.h"

#include <sqlite3.h>

namespace DataAccess {

namespace {

// Null and invalid values match only each other. If either side is a string, both are compared as
// text, so the integer 12 matches "12". Otherwise both are compared as date-times or as doubles,
// so 3 and 3.0 match.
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

}  // namespace

DataSet::DataSet(Connection *connection, QObject *parent) : QObject(parent)
{
    SetConnection(connection);
}

// Leaves the connection's list so the connection never reaches a destroyed data set.
DataSet::~DataSet()
{
    if (m_connection)
        m_connection->Unregister(this);
}

// Setting the same connection again returns early, so the set is never registered twice. Otherwise
// the set is closed first, so rows read through the old handle are not kept under the new one.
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

// Any move first stores a pending edit. If that Post raises, the move does not happen and the row
// stays in editing.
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

// CurrentChanged fires only when the row number changes. Callers that need the notice at the same
// position set m_pos to -2 first.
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

// Reading row 0 decides whether the set is empty. On any failure the set is closed again and stays
// inactive. ResetDone is still emitted so that every AboutToReset has its pair.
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
    // With no rows the cursor ends at -1 with both BOF and EOF true. Otherwise it sits on row 0
    // with BOF true.
    m_state = dsBrowse;
    m_pos = any ? 0 : -1;
    m_bof = true;
    m_eof = !any;
    emit ResetDone();
    emit StateChanged();
    emit CurrentChanged(m_pos);
    emit AfterOpen();
}

// Unposted edits are dropped without being written.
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

// With 5 rows the cursor moves to row 4, and EOF is always true. With 0 rows it moves to -1 with
// BOF true as well.
void DataSet::Last()
{
    CheckBrowseMode();
    const qint64 n = DoCount();
    SetCurrent(n - 1, n == 0, true);
}

// On the last row DoRow(m_pos + 1) is null, so the cursor stays and only EOF becomes true. On an
// empty set (-1), BOF is set too.
void DataSet::Next()
{
    CheckBrowseMode();
    if (m_pos >= 0 && DoRow(m_pos + 1))
        SetCurrent(m_pos + 1, false, false);
    else
        SetCurrent(m_pos, m_pos < 0, true);
}

// On row 0 the cursor stays and BOF becomes true.
void DataSet::Prior()
{
    CheckBrowseMode();
    if (m_pos > 0)
        SetCurrent(m_pos - 1, false, false);
    else
        SetCurrent(m_pos, true, m_pos < 0);
}

// A row being inserted counts as content even when no row is stored.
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

// The new row goes after the last one, at index DoCount(). The buffer starts as one null value per
// field, with none marked as assigned.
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

// The new row goes before the current row, or at 0 when there is none.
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

// With no current row, editing becomes an append instead.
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

// DoInsert returns the index where the new row landed, and the cursor moves there. If either call
// raises, the state and buffer are left as they were.
void DataSet::Post()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    emit BeforePost();
    const bool inserting = m_state == dsInsert;
    qint64 row = m_pos;
    try {
        if (inserting)
            row = DoInsert(m_insertPos, m_buffer, m_assigned);
        else
            DoUpdate(m_pos, m_buffer, m_assigned);
    } catch (const std::exception &e) {
        // The row stays in editing with its values, for another try.
        emit PostError(e);
        throw;
    }
    if (inserting) {
        m_buffer.clear();
        m_assigned.clear();
        SetState(dsBrowse);
        m_pos = -2;  // the posted row is a new current row even at the same position
        SetCurrent(row, false, false);
    } else {
        m_buffer.clear();
        m_assigned.clear();
        SetState(dsBrowse);
        emit RowChanged(m_pos);
        emit CurrentChanged(m_pos);
    }
    emit AfterPost();
}

// Unlike the other actions, this is allowed on any state and does nothing outside editing. For an
// edit, RowChanged lets views redraw the stored values in place of the discarded ones.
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

// During an insert, only the unsaved row is dropped. Otherwise a pending edit is discarded, not
// posted. The cursor keeps its index, clamped to the new end: deleting row 4 of 5 leaves row 3,
// and deleting row 2 of 5 leaves row 2.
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

// The exact spelling is tried first, then the lower-case name.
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

// A value the field's Convert rejects returns false rather than raising. The comparison uses the
// converted value.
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

// The row under an edit shows the buffered values. A row being inserted has no index yet, so it is
// never returned here.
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

// A linear scan through DoRow until it returns null. Each row is fetched, so the cost grows with
// the row count.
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

// Example: adding "Name" as index 0 and then "NAME" as index 1 maps "name" to 1 and drops the
// exact entry "Name" to 0. FindField("Name") then falls through to the lower-case lookup and also
// finds 1.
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

// During an insert the buffer is returned even though m_pos does not point at it.
QVariant DataSet::CurrentValue(int field)
{
    if (m_state == dsEdit || m_state == dsInsert)
        return m_buffer.value(field);
    if (m_state == dsInactive || m_pos < 0)
        return QVariant();
    const RowValues *row = DoRow(m_pos);
    return row && field >= 0 && field < row->size() ? row->at(field) : QVariant();
}

// If Convert raises, the buffer and the assigned flag stay unchanged. The flag tells DoInsert and
// DoUpdate which fields were set.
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

}  // namespace DataAccess
