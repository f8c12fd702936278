#include "store/L3Data.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/WinPath.h"
#include "platform/boundary/HandlerBoundary.h"
#include "store/DB_Func.h"
#include "store/L3Registry.h"

#include <QFileInfo>

using DataAccess::Connection;
using DataAccess::DataSet;
using DataAccess::DataSource;
using DataAccess::Query;
using DataAccess::Table;
using enum DataAccess::FieldType;

TdmDataBase *dmDataBase = nullptr;
LogEventIn_t LogEventIn;
LogEventRec_t LogEventRec;

ReportDataSet::ReportDataSet(const QString &name, const QString &userName, DataSource *source, QObject *parent)
    : QObject(parent), UserName(userName), m_source(source)
{
    setObjectName(name);
}

namespace {

template <typename T>
T *Make(QObject *owner, const char *name, Connection *connection = nullptr)
{
    T *object;
    if constexpr (std::is_base_of_v<DataSet, T>)
        object = new T(connection, owner);
    else
        object = new T(owner);
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

DataSource *MakeSource(QObject *owner, const char *name, DataSet *dataSet)
{
    auto *ds = Make<DataSource>(owner, name);
    ds->SetDataSet(dataSet);
    return ds;
}

QList<QPair<QString, QString>> SameNames(std::initializer_list<const char *> names)
{
    QList<QPair<QString, QString>> aliases;
    for (const char *n : names)
        aliases.append({QString::fromLatin1(n), QString::fromLatin1(n)});
    return aliases;
}

}  // namespace

TdmDataBase::TdmDataBase(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmDataBase"));
    L3ADOConnection = Make<Connection>(this, "L3ADOConnection");
    Connection *c = L3ADOConnection;

    L3EventTbl = Make<Table>(this, "L3EventTbl", c);
    L3EventTbl->SetTableName(QStringLiteral("EventTable"));
    L3EventTbl->AddField(QStringLiteral("DownLoad"), ftInteger);
    L3EventTbl->AddField(QStringLiteral("DateTime"), ftDateTime);
    L3EventTbl->AddField(QStringLiteral("ErrorStr"), ftString, 30);
    L3EventTbl->AddField(QStringLiteral("ErrorCode"), ftString, 50);
    L3EventTbl->AddField(QStringLiteral("EngUnits"), ftFloat);
    L3EventTbl->AddField(QStringLiteral("SetLimit"), ftFloat);
    L3EventTbl->AddField(QStringLiteral("PeakSpeed"), ftFloat);

    L3EquipmentTbl = Make<Table>(this, "L3EquipmentTbl", c);
    L3EquipmentTbl->SetTableName(QStringLiteral("EquipmentTable"));
    L3EquipmentTbl->AddField(QStringLiteral("SerialNumber"), ftString, 15);
    L3EquipmentTbl->AddField(QStringLiteral("Description"), ftString, 50);

    L3EventQuery = Make<Query>(this, "L3EventQuery", c);
    L3EventQuery->DeclareParam(QStringLiteral("DateTime"));
    L3ErrorCodeQuery = Make<Query>(this, "L3ErrorCodeQuery", c);
    L3EventDateQuery = Make<Query>(this, "L3EventDateQuery", c);

    L3DownLoadTbl = Make<Table>(this, "L3DownLoadTbl", c);
    L3DownLoadTbl->SetTableName(QStringLiteral("DownloadReqTable"));
    L3DownLoadTbl->AddField(QStringLiteral("DownLoad"), ftAutoInc);
    L3DownLoadTbl->AddField(QStringLiteral("DovraID"), ftString, 30);
    L3DownLoadTbl->AddField(QStringLiteral("DateTime"), ftDateTime);
    L3DownLoadTbl->AddField(QStringLiteral("FromDate"), ftDateTime);
    L3DownLoadTbl->AddField(QStringLiteral("ToDate"), ftDateTime);

    L3DownLoadEventQuery = Make<Query>(this, "L3DownLoadEventQuery", c);
    TablesQuery = Make<Query>(this, "TablesQuery", c);
    L3DownloadQuery = Make<Query>(this, "L3DownloadQuery", c);
    L3DownloadQuery->DeclareParam(QStringLiteral("DateTime"));
    L3EquipmentQuery = Make<Query>(this, "L3EquipmentQuery", c);

    // Column sets of other equipment kinds; nothing opens them. The forty columns of the
    // Dvr kind are not known here, so that table declares none.
    L3DvrEventTbl = Make<Table>(this, "L3DvrEventTbl", c);
    L3DvrEventTbl->SetTableName(QStringLiteral("EventTable"));
    L3TesswickEventTbl = Make<Table>(this, "L3TesswickEventTbl", c);
    L3TesswickEventTbl->SetTableName(QStringLiteral("EventTable"));
    L3TesswickEventTbl->AddField(QStringLiteral("DownLoad"), ftInteger);
    L3TesswickEventTbl->AddField(QStringLiteral("LogEvent"), ftInteger);
    L3TesswickEventTbl->AddField(QStringLiteral("EventString"), ftString);
    L3TesswickEventTbl->AddField(QStringLiteral("EventState"), ftInteger);
    L3TesswickEventTbl->AddField(QStringLiteral("DateTime"), ftDateTime);
    L3TesswickEventTbl->AddField(QStringLiteral("LimitValue"), ftFloat);
    L3TesswickEventTbl->AddField(QStringLiteral("LimitEngSet"), ftFloat);

    L3HalvernEventTbl = Make<Table>(this, "L3HalvernEventTbl", c);
    L3HalvernEventTbl->SetTableName(QStringLiteral("EventTable"));
    L3HalvernEventTbl->AddField(QStringLiteral("DownLoad"), ftInteger);
    L3HalvernEventTbl->AddField(QStringLiteral("DovraType"), ftWord);
    L3HalvernEventTbl->AddField(QStringLiteral("DateTime"), ftDateTime);
    L3HalvernEventTbl->AddField(QStringLiteral("Product"), ftString, 30);
    L3HalvernEventTbl->AddField(QStringLiteral("StartWeight"), ftFloat);
    L3HalvernEventTbl->AddField(QStringLiteral("ResetWeight"), ftFloat);
    L3HalvernEventTbl->AddField(QStringLiteral("NoOfBuckets"), ftInteger);
    L3HalvernEventTbl->AddField(QStringLiteral("TotalWeight"), ftFloat);
    L3HalvernEventTbl->AddField(QStringLiteral("EndDateTime"), ftDateTime);
    L3HalvernEventTbl->AddField(QStringLiteral("TruckID"), ftString, 20);
    L3HalvernEventTbl->AddField(QStringLiteral("ErrorCode"), ftString, 50);
    L3HalvernEventTbl->AddField(QStringLiteral("Customer"), ftString, 30);

    EventDS = MakeSource(this, "EventDS", L3EventTbl);
    EquipmentQueryDS = MakeSource(this, "EquipmentQueryDS", L3EquipmentQuery);
    EventQueryDS = MakeSource(this, "EventQueryDS", L3EventQuery);
    ErrorCodeQueryDS = MakeSource(this, "ErrorCodeQueryDS", L3ErrorCodeQuery);
    EventQueryDateDS = MakeSource(this, "EventQueryDateDS", L3EventDateQuery);
    DownLoadDS = MakeSource(this, "DownLoadDS", L3DownLoadTbl);
    DownLoadEventQueryDS = MakeSource(this, "DownLoadEventQueryDS", L3DownLoadEventQuery);

    EventDataSet = new ReportDataSet(QStringLiteral("EventDataSet"), QStringLiteral("EventDataSet"), EventDS, this);
    EventDataSet->FieldAliases =
        SameNames({"DownLoad", "DateTime", "ErrorStr", "ErrorCode", "EngUnits", "SetLimit", "PeakSpeed"});
    EquipmentDataSet = new ReportDataSet(QStringLiteral("EquipmentDataSet"), QStringLiteral("EquipmentDataSet"),
                                         EquipmentQueryDS, this);
    EventQueryDataSet = new ReportDataSet(QStringLiteral("EventQueryDataSet"), QStringLiteral("EventQueryDataSet"),
                                          EventQueryDS, this);
    ErrorCodeQueryDataSet = new ReportDataSet(QStringLiteral("ErrorCodeQueryDataSet"),
                                              QStringLiteral("ErrorCodeQueryDataSet"), ErrorCodeQueryDS, this);
    EventQueryDateDataSet = new ReportDataSet(QStringLiteral("EventQueryDateDataSet"),
                                              QStringLiteral("EventQueryDataSet"), EventQueryDateDS, this);
    DownLoadDataSet = new ReportDataSet(QStringLiteral("DownLoadDataSet"), QStringLiteral("DownLoadDataSet"),
                                        DownLoadDS, this);
    DownLoadDataSet->FieldAliases = SameNames({"DownLoad", "DovraID", "DateTime"});
    DownLoadEventQueryDataSet = new ReportDataSet(QStringLiteral("DownLoadEventQueryDataSet"),
                                                  QStringLiteral("DownLoadEventQueryDataSet"), DownLoadEventQueryDS, this);
    EquipmentQueryDataSet = new ReportDataSet(QStringLiteral("EquipmentQueryDataSet"),
                                              QStringLiteral("EquipmentQueryDataSet"), EquipmentQueryDS, this);

    connect(EventDS, &DataSource::OnUpdateData, this, [this](DataSource *sender) { EventDSUpdateData(sender); });
}

TdmDataBase::~TdmDataBase()
{
    L3ADOConnection->Close();
}

QString TdmDataBase::ConnectionStringFor(const QString &DBPathFileName)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;;Data Source=") + DBPathFileName +
           QStringLiteral(";Mode=Share Deny None;Extended Properties=\"\";Jet OLEDB:System database=\"\";"
                          "Jet OLEDB:Registry Path=\"\";Jet OLEDB:Database Password=\"\";Jet OLEDB:Engine Type=5;"
                          "Jet OLEDB:Database Locking Mode=1;Jet OLEDB:Global Partial Bulk Ops=2;"
                          "Jet OLEDB:Global Bulk Transactions=1;Jet OLEDB:New Database Password=\"\";"
                          "Jet OLEDB:Create System Database=False;Jet OLEDB:Encrypt Database=True;"
                          "Jet OLEDB:Don't Copy Locale on Compact=False;"
                          "Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False");
}

