#pragma once
// Files for tests and benchmarks that need nothing of the program.
#include <QByteArray>
#include <QString>

namespace TestFiles {
// A fresh folder for this run's files (under the isolated test root when there is one).
QString TempDir();
// The file's bytes, to show a failed open left it as it was.
QByteArray FileBytes(const QString &path);
}
