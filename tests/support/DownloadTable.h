#pragma once
// The download table on a fresh database, declared as the data module declares it, for the tests
// of the data-access layer and of its widgets.
#include "store/dataaccess/Table.h"
#include "support/DatabaseFixture.h"

#include <QDateTime>

inline QString ConnectionStringFor(const QString &file)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;;Data Source=") + file +
           QStringLiteral(";Mode=Share Deny None;Extended Properties=\"\";Jet OLEDB:SFP=False");
}

// A connection on a fresh database with the download table declared as the data module does.
struct Db {
    QString file;
    DataAccess::Connection connection;
    DataAccess::Table downloads{&connection};
    explicit Db(const QString &path = QString())
    {
        file = path.isEmpty() ? DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/t.mdb")) : path;
        connection.SetConnectionString(ConnectionStringFor(file));
        downloads.setObjectName(QStringLiteral("L3DownLoadTbl"));
        downloads.SetTableName(QStringLiteral("DownloadReqTable"));
        downloads.AddField(QStringLiteral("DownLoad"), DataAccess::ftAutoInc);
        downloads.AddField(QStringLiteral("DovraID"), DataAccess::ftString, 30);
        downloads.AddField(QStringLiteral("DateTime"), DataAccess::ftDateTime);
        downloads.AddField(QStringLiteral("FromDate"), DataAccess::ftDateTime);
        downloads.AddField(QStringLiteral("ToDate"), DataAccess::ftDateTime);
    }
    qint64 AddDownload(const QString &unit)
    {
        downloads.Open();
        downloads.Append();
        downloads.FieldByName(QStringLiteral("DovraID"))->SetValue(unit);
        downloads.FieldByName(QStringLiteral("DateTime"))->SetValue(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
        downloads.Post();
        return downloads.FieldByName(QStringLiteral("DownLoad"))->AsInteger();
    }
};
