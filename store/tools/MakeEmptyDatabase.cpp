// Build step: writes the empty database that ships next to the program, from the same
// statements the table check uses.
#include "platform/Exception.h"
#include "store/DB_Func.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <database file>\n", argv[0]);
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString temporary = target + QStringLiteral(".new");
    try {
        CreateDatabaseFile(temporary);
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QFile::remove(target);
    if (!QFile::rename(temporary, target)) {
        std::fprintf(stderr, "cannot move %s into place\n", qPrintable(temporary));
        return 1;
    }
    return 0;
}
