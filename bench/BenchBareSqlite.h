#pragma once
// The bare side of the benchmarks on the database: SQLite's C API on the same file with the
// pragmas and busy timeout the program's connection sets.
#include <QFile>
#include <QString>
#include <sqlite3.h>
#include <string>
#include <vector>

struct BareDb {
    sqlite3 *db = nullptr;

    explicit BareDb(const QString &file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA mmap_size=268435456; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr,
                     nullptr, nullptr);
    }
    ~BareDb() { sqlite3_close(db); }
    BareDb(const BareDb &) = delete;
    BareDb &operator=(const BareDb &) = delete;

    sqlite3_stmt *Prepare(const char *sql) const
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(db));
        return st;
    }
};

// The statements of the unit check before the all-units report, as the program runs them: every
// download's serial number in download order with whether the unit register holds it, then the
// serial number of the last download whose unit it holds. The bare way keeps what the program
// keeps: the serial numbers not registered, and the last one registered.
struct BareUnitCheck {
    std::vector<std::string> unregistered;
    std::string lastFound;

    explicit BareUnitCheck(const BareDb &bare)
    {
        sqlite3_stmt *check = bare.Prepare(
            "SELECT ifnull(DovraID, ''), EXISTS (SELECT 1 FROM \"EquipmentTable\" WHERE SerialNumber = "
            "ifnull(DownloadReqTable.DovraID, '')), rowid FROM DownloadReqTable ORDER BY rowid");
        sqlite3_int64 lastRow = 0;
        bool anyFound = false;
        while (sqlite3_step(check) == SQLITE_ROW) {
            if (sqlite3_column_int(check, 1)) {
                lastRow = sqlite3_column_int64(check, 2);
                anyFound = true;
            } else {
                unregistered.emplace_back(Text(check, 0));
            }
        }
        sqlite3_finalize(check);
        if (!anyFound)
            return;
        sqlite3_stmt *serial = bare.Prepare("SELECT ifnull(DovraID, '') FROM DownloadReqTable WHERE rowid = ?");
        sqlite3_bind_int64(serial, 1, lastRow);
        if (sqlite3_step(serial) == SQLITE_ROW)
            lastFound = Text(serial, 0);
        sqlite3_finalize(serial);
    }

    static std::string Text(sqlite3_stmt *st, int column)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        return std::string(text, size_t(sqlite3_column_bytes(st, column)));
    }
};
