#pragma once
// A small database for the report tests and the data module opened on it, a program folder with
// both templates, and a recording report component.
//
// Downloads: 1 unit 1000 ("Loader One"), 2, 4 and 5 unit 1001 (not registered), 3 unit 1002
// ("Loader Three"). With the range 10 to 12 March 2024: download 1 has a batch at the start of
// the From day, one late on the To day, one starting the day before From and ending inside the
// range, and one the day after To; download 3 has two batches inside, stored out of start order;
// downloads 2 and 5 have one batch inside each, download 4 none.
#include "reportqueries/RecordingReport.h"
#include "reports/ReportQueries.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "support/DatabaseFixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace ReportFixture {

inline const QDateTime From(QDate(2024, 3, 10), QTime(9, 15, 30));
inline const QDateTime To(QDate(2024, 3, 12), QTime(9, 15, 30));

inline QStringList Rows()
{
    return {"INSERT INTO DownloadReqTable (DownLoad, DovraID, DateTime) VALUES "
            "(1, '1000', '2024-03-13 08:00:00'), (2, '1001', '2024-03-13 09:00:00'), "
            "(3, '1002', '2024-03-13 10:00:00'), (4, '1001', '2024-03-14 08:00:00'), "
            "(5, '1001', '2024-03-14 09:00:00')",
            "INSERT INTO EventTable (DownLoad, DateTime, EndDateTime, TotalWeight, StartWeight, TruckID, Product, "
            "NoOfBuckets) VALUES "
            "(1, '2024-03-12 23:59:59', '2024-03-13 00:10:00', 4, 4, 'T1', 'SAND', 2), "
            "(1, '2024-03-10 00:00:00', '2024-03-10 00:30:00', 3, 3, 'T1', 'SAND', 1), "
            "(1, '2024-03-09 23:30:00', '2024-03-10 00:20:00', 2, 2, 'T1', 'SAND', 1), "
            "(1, '2024-03-13 00:00:00', '2024-03-13 00:40:00', 5, 5, 'T1', 'SAND', 3), "
            "(2, '2024-03-11 09:00:00', '2024-03-11 09:30:00', 6, 6, 'T2', 'SAND', 1), "
            "(3, '2024-03-11 12:00:00', '2024-03-11 12:30:00', 12.5, 12, 'T3', 'GRIT', 4), "
            "(3, '2024-03-11 08:00:00', '2024-03-11 08:30:00', 7, 7, 'T3', 'GRIT', 2), "
            "(5, '2024-03-12 10:00:00', '2024-03-12 10:30:00', 8, 8, 'T5', 'GRIT', 2)",
            "INSERT INTO EquipmentTable (SerialNumber, Description) VALUES "
            "('1000', 'Loader One'), ('1002', 'Loader Three')"};
}

// Makes the database (with statements run before the rows and extra ones after them), opens
// the data module on it as start-up does, and makes a program folder holding the named templates.
struct Setup {
    explicit Setup(const QStringList &extra = {},
                   const QStringList &templates = {QLatin1String(ReportQueries::DownloadReportName),
                                                   QLatin1String(ReportQueries::AllUnitsReportName)},
                   const QStringList &before = {})
    {
        folder = DatabaseFixture::TempDir();
        const QString file = DatabaseFixture::MakeDatabase(folder + QStringLiteral("/HVLLoggerDB.mdb"));
        for (const QString &sql : before + Rows() + extra)
            DatabaseFixture::Exec(file, sql);
        if (Info->RegPath.isEmpty())
            Info->RegPath = QStringLiteral("\\software\\Korvane\\HalverinLoggerUSB");
        Info->SetVariable(ivDATABASEPATH, folder);
        Info->SetVariable(ivDATABASENAME, QStringLiteral("HVLLoggerDB.mdb"));
        dmDataBase = new TdmDataBase();
        dmDataBase->DataModuleCreate(dmDataBase);
        appPath = folder + QStringLiteral("/program/");
        QDir().mkpath(appPath);
        for (const QString &name : templates) {
            QFile f(appPath + name);
            f.open(QIODevice::WriteOnly);
        }
    }
    ~Setup()
    {
        delete dmDataBase;
        dmDataBase = nullptr;
    }
    ReportQueries::Output Output() { return {&report, appPath}; }

    QString folder;
    QString appPath;
    RecordingReport report;
};

// Makes the download with this number the current row, as browsing does.
inline void SelectDownload(qint64 downLoad)
{
    QVERIFY(dmDataBase->L3DownLoadTbl->Locate(QStringLiteral("DownLoad"), downLoad));
}

}
