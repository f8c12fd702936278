#pragma once
// Databases for tests and benchmarks, made by the same statements as the shipped empty file.
#include <QByteArray>
#include <QString>

namespace DatabaseFixture {
// A fresh folder for this run's files (under the isolated test root when there is one).
QString TempDir();
// An empty database with the three tables and the index at path; returns path.
QString MakeDatabase(const QString &path);
// Adds downloads and batch rows quickly (one transaction, prepared statements): the batch rows
// are spread evenly over the new downloads. Returns the key of the first new download.
qint64 Fill(const QString &path, int downloads, qint64 batchRows);
// A database with that many rows kept in the build folder between runs (made once).
QString CachedDatabase(int downloads, qint64 batchRows);
// The same, made in a child process, so that making it leaves no memory in the caller (benchmarks
// that measure resident memory).
QString CachedDatabaseMadeApart(int downloads, qint64 batchRows);
// The file's bytes, to show a failed open left it as it was.
QByteArray FileBytes(const QString &path);
// Runs one statement on the file outside the data-access layer (fixtures only).
void Exec(const QString &path, const QString &sql);
}
