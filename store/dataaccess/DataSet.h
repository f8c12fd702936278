#pragma once
// Data-access layer standing where ADO and Jet stood, on SQLite.
//
//   Connection  (Connection.h)  Jet connection string -> file in its "Data Source" entry, opened with
//               SQLite's C API (read-only with a reason when it cannot be written); Open/Close
//               (Close closes every data set on it), Connected, GetTableNames, Version, DataSetCount,
//               Begin/Commit/RollbackTransaction (one unit of work, committed durably).
//   DataSet     common base of Table and Query:
//               Open/Close/Active/SetActive; First/Prior/Next/Last, Bof/Eof, IsEmpty, RecordCount,
//               RecNo (0-based position, -1 when empty), MoveTo(row);
//               Append/Insert/Edit/Post/Cancel/Delete (tables only; a query is read-only);
//               FieldByName (case-blind, raises), FindField (nullptr when absent), Fields, FieldNames;
//               Locate(fieldName, value): first row whose column equals value, becomes current.
//               Navigating or closing while editing posts / cancels as the data-aware controls expect.
//               Signals let views follow: CurrentChanged, RowInserted, RowRemoved, RowChanged, Reset...
//   Field       AsString/AsInteger/AsFloat/AsDateTime/Value and SetValue/SetAsString/...; IsNull.
//               Setting needs Edit/Append/Insert first; a text longer than the declared size
//               raises EDatabaseError on Post.
//   Table       TableName + declared columns (AddField). Open checks table and columns (raises naming
//               the missing one). A snapshot of row ids in table order, fetched lazily; rows read
//               as shown. After Post the new row is current and its engine-assigned key readable.
//               A column declared ftAutoInc must be the table's INTEGER PRIMARY KEY.
//   Query       SQL() lines (Clear/Add/Text/SetText; a change closes the query), ParamByName("x")
//               ->SetValue(v) for each ":x" placeholder: values from outside go in as parameters,
//               never into the text; every parameter of the statement needs a value. Open runs a
//               SELECT and reads it forward; a window of rows around the cursor is kept, and a row
//               outside it is reached by a seek inside the engine. The statement is reset when
//               control returns to the event loop and before a write (Connection::ReleaseReads),
//               so no read outlasts an operator action; reading on runs it again from the next
//               row. A statement failing on a later row closes the query. ExecSQL returns rows
//               affected; tables whose rows it deleted re-read their rows.
//               Jet wording ("delete * from", the FORMAT day range) is translated in
//               JetSql::Translate; FORMAT(date, pattern) is a function of the connection ("/" = the
//               user's date separator, JetSql::FormatDateTime formats the program's side alike).
//   DataSource  (DataSource.h) Enabled, DataSet, signal OnUpdateData before each post.
//   DataSetModel (DataSetModel.h) QAbstractTableModel over a DataSource for grids; FollowSelection()
//               makes a view's selection and the data set's current row follow each other.
// The data-aware widgets (navigator, field edit, AttachView for grids) are in store/datawidgets/.
// Dates are stored as text "yyyy-MM-dd HH:mm:ss" and read by their fields (JetSql.h). Every
// failure raises EDatabaseError.
#include "store/dataaccess/Connection.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <map>
#include <vector>

enum FieldType { ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftDateTime, ftAutoInc, ftLargeint };

class DataSet;
using RowValues = QVector<QVariant>;

// A value as AsString and the grids show it: dates by DateTimeToStr, numbers to 15 digits,
// booleans as True/False, null as "".
QString DisplayText(const QVariant &value);

class Field {
public:
    Field(DataSet *owner, int index, QString name, FieldType type, int size, bool readOnly);

    const QString &FieldName() const { return m_name; }
    FieldType DataType() const { return m_type; }
    int Size() const { return m_size; }         // declared characters of a text column, 0 = unlimited
    bool ReadOnly() const { return m_readOnly; }
    int Index() const { return m_index; }
    DataSet *Owner() const { return m_owner; }

    QVariant Value() const;                     // null when there is no current row
    bool IsNull() const;
    QString AsString() const;                   // "" for null
    qint64 AsInteger() const;                   // 0 for null; raises EConvertError for non-numbers
    double AsFloat() const;
    QDateTime AsDateTime() const;               // invalid for null
    bool AsBoolean() const;

