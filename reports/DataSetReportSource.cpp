#include "reports/DataSetReportSource.h"

#include "platform/Exception.h"
#include "store/dataaccess/Connection.h"
#include "store/dataaccess/Query.h"

#include <QStringList>
#include <QtGlobal>

using DataAccess::Connection;
using DataAccess::DataSet;
using DataAccess::Field;
using DataAccess::Query;
using DataAccess::SqlStatement;
using enum DataAccess::FieldType;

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

int g_copies = 0;

// Copies whose drop met another statement of the connection still reading (the engine drops no
// table then); emptied at once and dropped at the next chance.
QList<QPair<QPointer<Connection>, QString>> g_leftover;

void DropLeftovers()
{
    for (auto it = g_leftover.begin(); it != g_leftover.end();) {
        Connection *connection = it->first.data();
        if (!connection || !connection->Connected()) {
            it = g_leftover.erase(it);   // the table went with its connection
            continue;
        }
        try {
            connection->Execute(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(it->second));
            it = g_leftover.erase(it);
        } catch (const Exception &) {
            try {
                connection->Execute(QStringLiteral("DELETE FROM temp.%1").arg(it->second));
            } catch (const Exception &e) {
                qWarning("Report rows copy not emptied: %s", qPrintable(e.Message()));
            }
            ++it;
        }
    }
}

} // namespace

DataSetReportSource::DataSetReportSource(QString userName, DataSet *dataSet)
    : m_userName(std::move(userName)), m_dataSet(dataSet)
{
}

DataSetReportSource::~DataSetReportSource()
{
    Release();
}

// Until a master band reads it, the source shows the data set's current row, as the report data
// set does for a memo naming it.
bool DataSetReportSource::Live() const
{
    return m_dataSet && m_dataSet->Active();
}

void DataSetReportSource::Start()
{
    m_started = true;
    m_liveDone = false;
    m_pos = -1;
    m_copied = 0;
    if (!Live()) {
        m_liveDone = true;
        EndHoldReads();
        return;
    }
    if (auto *query = qobject_cast<Query *>(m_dataSet)) {
        try {
            MakeCopy(*query);
        } catch (const Exception &e) {
            // Reading the query itself still gives the right rows, only slower.
            qWarning("Report rows read without a copy: %s", qPrintable(e.Message()));
            DropCopy();
        }
    }
    // The first reading goes on across the page count's slices: the statement stays where it is.
    HoldReads();
    m_dataSet->First();
    if (m_dataSet->Eof()) {
        m_liveDone = true;
        EndHoldReads();
        return;
    }
    m_pos = 0;
    Capture();
}

void DataSetReportSource::MakeCopy(Query &query)
{
    Connection *connection = query.GetConnection();
    if (!connection || !connection->Connected())
        return;
    QStringList columns;
    QStringList marks;
    for (int i = 0; i < query.FieldCount(); ++i) {
        columns << QStringLiteral("c%1 %2").arg(i).arg(Declared(*query.Fields(i)));
        marks << QStringLiteral("?");
    }
    DropLeftovers();
    const QString table = QStringLiteral("hv_report_rows_%1").arg(++g_copies);
    connection->Execute(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))));
    m_connection = connection;
    m_copyTable = table;
    m_insert = std::make_unique<SqlStatement>(
        connection->Prepare(QStringLiteral("INSERT INTO temp.%1 VALUES (%2)").arg(table, marks.join(u','))));
}

// Puts the data set's current row into the copy when it is the next one the copy lacks.
void DataSetReportSource::Capture()
{
    if (!m_insert || m_dataSet->RecNo() != m_copied)
        return;
    try {
        for (int i = 0; i < m_dataSet->FieldCount(); ++i)
            m_insert->Bind(i + 1, m_dataSet->Fields(i)->Value());
        m_insert->Step();
        m_insert->Reset();
        ++m_copied;
    } catch (const Exception &e) {
        // Without the copy the rows come from the data set itself (its statement runs again).
        qWarning("Report rows copy given up: %s", qPrintable(e.Message()));
        m_copy.reset();
        m_insert.reset();
        DropCopy();
    }
}

