#pragma once
// Shell folder stand-in.
#include <QString>

namespace Shell {
// The user's documents folder (XDG), without a trailing separator; false when it cannot be determined.
bool GetPersonalFolder(QString &path);
}
