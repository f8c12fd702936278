#include "reports/engine/DataSetReportSource.h"

#include "platform/Exception.h"
#include "store/dataaccess/Connection.h"
#include "store/dataaccess/DataSet.h"

#include <QStringList>
#include <QtGlobal>

namespace {

// The declared type that reads back as the same field type, so dates stay dates in the copy.
QString Declared(const Field &field)
{
    switch (field.DataType()) {
    case ftString: return QStringLiteral("VARCHAR");
    case ftSmallint: return QStringLiteral("BYTE");
    case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: return QStringLiteral("INTEGER");
    case ftBoolean: return QStringLiteral("BIT");
    case ftFloat: return QStringLiteral("DOUBLE");
    case ftDateTime: return QStringLiteral("DATETIME");
    case ftUnknown: break;
    }
    return QString();
}

int g_snapshots = 0;

} // namespace

DataSetReportSource::DataSetReportSource(QString userName, DataSet *dataSet)
    : m_userName(std::move(userName)), m_dataSet(dataSet)
{
}

DataSetReportSource::~DataSetReportSource()
{
    m_snapshot.reset();
    if (m_snapshotTable.isEmpty() || !m_connection || !m_connection->Connected())
        return;
    try {
        m_connection->Execute(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(m_snapshotTable));
    } catch (const std::exception &e) {
        // The table goes with the connection in any case.
        qWarning("Report rows copy not dropped: %s", e.what());
    }
}

// A closed data set reads as one without rows, as the report data set does.
DataSet *DataSetReportSource::Reader() const
{
    if (m_snapshot)
        return m_snapshot->Active() ? m_snapshot.get() : nullptr;   // closed with its connection
    return m_dataSet && m_dataSet->Active() ? m_dataSet : nullptr;
}

// The rows are read again from the start (the second pass, or a page drawn once more).
void DataSetReportSource::First()
{
    if (m_readFromStart)
        UseSnapshot();
    m_readFromStart = true;
    if (DataSet *ds = Reader())
        ds->First();
}

void DataSetReportSource::Next()
{
    if (DataSet *ds = Reader())
        ds->Next();
}

bool DataSetReportSource::Eof() const
{
    DataSet *ds = Reader();
    return !ds || ds->Eof();
}

bool DataSetReportSource::HasField(const QString &field) const
{
    return Reader() && m_dataSet->FindField(field) != nullptr;
}

QVariant DataSetReportSource::Value(const QString &field) const
{
    DataSet *ds = Reader();
    if (!ds)
        return QVariant();
    // The copy has the data set's columns in the same order.
    const Field *f = m_dataSet->FindField(field);
    return f ? ds->Fields(f->Index())->Value() : QVariant();
}

qint64 DataSetReportSource::Position() const
{
    DataSet *ds = Reader();
    return ds ? ds->RecNo() : -1;
}

void DataSetReportSource::Seek(qint64 position)
{
    DataSet *ds = Reader();
    if (!ds || (position == ds->RecNo() && !ds->Eof()))
        return;
    UseSnapshot();
    ds = Reader();
    if (!ds->MoveTo(position)) {
        ds->Last();
        ds->Next();   // past the end, as after the last row
    }
}

void DataSetReportSource::UseSnapshot()
{
    auto *query = qobject_cast<Query *>(m_dataSet);
    if (m_snapshot || !query || !query->Active())
        return;
    try {
        MakeSnapshot(*query);
    } catch (const Exception &e) {
        // Reading the query itself still gives the right rows, only slower.
        qWarning("Report rows read without a copy: %s", qPrintable(e.Message()));
        m_snapshot.reset();
    }
}

qint64 DataSetReportSource::RowCountHint() const
{
    DataSet *ds = Reader();
    return ds ? ds->RecordCount() : -1;
}

void DataSetReportSource::MakeSnapshot(Query &query)
{
    Connection *connection = query.GetConnection();
    if (!connection)
        return;
    QStringList columns;
    for (int i = 0; i < query.FieldCount(); ++i)
        columns << QStringLiteral("c%1 %2").arg(i).arg(Declared(*query.Fields(i)));
    QString statement = query.SQL().Text().trimmed();
    while (statement.endsWith(u';'))
        statement = statement.chopped(1).trimmed();
    const QString table = QStringLiteral("hv_report_rows_%1").arg(++g_snapshots);
    connection->Execute(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))));
    m_connection = connection;
    m_snapshotTable = table;
    // The query's own wording and parameters, so the copy holds its rows in its order.
    Query fill(connection);
    fill.SQL().Add(QStringLiteral("INSERT INTO temp.%1 SELECT * FROM (%2)").arg(table, statement));
    for (int i = 0; i < query.ParamCount(); ++i)
        fill.ParamByName(query.Params(i)->Name())->SetValue(query.Params(i)->Value());
    fill.ExecSQL();
    auto copy = std::make_unique<Query>(connection);
    copy->SQL().Add(QStringLiteral("SELECT * FROM temp.%1 ORDER BY rowid").arg(table));
    copy->Open();
    m_snapshot = std::move(copy);
}
