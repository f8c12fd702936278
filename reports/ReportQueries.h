#pragma once
// The batch reports without a window: the statements of the report queries, the check that
// every download's unit is registered, and the two print operations, which fill the data
// module's queries, load the template into a report component, set its variables and show it.
// Values from outside (download numbers, serial numbers, date bounds) are bound as parameters.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace DataAccess { class Query; class Table; }
class ReportComponent;
class TdmDataBase;

namespace ReportQueries {

// Template files, looked up in the program folder.
inline constexpr char DownloadReportName[] = "HalverinUSB Event Dwnl_Report.fr3";
inline constexpr char AllUnitsReportName[] = "HalverinUSB Event All_Report.fr3";

// A statement and the values of its ":name" placeholders.
struct Statement {
    QString Sql;
    QList<QPair<QString, QVariant>> Params;
};

// What the dialog shows when "Print" is pressed.
struct Choice {
    bool NoDateRange = false;   // "No Date (All)": no date restriction
    QDateTime From;
    QDateTime To;
    QString DownloadId;         // the text of "Download ID"
};

// Where a report goes: the report component and the program folder (with its trailing separator).
struct Output {
    ReportComponent *Report = nullptr;
    QString AppPath;
};

// A date bound as the statements compare it: "yyyy/MM/dd", "/" being the user's date separator,
// as in the database's FORMAT.
QString RangeBound(const QDateTime &value);
// Days since 30 December 1899, the fraction being the time of day (the OLE Automation date).
double OleDate(const QDateTime &value);

Statement DownloadRow(const QVariant &downLoad);
Statement UnitBySerial(const QString &serialNumber);
Statement AllDownloads();
// Batches of one download, by start time; within the date range unless NoDateRange.
Statement DownloadBatches(const Choice &choice, const QVariant &downLoad);
// Batches of every download of a registered unit, by unit, download, description, start time.
Statement AllUnitsBatches(const Choice &choice);

// Closes the query, replaces its statement by this one line, binds the values and opens it.
void Refill(DataAccess::Query &query, const Statement &statement);

// The unit register row of a serial number into the data module's L3EquipmentQuery.
void QueryUnit(TdmDataBase &dm, const QString &serialNumber);

// For every download, in the order of their numbers, whose unit is not in units, an information
// box says that it will not be printed. downloads (the query of every download) is left past its
// last row, units on the last unit found.
void CheckUnitsRegistered(DataAccess::Query &downloads, DataAccess::Table &units);

// Loads a template into the report component, sets the variables, hands it the data module's report
// data sets and shows the report.
void LoadAndShow(TdmDataBase &dm, ReportComponent &report, const QString &path,
                 const QList<QPair<QString, QVariant>> &variables = {});

// Prints the batches of the download whose number is choice.DownloadId (the current row of
// L3DownLoadTbl), or of every registered unit. Errors propagate to the caller.
void ReportByDownload(TdmDataBase &dm, const Choice &choice, const Output &output);
void ReportAllData(TdmDataBase &dm, const Choice &choice, const Output &output);

}