// An error from step 3 on leaves here; the steps after it do not run.
void TdmDataBase::DataModuleCreate(QObject *)
{
    const QString file = WinPath::ToNative(Info->ReturnVariable(ivDATABASEPATH).toString() + QStringLiteral("\\") +
                                           Info->ReturnVariable(ivDATABASENAME).toString());
    const QFileInfo info(file);
    if (!info.exists() || info.isDir()) {
        Dialogs::MessageDlg(QStringLiteral("Database Filename doesn't exist :- ") + file, MsgDlgType::Error, mbOK);
        return;
    }
    // The data sources are bound step by step below, as far as the tables open.
    OpenConnection(file);
    L3HalvernEventTbl->SetActive(true);
    EventDS->SetDataSet(L3HalvernEventTbl);
    EventDS->SetEnabled(true);
    L3EquipmentTbl->SetActive(true);
    L3DownLoadTbl->SetActive(true);
    DownLoadDS->SetDataSet(L3DownLoadTbl);
    DownLoadDS->SetEnabled(true);
    ActivateDataSourceEventTable();
}

void TdmDataBase::OpenDBConnection(const QString &DBPathFileName)
{
    OpenConnection(DBPathFileName);
    // A file chosen after the start is shown through the tables in use, also when the start found
    // no file and left the data sources on the definition's (a batch table of another column set).
    EventDS->SetDataSet(L3HalvernEventTbl);
    DownLoadDS->SetDataSet(L3DownLoadTbl);
}