// Reads the data set on to position, copying each row it passes; false past its last row.
bool DataSetReportSource::AdvanceLiveTo(qint64 position)
{
    while (!m_liveDone && m_dataSet->RecNo() < position) {
        m_dataSet->Next();
        if (m_dataSet->Eof()) {
            m_liveDone = true;
            EndHoldReads();
            break;
        }
        Capture();
    }
    return position < m_copied;
}

// The copy's reader at position; it starts again when the copy has grown past what it saw.
DataSet *DataSetReportSource::CopyAt(qint64 position) const
{
    if (m_copyTable.isEmpty() || !m_connection || !m_connection->Connected())
        return nullptr;
    if (!m_copy || !m_copy->Active() || position >= m_copyRowsSeen) {
        m_copy.reset();
        auto reader = std::make_unique<Query>(m_connection.data());
        reader->SQL().Add(QStringLiteral("SELECT * FROM temp.%1 ORDER BY rowid").arg(m_copyTable));
        reader->Open();
        m_copy = std::move(reader);
        m_copyRowsSeen = m_copied;
    }
    if (m_copy->RecNo() != position && !m_copy->MoveTo(position))
        return nullptr;
    return m_copy.get();
}

void DataSetReportSource::First()
{
    if (!m_started)
        Start();
    else
        Seek(0);
}

void DataSetReportSource::Next()
{
    if (!m_started) {
        if (Live())
            m_dataSet->Next();
        return;
    }
    if (m_pos >= 0)
        Seek(m_pos + 1);
}

bool DataSetReportSource::Eof() const
{
    if (!m_started)
        return !Live() || m_dataSet->Eof();
    return m_pos < 0;
}

bool DataSetReportSource::HasField(const QString &field) const
{
    return Live() && m_dataSet->FindField(field) != nullptr;
}

QVariant DataSetReportSource::Value(const QString &field) const
{
    if (!Live() || (m_started && m_pos < 0))
        return QVariant();
    const Field *f = m_dataSet->FindField(field);
    if (!f)
        return QVariant();
    // The data set stands on the row unless the row is behind it; the copy has its columns in
    // the same order.
    if (!m_started || !m_insert || (m_pos == m_dataSet->RecNo() && !m_dataSet->Eof()))
        return f->Value();
    const DataSet *copy = CopyAt(m_pos);
    return copy ? copy->Fields(f->Index())->Value() : QVariant();
}

qint64 DataSetReportSource::Position() const
{
    if (!m_started)
        return Live() ? m_dataSet->RecNo() : -1;
    return m_pos;
}

void DataSetReportSource::Seek(qint64 position)
{
    if (!m_started) {
        if (Live() && position != m_dataSet->RecNo())
            m_dataSet->MoveTo(position);
        return;
    }
    if (position < 0 || !Live()) {
        m_pos = -1;
        return;
    }
    if (!m_insert) {
        // No copy: the data set is read by position (a query runs its statement again for a row
        // behind its window).
        m_pos = position == m_dataSet->RecNo() || m_dataSet->MoveTo(position) ? position : -1;
        return;
    }
    m_pos = position < m_copied || AdvanceLiveTo(position) ? position : -1;
}

qint64 DataSetReportSource::RowCountHint() const
{
    if (m_started && m_liveDone && m_insert)
        return m_copied;
    // A query's count would run its statement once more just for a progress bar.
    if (!Live() || qobject_cast<Query *>(m_dataSet))
        return -1;
    return m_dataSet->RecordCount();
}

void DataSetReportSource::Release()
{
    EndHoldReads();
    m_copy.reset();
    m_insert.reset();
    DropCopy();
    m_started = false;
    m_liveDone = false;
    m_pos = -1;
    m_copied = 0;
    m_copyRowsSeen = 0;
}

// The copy's reader and writer are gone by now, so no statement of the report holds the table.
void DataSetReportSource::DropCopy()
{
    const QString table = std::exchange(m_copyTable, QString());
    if (table.isEmpty() || !m_connection || !m_connection->Connected())
        return;
    g_leftover.append({m_connection, table});
    DropLeftovers();
}

void DataSetReportSource::HoldReads()
{
    if (m_heldReads || !m_dataSet)
        return;
    m_heldReads = m_dataSet->GetConnection();
    if (m_heldReads)
        m_heldReads->HoldReads();
}

void DataSetReportSource::EndHoldReads()
{
    if (Connection *connection = std::exchange(m_heldReads, nullptr).data())
        connection->EndHoldReads();
}
