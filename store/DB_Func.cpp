#include "store/DB_Func.h"

#include "platform/Exception.h"

#include <QFile>
#include <sqlite3.h>

const std::array<QString, 3> TableNames = {
    QStringLiteral("DownloadReqTable"), QStringLiteral("EquipmentTable"), QStringLiteral("EventTable")};

const std::array<QString, 11> EventTableFields = {
    QStringLiteral("DownLoad"),    QStringLiteral("DovraType"),   QStringLiteral("DateTime"),
    QStringLiteral("Product"),     QStringLiteral("StartWeight"), QStringLiteral("ResetWeight"),
    QStringLiteral("TruckID"),     QStringLiteral("NoOfBuckets"), QStringLiteral("TotalWeight"),
    QStringLiteral("EndDateTime"), QStringLiteral("ErrorCode")};

const QString EventTableIndexSQL = QStringLiteral("CREATE INDEX IF NOT EXISTS EventTableDownLoad ON EventTable (DownLoad)");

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
    QFile::remove(fileName);
    sqlite3 *db = nullptr;
    const QByteArray path = fileName.toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](const QString &what) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        QFile::remove(fileName);
        throw EDatabaseError(QStringLiteral("Could not create database '%1' (%2): %3").arg(fileName, what, message));
    };
    if (rc != SQLITE_OK)
        fail(QStringLiteral("open"));
    QStringList statements;
    for (std::uint8_t i = 0; i < TableNames.size(); ++i) {
        QStringList lines;
        CreateTableSQL(i, &lines);
        statements << lines.join(QStringLiteral("\r\n"));
    }
    statements << EventTableIndexSQL;
    for (const QString &s : std::as_const(statements)) {
        rc = sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(s.section(u'(', 0, 0).trimmed());
    }
    sqlite3_close(db);
}