    void SetValue(const QVariant &value);       // converted to the field's type
    void SetAsString(const QString &value) { SetValue(value); }
    void SetAsInteger(qint64 value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsDateTime(const QDateTime &value) { SetValue(value); }
    void Clear() { SetValue(QVariant()); }

    // Converts a stored or given value to this field's type (raises EConvertError).
    QVariant Convert(const QVariant &value) const;

private:
    DataSet *m_owner;
    int m_index;
    QString m_name;
    FieldType m_type;
    int m_size;
    bool m_readOnly;
};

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

class Param {
public:
    explicit Param(QString name) : m_name(std::move(name)) {}
    const QString &Name() const { return m_name; }
    QVariant Value() const { return m_value; }
    void SetValue(const QVariant &value) { m_value = value; m_assigned = true; }
    bool Assigned() const { return m_assigned; }
    void Clear() { m_value = QVariant(); m_assigned = false; }

private:
    QString m_name;
    QVariant m_value;
    bool m_assigned = false;
};

class DataSet : public QObject {
    Q_OBJECT
public:
    enum State { dsInactive, dsBrowse, dsEdit, dsInsert };

    explicit DataSet(Connection *connection = nullptr, QObject *parent = nullptr);
    ~DataSet() override;

    Connection *GetConnection() const { return m_connection; }
    void SetConnection(Connection *connection);

    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void CheckActive() const;                   // raises on a closed data set
    void SetActive(bool value) { value ? Open() : Close(); }
    State GetState() const { return m_state; }

    void First();
    void Last();
    void Next();
    void Prior();
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty();
    qint64 RecordCount();
    qint64 RecNo() const { return m_pos; }
    bool MoveTo(qint64 row);                    // false when row is outside the data set

    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    int FieldCount() const { return int(m_fields.size()); }
    Field *Fields(int index) const { return m_fields[size_t(index)].get(); }
    Field *FindField(const QString &name) const;
    Field *FieldByName(const QString &name) const;
    QStringList FieldNames() const;

    bool Locate(const QString &fieldName, const QVariant &value);

    // For views: the value of a field in any row (fetched when not cached).
    QVariant RowValue(qint64 row, int field);
    virtual bool ReadOnly() const { return false; }

signals:
    void BeforePost();                          // a row is about to be posted (OnUpdateData)
    void AfterPost();
    void AfterOpen();
    void AfterClose();
    void StateChanged();
    void AboutToReset();
    void ResetDone();                           // opened, closed or re-read
    void AboutToInsertRow(qint64 row);
    void RowInserted(qint64 row);
    void AboutToRemoveRow(qint64 row);
    void RowRemoved(qint64 row);
    void RowChanged(qint64 row);
    void CurrentChanged(qint64 row);

protected:
    friend class Field;
    friend class Connection;

    // Sets up m_fields (AddFieldObject) and the rows; raise on failure.
    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;
    virtual qint64 DoCount() = 0;
    // The values of the row at a position; nullptr when there is no such row.
    virtual const RowValues *DoRow(qint64 row) = 0;
    // Writes a new row (position row in the data set) / the edited row; return the new position.
    virtual qint64 DoInsert(qint64 row, const RowValues &values, const std::vector<bool> &assigned);
    virtual void DoUpdate(qint64 row, const RowValues &values, const std::vector<bool> &assigned);
    virtual void DoDelete(qint64 row);
    // Position of the first row whose field equals value, or -1.
    virtual qint64 DoLocate(int field, const QVariant &value);
    // Ends a statement left part-way through its rows; the rows held stay readable.
    virtual void ReleaseRead() {}

    Field *AddFieldObject(const QString &name, FieldType type, int size, bool readOnly);
    void ClearFields();
    sqlite3 *Db() const;
    void CheckBrowseMode();                     // posts a pending edit
    void SetState(State state);
    void SetCurrent(qint64 row, bool bof, bool eof);
    void NotifyReset();                         // after the rows changed wholesale

    QVariant CurrentValue(int field);
    void AssignValue(int field, const QVariant &value);

