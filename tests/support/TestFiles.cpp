/*
 * Gives each call its own folder, named by a fresh UUID under HV_TEST_ROOT or the system temp
 * folder, and reads files back whole, returning a fixed marker when one cannot be opened.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace TestFiles {

QString TempDir()
{
    QString root = qEnvironmentVariable("HV_TEST_ROOT");
    if (root.isEmpty())
        root = QDir::tempPath();
    const QString dir = root + QStringLiteral("/db-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(dir);
    return dir;
}

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

} // namespace TestFiles
