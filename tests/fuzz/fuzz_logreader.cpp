// The log reader on any bytes: it never stores more rows than the file has end-of-batch records,
// every stored date is valid, and the texts keep within their lengths.
#include "core/LogRecords.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

namespace {
class CheckingSink : public LogBatchSink {
public:
    void StoreBatch(const BatchRow &row) override
    {
        ++rows;
        FUZZ_CHECK(row.DateTime.isValid());
        FUZZ_CHECK(row.EndDateTime.isValid());
        FUZZ_CHECK(row.Product.size() <= 15);
        FUZZ_CHECK(row.TruckID.size() <= 9);
    }
    void RecordsRead(qsizetype read, qsizetype total) override
    {
        FUZZ_CHECK(read >= 0 && read <= total);
        lastRead = read;
    }
    int rows = 0;
    qsizetype lastRead = -1;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    BtchRec_t batch;
    LogReader reader(batch);
    reader.ResetForFile();
    CheckingSink sink;
    const LogReadResult result = reader.ReadLogData(bytes, sink);
    FUZZ_CHECK(result.Result);
    FUZZ_CHECK(sink.rows <= result.EndCount);
    FUZZ_CHECK(result.EndCount <= bytes.size() / LogRecordSize);
    FUZZ_CHECK(sink.lastRead == bytes.size() / LogRecordSize);

    // Every pair of words gives a valid date-time.
    for (std::size_t at = 0; at + 6 <= size; at += 6) {
        const std::uint32_t time = std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8
                                   | std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24;
        const std::uint16_t date = std::uint16_t(data[at + 4] | data[at + 5] << 8);
        FUZZ_CHECK(GetDateTimeStamp1(time, date).isValid());
    }
    return 0;
}