void TdmDataBase::OpenConnection(const QString &DBPathFileName)
{
    L3ADOConnection->Close();
    L3ADOConnection->SetConnectionString(ConnectionStringFor(DBPathFileName));
    L3ADOConnection->Open();
    if (L3ADOConnection->ReadOnly())
        Dialogs::MessageDlg(L3ADOConnection->ReadOnlyReason(), MsgDlgType::Warning, mbOK);
    else
        AddMissingIndexes();
}

namespace {

// One step of bringing an older file up to date. A damaged file is told to the operator (the open
// goes on, so what is intact can be viewed, and nothing more is written to it) and ends the
// steps; any other failure is handed to failed. Returns whether the steps go on.
template <typename Step, typename Failed>
bool UpdateStep(Step step, Failed failed)
{
    try {
        step();
    } catch (const EDatabaseDamaged &e) {
        HandleException(e);
        return false;
    } catch (const std::exception &e) {
        failed(e);
    }
    return true;
}

} // namespace

void TdmDataBase::AddMissingIndexes()
{
    // Databases made before the date and print-order indexes existed get them on their first
    // open (once; on a large file this takes a moment). Without them everything still works, only
    // slower, so a failure here (the file locked by another program) leaves the open as it is.
    QStringList tables;
    L3ADOConnection->GetTableNames(tables);
    // Made here, at every open, because "&Load Database File" opens older files too and the table
    // check runs once per start. A failure leaves the file as it was (one transaction) and is
    // tried again at the next open; until then serial numbers compare with their letter case.
    if (!UpdateStep([this] { MakeSerialNumbersCaseBlind(*L3ADOConnection); },
                    [this](const std::exception &e) { ApplicationEvents1Exception(this, e); }))
        return;
    // An index not made (the file locked by another program): slower, not wrong; next open tries again.
    const auto slower = [](const std::exception &) {};
    if (tables.contains(TableNames[2], Qt::CaseInsensitive)
        && !UpdateStep([this] { L3ADOConnection->Execute(EventTableIndexSQL); }, slower))
        return;
    for (size_t i = 0; i < TableNames.size(); ++i) {
        // As above: the print order is kept by the statements, only without the index's help.
        if (tables.contains(TableNames[i], Qt::CaseInsensitive)
            && !UpdateStep([this, i] { L3ADOConnection->Execute(PrintOrderIndexSQL[i]); }, slower))
            return;
    }
}

