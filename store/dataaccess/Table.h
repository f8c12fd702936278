#pragma once
// A table's rows: TableName + declared columns (AddField). Open checks table and columns (raises
// naming the missing one). A snapshot of row ids in table order, fetched lazily; rows read as
// shown. After Post the new row is current and its engine-assigned key readable. A column
// declared ftAutoInc must be the table's INTEGER PRIMARY KEY.
#include "store/dataaccess/DataSet.h"

#include <QHash>
#include <QStringList>
#include <QVector>
#include <functional>
#include <map>
#include <vector>

namespace DataAccess {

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

}  // namespace DataAccess
