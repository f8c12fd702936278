#include "core/BatchStore.h"

#include "store/dataaccess/DataSet.h"

void AppendBatchRow(Table &table, qint64 download, const BatchRow &row)
{
    table.Append();
    try {
        table.FieldByName(QStringLiteral("DateTime"))->SetValue(row.DateTime);
        table.FieldByName(QStringLiteral("EndDateTime"))->SetValue(row.EndDateTime);
        table.FieldByName(QStringLiteral("DownLoad"))->SetValue(download);
        table.FieldByName(QStringLiteral("StartWeight"))->SetValue(row.StartWeight);
        table.FieldByName(QStringLiteral("TotalWeight"))->SetValue(row.TotalWeight);
        table.FieldByName(QStringLiteral("NoOfBuckets"))->SetValue(row.NoOfBuckets);
        table.FieldByName(QStringLiteral("Product"))->SetValue(row.Product);
        table.FieldByName(QStringLiteral("TruckID"))->SetValue(row.TruckID);
        table.Post();
    } catch (...) {
        table.Cancel();
        throw;
    }
}
