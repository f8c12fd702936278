/*
 * Finds the user's documents folder through QStandardPaths and returns it cleaned, or false when
 * none is known.
 */
#include "platform/Shell.h"

#include <QDir>
#include <QStandardPaths>

namespace Shell {
bool GetPersonalFolder(QString &path)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        return false;
    path = QDir::cleanPath(folder);  // no trailing separator
    return true;
}
}
