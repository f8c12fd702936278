// Build step: writes the empty database that ships next to the program, from the same
// statements the table check uses, only when no file of that name exists. An existing file
// (the operator's database, with its records) is left exactly as it is.
#include "platform/Exception.h"
#include "store/DB_Func.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <database file>\n", argv[0]);
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        std::printf("%s exists and is kept\n", argv[1]);
        return 0;
    }
    try {
        CreateDatabaseFile(target);
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
