#pragma once
// The download and unit tables as files made before serial numbers compared without regard to
// letter case hold them (the statements of that time, serial-number columns without a collation,
// no index on the unit's serial number). Run on a database made by DatabaseFixture::MakeDatabase.
#include <QStringList>

namespace EarlierSerialTables {

inline QStringList Statements()
{
    return {QStringLiteral("DROP TABLE DownloadReqTable"), QStringLiteral("DROP TABLE EquipmentTable"),
            QStringLiteral("CREATE TABLE DownloadReqTable (\r\nDownLoad INTEGER PRIMARY KEY AUTOINCREMENT \r\n"
                           ",DovraID VARCHAR(30) \r\n,DateTime DATETIME \r\n,FromDate DATETIME \r\n,ToDate DATETIME"
                           "\r\n ) "),
            QStringLiteral("CREATE TABLE EquipmentTable (\r\nSerialNumber VARCHAR(15) \r\n,Description VARCHAR(50) "
                           "\r\n,PlantNum VARCHAR(50) \r\n,RegNum VARCHAR(50) \r\n,Features VARCHAR(50) \r\n"
                           ",PhoneNum VARCHAR(50)\r\n ) ")};
}

}
