#pragma once
// Statements that create the database's three tables, and the names the table check walks.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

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

// --- Indexes for print order ---
// By table number (as TableNames): indexes that deliver the all-units report's rows in print
// order (unit, download, start time), so the rows stream instead of being sorted whole. The
// serial-number columns are indexed without regard to letter case, as they are compared.
// Run wherever a table is made and when a database without them is opened.
extern const std::array<QString, 3> PrintOrderIndexSQL;
// --- end of indexes for print order ---

// Makes an empty database file with the three tables and the indexes (for the build's shipped
// file and for test fixtures; the program itself never creates a database). An existing file
// is never replaced: it raises EDatabaseError then, as does any other failure.
void CreateDatabaseFile(const QString &fileName);
