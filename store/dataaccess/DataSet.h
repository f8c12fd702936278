#pragma once
// Data-access layer standing where ADO and Jet stood, on SQLite, one unit per class:
//
//   Connection  (Connection.h)  Jet connection string -> file in its "Data Source" entry, opened with
//               SQLite's C API (read-only with a reason when it cannot be written); Open/Close
//               (Close closes every data set on it), Connected, GetTableNames, Version, DataSetCount,
//               Begin/Commit/RollbackTransaction (one unit of work, committed durably).
//   Transaction (Transaction.h) that unit of work as a scope: rolled back unless committed.
//   DataSet     (here) common base of Table and Query:
//               Open/Close/Active/SetActive; First/Prior/Next/Last, Bof/Eof, IsEmpty, RecordCount,
//               RecNo (0-based position, -1 when empty), MoveTo(row);
//               Append/Insert/Edit/Post/Cancel/Delete (tables only; a query is read-only);
//               FieldByName (case-blind, raises), FindField (nullptr when absent), Fields, FieldNames;
//               Locate(fieldName, value): first row whose column equals value, becomes current.
//               Navigating or closing while editing posts / cancels as the data-aware controls expect.
//               Signals let views follow: CurrentChanged, RowInserted, RowRemoved, RowChanged, Reset...
//   Field       (Field.h) a column's value of the current row, read and set by type.
//   Table       (Table.h) a table's rows by a snapshot of row ids, fetched as shown.
//   Query       (Query.h) a statement with its lines (SqlLines.h) and parameters (Param.h).
//   DataSource  (DataSource.h) Enabled, DataSet, signal OnUpdateData before each post.
//   DataSetModel (DataSetModel.h) QAbstractTableModel over a DataSource for grids; FollowSelection()
//               makes a view's selection and the data set's current row follow each other.
// The data-aware widgets (navigator, field edit, AttachView for grids) are in store/datawidgets/.
// Every failure raises EDatabaseError.
#include "store/dataaccess/Connection.h"
#include "store/dataaccess/Field.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace DataAccess {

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
    void PostError(const std::exception &E);    // a post failed; E is raised on to the caller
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

}  // namespace DataAccess
