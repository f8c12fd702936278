#pragma once
// The import's store step: one complete batch becomes one row of the event table under its
// download. No widgets; the import's sink and the benchmarks call it.
#include "core/LogRecords.h"
#include <QtGlobal>

class Table;

// Appends row to table (which must be open) under the download key and posts it. A row that
// fails part way is cancelled, so no later move or close posts it half filled; the error goes on.
void AppendBatchRow(Table &table, qint64 download, const BatchRow &row);