void TdmDataBase::ActivateDataSourceEventTable()
{
    EventDS->SetEnabled(true);
    if (DataSet *ds = EventDS->GetDataSet())
        ds->SetActive(true);
}

void TdmDataBase::ActivateDataSourceDownLoadTable()
{
    DownLoadDS->SetEnabled(true);
    if (DataSet *ds = DownLoadDS->GetDataSet())
        ds->SetActive(true);
}

// The data module names these two beside the other activations; they do nothing.
void TdmDataBase::ActivateDataSourceEquipmentTable() {}

void TdmDataBase::ActivateDataSourceErrorCodeTable() {}

void TdmDataBase::EventDSUpdateData(QObject *)
{
    ActivateDataSourceEventTable();
    emit EventGridRepaintRequested();
}

// L3EventTbl's calculated-fields handler: the table has no calculated fields, so it does nothing.
void TdmDataBase::L3EventTblCalcFields(DataSet *) {}

void TdmDataBase::ApplicationEvents1Exception(QObject *, const std::exception &E)
{
    if (LogErrorHandler)
        LogErrorHandler(E);
}

void TdmDataBase::GetLogEventVar(std::uint16_t EventVar) { DecodeLogEventWord(EventVar, SetState, LogEventRec); }

void TdmDataBase::GetLogEvent() { DecodeLogEventWord(LogEventIn.EventWord, SetState, LogEventRec); }

void TdmDataBase::AppendDownloadRow(const QString &unit)
{
    if (!L3DownLoadTbl->Active())
        L3DownLoadTbl->Open();
    L3DownLoadTbl->Append();
    try {
        L3DownLoadTbl->FieldByName(QStringLiteral("DovraID"))->SetValue(unit);
        L3DownLoadTbl->FieldByName(QStringLiteral("DateTime"))->SetValue(Clock::Now());
        L3DownLoadTbl->Post();
    } catch (...) {
        // A row left pending would be posted again, and fail again, by every later append.
        L3DownLoadTbl->Cancel();
        throw;
    }
}

void TdmDataBase::DownloadTableUpdateFileSerialNum(const QString &SerialNum) { AppendDownloadRow(SerialNum); }

void TdmDataBase::DownloadTableUpdateUSB()
{
    AppendDownloadRow(ActiveDovraRecordText ? ActiveDovraRecordText() : QString());
}

void TdmDataBase::DownloadTableUpdateFile() { AppendDownloadRow(QStringLiteral("From File")); }

// Batch-row writers of the data module that were never filled in: nothing calls them, they write nothing.
bool TdmDataBase::EventTableUpdateUSB_Test() { return false; }
bool TdmDataBase::EventTableUpdateUSB() { return false; }
bool TdmDataBase::EventTableUpdate() { return false; }
bool TdmDataBase::EventTableUpdateUSB_Halvrin() { return false; }
