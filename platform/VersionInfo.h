#pragma once
// The program's version resource: FileVersion and Comments (the release date written out).
#include <QString>

namespace VersionInfo {
QString FileVersion();  // "1.0.0.4"
QString Comments();     // release date, e.g. "13 December 2026"
}
