#pragma once
// The data module: the one connection to the database file, the tables, queries, data sources
// and report data sets built on it, and the pieces of the log import that live here (batch
// accumulator, event-word decoding, download-row appends).
//
// The program entry creates it after the main window, stores it in dmDataBase and then calls
// DataModuleCreate, passing an escaping exception to the application's exception event.
// The main window connects EventGridRepaintRequested to a repaint of its grid and sets
// ActiveDovraRecordText; the store knows nothing of the window.
#include "store/BtchRec.h"
#include "store/dataaccess/DataSource.h"
#include "store/dataaccess/Query.h"
#include "store/dataaccess/Table.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>

// What a report template sees: a data source under a user name (the report engine reads it).
class ReportDataSet : public QObject {
    Q_OBJECT
public:
    ReportDataSet(const QString &name, const QString &userName, DataAccess::DataSource *source, QObject *parent);

    QString UserName;
    DataAccess::DataSource *GetDataSource() const { return m_source; }
    // Field name -> alias pairs; empty means every field under its own name.
    QList<QPair<QString, QString>> FieldAliases;
    bool CloseDataSource = false;   // a report leaves the data source open
    bool BCDToCurrency = false;

private:
    DataAccess::DataSource *m_source;
};

class TdmDataBase : public QObject {
    Q_OBJECT
public:
    explicit TdmDataBase(QObject *parent = nullptr);
    ~TdmDataBase() override;

    // Components, in the order of their declaration.
    DataAccess::Connection *L3ADOConnection;
    DataAccess::Table *L3EventTbl;
    DataAccess::Table *L3EquipmentTbl;
    DataAccess::DataSource *EventDS;
    DataAccess::DataSource *EquipmentQueryDS;
    DataAccess::Query *L3EventQuery;
    ReportDataSet *EventDataSet;
    ReportDataSet *EquipmentDataSet;
    ReportDataSet *EventQueryDataSet;
    DataAccess::DataSource *EventQueryDS;
    DataAccess::Query *L3ErrorCodeQuery;
    DataAccess::DataSource *ErrorCodeQueryDS;
    ReportDataSet *ErrorCodeQueryDataSet;
    DataAccess::Query *L3EventDateQuery;
    ReportDataSet *EventQueryDateDataSet;
    DataAccess::DataSource *EventQueryDateDS;
    DataAccess::Table *L3DownLoadTbl;
    DataAccess::DataSource *DownLoadDS;
    ReportDataSet *DownLoadDataSet;
    DataAccess::Query *L3DownLoadEventQuery;
    DataAccess::DataSource *DownLoadEventQueryDS;
    ReportDataSet *DownLoadEventQueryDataSet;
    DataAccess::Query *TablesQuery;
    DataAccess::Query *L3DownloadQuery;
    ReportDataSet *EquipmentQueryDataSet;
    DataAccess::Query *L3EquipmentQuery;
    DataAccess::Table *L3DvrEventTbl;
    DataAccess::Table *L3TesswickEventTbl;
    DataAccess::Table *L3HalvernEventTbl;

    // Fields of the log import.
    bool SetState = false;          // state flag of the event word decoded last
    QDateTime DateTime_Stamp;
    BtchRec_t BtchRec;

    // The unit text of the main window's edit ActiveDovraRecord (set by the main window).
    std::function<QString()> ActiveDovraRecordText;
    // The main window's LogError (set by the main window).
    std::function<void(const std::exception &)> LogErrorHandler;

    // Opens the database the settings name (see the failure handling in the .cpp).
    void DataModuleCreate(QObject *Sender);
    // Closes the connection (every data set with it), then opens it on DBPathFileName. A database
    // that cannot be written opens read-only with a warning that says why; one without the
    // batch table's indexes gets them. The batch and download data sources show the file's tables.
    void OpenDBConnection(const QString &DBPathFileName);
    void ActivateDataSourceEventTable();
    void ActivateDataSourceDownLoadTable();
    void ActivateDataSourceEquipmentTable();
    void ActivateDataSourceErrorCodeTable();
    void EventDSUpdateData(QObject *Sender);
    void L3EventTblCalcFields(DataAccess::DataSet *dataSet);
    void ApplicationEvents1Exception(QObject *Sender, const std::exception &E);

    void GetLogEventVar(std::uint16_t EventVar);
    void GetLogEvent();
    void DownloadTableUpdateFileSerialNum(const QString &SerialNum);
    void DownloadTableUpdateUSB();
    void DownloadTableUpdateFile();
    bool EventTableUpdateUSB_Test();
    bool EventTableUpdateUSB();
    bool EventTableUpdate();
    bool EventTableUpdateUSB_Halvrin();

    // The connection string for a database file, as OpenDBConnection sets it.
    static QString ConnectionStringFor(const QString &DBPathFileName);

signals:
    // The main window repaints its viewer grid (never a requery).
    void EventGridRepaintRequested();

private:
    // OpenDBConnection without binding the data sources.
    void OpenConnection(const QString &DBPathFileName);
    void AppendDownloadRow(const QString &unit);
    void AddMissingIndexes();
};

extern TdmDataBase *dmDataBase;
extern LogEventIn_t LogEventIn;
extern LogEventRec_t LogEventRec;