    Connection *m_connection = nullptr;
    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldIndex;           // lower-cased names
    QHash<QString, int> m_fieldExact;           // names as declared: code asks in that spelling
    State m_state = dsInactive;
    qint64 m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    RowValues m_buffer;                         // the row being edited or inserted
    std::vector<bool> m_assigned;
    qint64 m_insertPos = -1;
};

class Table : public DataSet {
    Q_OBJECT
public:
    explicit Table(Connection *connection = nullptr, QObject *parent = nullptr);
    ~Table() override;

    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &name);
    // Declares a column; the open fails when the table lacks it. A table without declarations
    // takes every column the table has.
    void AddField(const QString &name, FieldType type, int size = 0, bool readOnly = false);
    // The columns the table really has in the database (the column definitions).
    QStringList ColumnNames();

protected:
    void DoOpen() override;
    void DoClose() override;
    qint64 DoCount() override;
    const RowValues *DoRow(qint64 row) override;
    qint64 DoInsert(qint64 row, const RowValues &values, const std::vector<bool> &assigned) override;
    void DoUpdate(qint64 row, const RowValues &values, const std::vector<bool> &assigned) override;
    void DoDelete(qint64 row) override;
    qint64 DoLocate(int field, const QVariant &value) override;

private:
    struct Declared { QString name; FieldType type; int size; bool readOnly; };
    qint64 IdAt(qint64 row);
    qint64 PositionOf(qint64 rowid);
    void LoadBase(qint64 untilRow);
    void CheckLengths(const RowValues &values, const std::vector<bool> &assigned) const;
    SqlStatement &CachedStatement(std::map<std::vector<bool>, SqlStatement> &cache,
                                  const std::vector<bool> &assigned, const std::function<QString()> &sql);
    void BindAssigned(SqlStatement &st, const RowValues &values, const std::vector<bool> &assigned) const;
    // Called by the connection: rows were deleted (Refresh) or changed (Forget) by another statement.
    void Refresh();
    void Forget();
    friend class Connection;

    QString m_tableName;
    QString m_realName;                         // as the database spells it
    QVector<Declared> m_declared;
    QStringList m_columns;                      // real column names, per field

    // Snapshot of row ids: m_ids is the loaded front, m_pending base rows follow unread, then m_tail.
    std::vector<qint64> m_ids;
    qint64 m_pending = 0;
    qint64 m_scanAfter = 0;
    qint64 m_baseMax = 0;
    std::vector<qint64> m_tail;

    QHash<qint64, RowValues> m_cache;
    SqlStatement m_fetch;
    SqlStatement m_delete;
    std::map<std::vector<bool>, SqlStatement> m_inserts;  // by the set of assigned columns
    std::map<std::vector<bool>, SqlStatement> m_updates;
    std::map<std::pair<int, bool>, SqlStatement> m_locates;  // by field and null test: a report locates once per row
};

class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(Connection *connection = nullptr, QObject *parent = nullptr);
    ~Query() override;

    SqlLines &SQL() { return m_sql; }
    const SqlLines &SQL() const { return m_sql; }
    // Parameters of the statement (":name" placeholders), rebuilt when the statement changes.
    int ParamCount() const { return int(m_params.size()); }
    Param *Params(int index) const { return m_params[size_t(index)].get(); }
    Param *ParamByName(const QString &name) const;    // raises when absent
    Param *FindParam(const QString &name) const;
    // Declares a parameter before a statement exists (the definition's "DateTime").
    void DeclareParam(const QString &name);

    // Runs the statement without result rows; returns the rows affected.
    int ExecSQL();
    bool ReadOnly() const override { return true; }

protected:
    void DoOpen() override;
    void DoClose() override;
    qint64 DoCount() override;
    const RowValues *DoRow(qint64 row) override;
    void ReleaseRead() override;

private:
    // How a column is read, decided once when the statement is prepared.
    enum class ColumnKind : unsigned char { Integer, Float, Text, Date, Other };

    static void ReadInto(QVariant &out, ColumnKind kind, const Field &field, sqlite3_stmt *st, int column);
    void StatementChanged();
    // Binds the first count parameters (all when count < 0) from the query's parameters.
    void BindParams(SqlStatement &st, int count = -1) const;
    void Seek(qint64 start);
    void Resume();
    bool StepRow();
    void ForgetRows();

    SqlLines m_sql;
    std::vector<std::unique_ptr<Param>> m_params;
    QString m_text;                             // the statement as run (translated)
    SqlStatement m_stmt;
    SqlStatement m_fromRow;                     // the statement from a row on (OFFSET ?), made on first need
    bool m_fromRowTried = false;
    SqlStatement *m_reading = nullptr;          // the statement part-way through its rows, if any
    std::vector<ColumnKind> m_kinds;
    // A window of the result around the rows read: a ring of slots reused row after row.
    std::vector<RowValues> m_rows;
    size_t m_first = 0;                         // slot of row m_rowsBase
    qint64 m_rowsBase = 0;
    qint64 m_next = 0;                          // the row after the last one kept
    bool m_done = false;
    qint64 m_total = -1;
};
