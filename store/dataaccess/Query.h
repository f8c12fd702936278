#pragma once
// A statement's rows: SQL() lines (Clear/Add/Text/SetText; a change closes the query),
// ParamByName("x")->SetValue(v) for each ":x" placeholder: values from outside go in as
// parameters, never into the text; every parameter of the statement needs a value. Open runs a
// SELECT and reads it forward; a window of rows around the cursor is kept, and a row outside it
// is reached by a seek inside the engine. The statement is reset when control returns to the
// event loop and before a write (Connection::ReleaseReads), so no read outlasts an operator
// action; reading on runs it again from the next row. A statement failing on a later row closes
// the query. ExecSQL returns rows affected; tables whose rows it deleted re-read their rows.
// Jet wording ("delete * from", the FORMAT day range) is translated in JetSql::Translate;
// FORMAT(date, pattern) is a function of the connection ("/" = the user's date separator,
// JetSql::FormatDateTime formats the program's side alike).
#include "store/dataaccess/DataSet.h"
#include "store/dataaccess/Param.h"
#include "store/dataaccess/SqlLines.h"

#include <memory>
#include <vector>

namespace DataAccess {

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

}  // namespace DataAccess
