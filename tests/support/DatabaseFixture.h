#pragma once
// Databases for tests and benchmarks, made by the same statements as the shipped empty file.
#include "support/TestFiles.h"

namespace DatabaseFixture {
using TestFiles::FileBytes;
using TestFiles::TempDir;

// An empty database with the three tables and the index at path; returns path.
QString MakeDatabase(const QString &path);
// The same under the program's own file name, in a fresh folder.
QString MakeProgramDatabase();
// Adds downloads and batch rows quickly (one transaction, prepared statements): the batch rows
// are spread evenly over the new downloads. Returns the key of the first new download.
qint64 Fill(const QString &path, int downloads, qint64 batchRows);
// A database with that many rows kept in the build folder between runs (made once).
QString CachedDatabase(int downloads, qint64 batchRows);
// The same, made in a child process, so that making it leaves no memory in the caller (benchmarks
// that measure resident memory).
QString CachedDatabaseMadeApart(int downloads, qint64 batchRows);
// Runs one statement on the file outside the data-access layer (fixtures only).
void Exec(const QString &path, const QString &sql);
// Damages the file as a failing disk would: a page of table's tree is overwritten with bytes
// that are no page, after the file's journal was folded in and removed. The page is the tree's
// first (its root), or with middleLeaf the leaf halfway along its rows. Returns its number.
int DamageTable(const QString &path, const QString &table, bool middleLeaf = false);
// Overwrites the fields of the file's header after its first 16 bytes ("SQLite format 3").
void DamageHeader(const QString &path);
}
