// A table's own CREATE statement, as a database file from elsewhere may hold it: finding a
// column's definition never reads outside the text, and a span found lies inside the column
// list and ends where the definition does (before a "," or the closing ")").
#include "fuzz/FuzzCheck.h"
#include "store/DB_Func.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char *column : {"DovraID", "SerialNumber", "a", ""}) {
        const ColumnDefinitionSpan span = FindColumnDefinition(sql, QLatin1String(column));
        if (span.End < 0) {
            FUZZ_CHECK(span.BodyStart == -1);
            continue;
        }
        FUZZ_CHECK(span.BodyStart >= 0 && span.BodyStart < span.End && span.End < sql.size());
        FUZZ_CHECK(sql[span.BodyStart] == u'(');
        FUZZ_CHECK(sql[span.End] == u',' || sql[span.End] == u')');
    }
    return 0;
}
