#include "reports/ReportQueries.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "reports/ReportComponent.h"
#include "store/L3Data.h"
#include "store/dataaccess/JetSql.h"

#include <QFileInfo>
#include <optional>

namespace JetSql = DataAccess::JetSql;
using DataAccess::Connection;
using DataAccess::Query;
using DataAccess::SqlStatement;
using DataAccess::Table;

namespace ReportQueries {

namespace {

// The statements keep their wording and blanks; only the values became placeholders.
const QString BatchColumns = QStringLiteral(
    "SELECT EventTable.DownLoad, EventTable.Product,  EventTable.TruckID, EventTable.DateTime,  "
    "EventTable.NoOfBuckets, EventTable.EndDateTime, EventTable.TotalWeight,  EventTable.StartWeight,  "
    "DownLoadReqTable.DownLoad, DownLoadReqTable.DovraID");
const QString OneDownloadJoin = QStringLiteral(
    " FROM DownLoadReqTable INNER JOIN EventTable ON DownLoadReqTable.DownLoad = EventTable.DownLoad");
const QString AllUnitsJoin = QStringLiteral(
    ", EquipmentTable.Description FROM EquipmentTable INNER JOIN (EventTable INNER JOIN DownloadReqTable ON "
    "EventTable.DownLoad = DownloadReqTable.DownLoad) ON EquipmentTable.SerialNumber = DownloadReqTable.DovraID");
const QString DateRange =
    QStringLiteral(" WHERE  FORMAT (EventTable.DateTime , 'yyyy/MM/dd') BETWEEN :FromDate AND :ToDate");
const QString OneDownloadOrder = QStringLiteral(" ORDER BY DownLoadReqTable.DownLoad, EventTable.DateTime");
const QString AllUnitsOrder = QStringLiteral(
    " ORDER BY DownloadReqTable.DovraID, DownLoadReqTable.DownLoad, EquipmentTable.Description, EventTable.DateTime;");

QList<QPair<QString, QVariant>> RangeParams(const Choice &choice)
{
    return {{QStringLiteral("FromDate"), RangeBound(choice.From)}, {QStringLiteral("ToDate"), RangeBound(choice.To)}};
}

void ShowMissingTemplate(const QString &fileName)
{
    Dialogs::MessageDlg(QStringLiteral("Report Framework\r\"") + fileName + QStringLiteral("\"\rfile Not found!"),
                        MsgDlgType::Warning, mbOK, mbOK);
}

// The data module's report data sets. The one without a statement that shares the user name
// "EventQueryDataSet" goes first, so that the batch rows stand under that name.
void AddDataSets(TdmDataBase &dm, ReportComponent &report)
{
    for (ReportDataSet *ds : {dm.EventQueryDateDataSet, dm.EventDataSet, dm.EquipmentDataSet, dm.EventQueryDataSet,
                              dm.ErrorCodeQueryDataSet, dm.DownLoadDataSet, dm.DownLoadEventQueryDataSet,
                              dm.EquipmentQueryDataSet})
        report.AddDataSet(ds);
}

// Looks the template up in the program folder, loads it, sets the variables and shows the report.
void ShowTemplate(TdmDataBase &dm, const Output &output, const char *name, const Choice &choice,
                  int printDownloadDate)
{
    const QString fileName = QLatin1String(name);
    const QString path = output.AppPath + fileName;
    if (!QFileInfo(path).isFile()) {
        ShowMissingTemplate(fileName);
        return;
    }
    if (!output.Report)
        throw Exception(QStringLiteral("No report component to print with"));
    LoadAndShow(dm, *output.Report, path,
                {{QStringLiteral("FromDate"), choice.NoDateRange ? QVariant(0) : QVariant(OleDate(choice.From))},
                 {QStringLiteral("ToDate"), choice.NoDateRange ? QVariant(0) : QVariant(OleDate(choice.To))},
                 {QStringLiteral("PrintDownloadDate"), printDownloadDate}});
}

// What the unit check finds: the serial numbers without a register row, in download order, and the
// download row of the last unit that has one.
struct UnitCheck {
    QStringList Unregistered;
    std::optional<qint64> LastRegisteredRow;
};

// Read to its end before any message is shown, so no read stays open while a box waits. Of the
// registered units only the last is needed: its row is kept, not every serial number's text.
UnitCheck FindUnregisteredUnits(const Connection &connection, QString unitTable)
{
    const QString quoted = u'"' + unitTable.replace(u'"', QLatin1String("\"\"")) + u'"';
    SqlStatement check = connection.Prepare(
        QStringLiteral("SELECT ifnull(DovraID, ''), EXISTS (SELECT 1 FROM %1 WHERE SerialNumber = "
                       "ifnull(DownloadReqTable.DovraID, '')), rowid FROM DownloadReqTable ORDER BY rowid")
            .arg(quoted));
    UnitCheck found;
    while (check.Step()) {
        if (check.ColumnInt64(1))
            found.LastRegisteredRow = check.ColumnInt64(2);
        else
            found.Unregistered << check.Column(0).toString();
    }
    return found;
}

QString SerialOfDownload(const Connection &connection, qint64 row)
{
    SqlStatement serial =
        connection.Prepare(QStringLiteral("SELECT ifnull(DovraID, '') FROM DownloadReqTable WHERE rowid = ?"));
    serial.Bind(1, row);
    return serial.Step() ? serial.Column(0).toString() : QString();
}

} // namespace

void LoadAndShow(TdmDataBase &dm, ReportComponent &report, const QString &path,
                 const QList<QPair<QString, QVariant>> &variables)
{
    report.LoadFromFile(path);
    for (const auto &[name, value] : variables)
        report.SetVariable(name, value);
    AddDataSets(dm, report);
    report.ShowReport();
}

QString RangeBound(const QDateTime &value)
{
    return JetSql::FormatDateTime(value, QStringLiteral("yyyy/MM/dd"));
}

double OleDate(const QDateTime &value)
{
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

Statement DownloadRow(const QVariant &downLoad)
{
    return {QStringLiteral("select * from DownLoadReqTable where  DownLoad =  :DownLoad"),
            {{QStringLiteral("DownLoad"), downLoad}}};
}

Statement UnitBySerial(const QString &serialNumber)
{
    return {QStringLiteral("select * from EquipmentTable where  SerialNumber =  :SerialNumber"),
            {{QStringLiteral("SerialNumber"), serialNumber}}};
}

Statement AllDownloads()
{
    return {QStringLiteral("select * from DownLoadReqTable"), {}};
}

Statement DownloadBatches(const Choice &choice, const QVariant &downLoad)
{
    const QPair<QString, QVariant> download{QStringLiteral("DownLoad"), downLoad};
    if (choice.NoDateRange)
        return {BatchColumns + OneDownloadJoin + QStringLiteral(" where  EventTable.DownLoad =  :DownLoad") +
                    OneDownloadOrder,
                {download}};
    Statement s{BatchColumns + OneDownloadJoin + DateRange + QStringLiteral(" and ") +
                    QStringLiteral(" EventTable.DownLoad =  :DownLoad") + OneDownloadOrder,
                RangeParams(choice)};
    s.Params.append(download);
    return s;
}

Statement AllUnitsBatches(const Choice &choice)
{
    if (choice.NoDateRange)
        return {BatchColumns + AllUnitsJoin + AllUnitsOrder, {}};
    return {BatchColumns + AllUnitsJoin + DateRange + AllUnitsOrder, RangeParams(choice)};
}

void Refill(Query &query, const Statement &statement)
{
    query.Close();
    query.SQL().Clear();
    query.SQL().Add(statement.Sql);
    for (const auto &[name, value] : statement.Params)
        query.ParamByName(name)->SetValue(value);
    query.Open();
}

void QueryUnit(TdmDataBase &dm, const QString &serialNumber)
{
    Refill(*dm.L3EquipmentQuery, UnitBySerial(serialNumber));
}

void CheckUnitsRegistered(Query &downloads, Table &units)
{
    // One statement answers for every download, in the downloads' order, whether its unit is
    // registered: an indexed look-up each inside the engine, without reading every download's row
    // into the query or locating it in the table. The query is then left past its last row and the
    // unit table on the last unit found, as a walk over the downloads would leave them.
    // The walk's table must be open before the first message, as a walk would find it closed.
    units.CheckActive();
    Connection &connection = *units.GetConnection();
    const UnitCheck found = FindUnregisteredUnits(connection, units.TableName());
    for (const QString &serial : found.Unregistered)
        Dialogs::MessageDlg(QStringLiteral("Unit Serial Number ") + serial +
                                QStringLiteral(" not Setup and Won't be printed!"),
                            MsgDlgType::Information, mbOK);
    downloads.Last();
    if (found.LastRegisteredRow)
        units.Locate(QStringLiteral("SerialNumber"), SerialOfDownload(connection, *found.LastRegisteredRow));
}

void ReportByDownload(TdmDataBase &dm, const Choice &choice, const Output &output)
{
    Table &downloads = *dm.L3DownLoadTbl;
    downloads.Locate(QStringLiteral("Download"), choice.DownloadId);
    const QVariant downLoad = downloads.FieldByName(QStringLiteral("DownLoad"))->Value();
    // Without a current download there is nothing to print; the pasted statement failed here too.
    if (downLoad.isNull())
        throw EDatabaseError(QStringLiteral("L3DownLoadEventQuery: no download is selected"));
    Refill(*dm.L3DownLoadEventQuery, DownloadRow(downLoad));
    QueryUnit(dm, downloads.FieldByName(QStringLiteral("DovraID"))->AsString());
    Refill(*dm.L3EventQuery, DownloadBatches(choice, downLoad));
    ShowTemplate(dm, output, DownloadReportName, choice, 1);
}

void ReportAllData(TdmDataBase &dm, const Choice &choice, const Output &output)
{
    Refill(*dm.L3DownLoadEventQuery, AllDownloads());
    CheckUnitsRegistered(*dm.L3DownLoadEventQuery, *dm.L3EquipmentTbl);
    Query &batches = *dm.L3EventQuery;
    Refill(batches, AllUnitsBatches(choice));
    batches.First();
    if (batches.Eof()) {
        Dialogs::MessageDlg(QStringLiteral("Please Setup Descriptions for Unit Serial Numbers or Select Valid Date Range"),
                            MsgDlgType::Information, mbOK);
        return;
    }
    ShowTemplate(dm, output, AllUnitsReportName, choice, 0);
}

}
