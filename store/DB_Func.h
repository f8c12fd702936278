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

// The log files the import has stored, each known by its name, size and content hash, with the
// download it became. Not one of the three tables: the import makes it in a file's own
// transaction when it is missing, so databases made before it, and files chosen by "&Load
// Database File", need nothing done to them.
extern const QString ImportedFileTableName;
extern const QString ImportedFileTableSQL;

// Makes an empty database file with the three tables and the indexes (for the build's shipped
// file and for test fixtures; the program itself never creates a database). An existing file
// is never replaced: it raises EDatabaseError then, as does any other failure.
void CreateDatabaseFile(const QString &fileName);
