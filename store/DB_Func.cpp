#include "store/DB_Func.h"

#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <sqlite3.h>

const std::array<QString, 3> TableNames = {
    QStringLiteral("DownloadReqTable"), QStringLiteral("EquipmentTable"), QStringLiteral("EventTable")};

const std::array<QString, 11> EventTableFields = {
    QStringLiteral("DownLoad"),    QStringLiteral("DovraType"),   QStringLiteral("DateTime"),
    QStringLiteral("Product"),     QStringLiteral("StartWeight"), QStringLiteral("ResetWeight"),
    QStringLiteral("TruckID"),     QStringLiteral("NoOfBuckets"), QStringLiteral("TotalWeight"),
    QStringLiteral("EndDateTime"), QStringLiteral("ErrorCode")};

const QString EventTableIndexSQL =
    QStringLiteral("CREATE INDEX IF NOT EXISTS EventTableDownLoad ON EventTable (DownLoad);\r\n"
                   "CREATE INDEX IF NOT EXISTS EventTableDateTime ON EventTable (DateTime)");

// --- Indexes for print order ---
const std::array<QString, 3> PrintOrderIndexSQL = {
    QStringLiteral("CREATE INDEX IF NOT EXISTS DownloadReqTableDovraID ON DownloadReqTable (DovraID COLLATE NOCASE, DownLoad)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS EquipmentTableSerialNumberDescription ON EquipmentTable "
                   "(SerialNumber COLLATE NOCASE, Description)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS EventTableDownLoadDateTime ON EventTable (DownLoad, DateTime)")};
// --- end of indexes for print order ---

// The statements create every column the data module declares, with its type. The download
// key is INTEGER PRIMARY KEY AUTOINCREMENT so the engine numbers downloads and never reuses a
// number; serial numbers are text, so "0042" stays "0042". The older extra columns of the
// equipment and event tables are kept: nothing reads them and they harm nothing.
void CreateTableSQL(std::uint8_t TableNo, QStringList *SQL)
{
    if (!SQL)
        return;
    SQL->clear();
    switch (TableNo) {
    case 0:
        *SQL << QStringLiteral("CREATE TABLE DownloadReqTable (")
             << QStringLiteral("DownLoad INTEGER PRIMARY KEY AUTOINCREMENT ")
             << QStringLiteral(",DovraID VARCHAR(30) ")
             << QStringLiteral(",DateTime DATETIME ")
             << QStringLiteral(",FromDate DATETIME ")
             << QStringLiteral(",ToDate DATETIME")
             << QStringLiteral(" ) ");
        break;
    case 1:
        *SQL << QStringLiteral("CREATE TABLE EquipmentTable (")
             << QStringLiteral("SerialNumber VARCHAR(15) ")
             << QStringLiteral(",Description VARCHAR(50) ")
             << QStringLiteral(",PlantNum VARCHAR(50) ")
             << QStringLiteral(",RegNum VARCHAR(50) ")
             << QStringLiteral(",Features VARCHAR(50) ")
             << QStringLiteral(",PhoneNum VARCHAR(50)")
             << QStringLiteral(" ) ");
        break;
    case 2:
        *SQL << QStringLiteral("CREATE TABLE EventTable (")
             << QStringLiteral("DownLoad LONG INTEGER ")
             << QStringLiteral(",DovraType BYTE ")
             << QStringLiteral(",DateTime DATETIME ")
             << QStringLiteral(",Product VARCHAR(30) ")
             << QStringLiteral(",StartWeight DOUBLE ")
             << QStringLiteral(",ResetWeight DOUBLE ")
             << QStringLiteral(",NoOfBuckets INTEGER ")
             << QStringLiteral(",TotalWeight DOUBLE ")
             << QStringLiteral(",EndDateTime DATETIME ")
             << QStringLiteral(",TruckID VARCHAR(20) ")
             << QStringLiteral(",ErrorCode VARCHAR(50) ")
             << QStringLiteral(",Customer VARCHAR(30) ")
             << QStringLiteral(",Data VARCHAR(30) ")
             << QStringLiteral(",FlyFitted VARCHAR(4) ")
             << QStringLiteral(",Program INTEGER ")
             << QStringLiteral(",Reeving INTEGER ")
             << QStringLiteral(",ErrorState VARCHAR(4)")
             << QStringLiteral(" ) ");
        break;
    default:
        break;
    }
}

void CreateDatabaseFile(const QString &fileName)
{
    // Made under a temporary name and linked into place, which fails when a file of that name
    // exists by then: an operator's database is never replaced.
    const QString temporary = fileName + QStringLiteral(".making");
    QFile::remove(temporary);
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(temporary);
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](const QString &what) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        QFile::remove(temporary);
        throw EDatabaseError(QStringLiteral("Could not create database '%1' (%2): %3").arg(fileName, what, message));
    };
    if (QFileInfo::exists(fileName) || QFileInfo(fileName).isSymLink())
        throw EDatabaseError(QStringLiteral("Could not create database '%1': a file of that name exists.").arg(fileName));
    if (rc != SQLITE_OK)
        fail(QStringLiteral("open"));
    QStringList statements;
    for (std::uint8_t i = 0; i < TableNames.size(); ++i) {
        QStringList lines;
        CreateTableSQL(i, &lines);
        statements << lines.join(QStringLiteral("\r\n"));
    }
    statements << EventTableIndexSQL;
    for (const QString &index : PrintOrderIndexSQL)
        statements << index;
    for (const QString &s : std::as_const(statements)) {
        rc = sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(s.section(u'(', 0, 0).trimmed());
    }
    if (sqlite3_close(db) != SQLITE_OK) {
        QFile::remove(temporary);
        throw EDatabaseError(QStringLiteral("Could not create database '%1' (close).").arg(fileName));
    }
    if (::link(path.constData(), QFile::encodeName(fileName).constData()) != 0) {
        const int error = errno;
        QFile::remove(temporary);
        throw EDatabaseError(QStringLiteral("Could not create database '%1': %2")
                                 .arg(fileName, QString::fromLocal8Bit(std::strerror(error))));
    }
    QFile::remove(temporary);
}
