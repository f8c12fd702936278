#pragma once
// Statements that create the database's three tables, and the names the table check walks.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace DataAccess { class Connection; }

// Indexed 0 to 2; the index is the table number of CreateTableSQL.
extern const std::array<QString, 3> TableNames;
// The columns of EventTable in use, without Customer, in the order the field check walks them.
extern const std::array<QString, 11> EventTableFields;

// Empties SQL, then adds the lines of table TableNo's statement (nothing for another number).
// A null list is left alone.
void CreateTableSQL(std::uint8_t TableNo, QStringList *SQL);

// The indexes of EventTable, two statements run wherever the table is made: on DownLoad, which
// keeps a download's batch list and the batch count fast, and on DateTime, which serves date
// ranges over the batch rows.
extern const QString EventTableIndexSQL;

// The log files the import has stored, each known by its name, size and content hash, with the
// download it became. Not one of the three tables: the import makes it in a file's own
// transaction when it is missing, so databases made before it, and files chosen by "&Load
// Database File", need nothing done to them.
extern const QString ImportedFileTableName;
extern const QString ImportedFileTableSQL;

// Where the definition of a column ends in a CREATE TABLE statement: BodyStart is the index of
// the "(" that opens the column list, End the index just after the definition (before its ","
// or the closing ")"). Both are -1 when the statement has no definition of that column (found
// without regard to case, quoted or not).
struct ColumnDefinitionSpan {
    qsizetype BodyStart = -1;
    qsizetype End = -1;
};
ColumnDefinitionSpan FindColumnDefinition(const QString &createSql, const QString &column);

// Files made before serial numbers compared without regard to case: rebuilds DownloadReqTable
// and EquipmentTable, where their serial-number column is not case-blind yet, from their own
// statements with COLLATE NOCASE added to that column (SQLite cannot change a column's
// collation in place). Every row keeps its rowid and values, the tables keep their indexes,
// triggers and AUTOINCREMENT sequence; both in one transaction, so a failure (raised) leaves
// the file as it was. Returns the number of tables rebuilt; a file already case-blind costs
// two schema look-ups. No data set of the connection may be open.
int MakeSerialNumbersCaseBlind(DataAccess::Connection &connection);

// By table number (as TableNames): indexes that deliver the all-units report's rows in print
// order (unit, download, start time), so the rows stream instead of being sorted whole. The
// serial-number columns are indexed without regard to letter case, as they are compared.
// Run wherever a table is made and when a database without them is opened.
extern const std::array<QString, 3> PrintOrderIndexSQL;

// Makes an empty database file with the three tables and the indexes (for the build's shipped
// file and for test fixtures; the program itself never creates a database). An existing file
// is never replaced: it raises EDatabaseError then, as does any other failure.
void CreateDatabaseFile(const QString &fileName);
