#include "core/LogRecords.h"
#include "platform/Exception.h"
#include <QScopeGuard>
#include <cstring>

namespace {

std::uint16_t Le16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}

std::uint32_t Le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return std::uint32_t(u[0]) | (std::uint32_t(u[1]) << 8) | (std::uint32_t(u[2]) << 16) |
           (std::uint32_t(u[3]) << 24);
}

// Code page 1252 at 0x80-0x9F; the five unassigned bytes map to the C1 controls as Windows does.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::size_t EmptyBatchLength = sizeof EmptyBatchText - 1;

// Days from 1970-01-01 to a valid Gregorian date (the civil-from-days inverse in closed form).
constexpr qint64 DaysSinceEpoch(int y, int m, int d)
{
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return qint64(era) * 146097 + doe - 719468;
}

// The date word's years after the fixes are 2000-2099: each month's first day and length are
// looked up, so a batch's dates cost no calendar arithmetic.
struct MonthTable {
    std::int32_t First[100][13] = {};
    std::uint8_t Length[100][13] = {};
};

constexpr MonthTable MakeMonthTable()
{
    constexpr int MonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    MonthTable t;
    for (int y = 0; y < 100; ++y) {
        const int year = 2000 + y;
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        for (int m = 1; m <= 12; ++m) {
            t.First[y][m] = std::int32_t(DaysSinceEpoch(year, m, 1));
            t.Length[y][m] = std::uint8_t(MonthDays[m] + (m == 2 && leap ? 1 : 0));
        }
    }
    return t;
}

constexpr MonthTable Months = MakeMonthTable();

// Days since 1970-01-01 of a date word with its range fixes.
qint64 FixedDay(std::uint16_t word)
{
    int day = word & 0x1F;
    int month = (word >> 5) & 0x0F;
    int year = (word >> 9) & 0x7F;
    if (day == 0)
        day = 1;
    if (month == 0 || month > 12)
        month = 1;
    if (year >= 100)
        year = 11;
    // A day the month lacks would otherwise lose the whole batch; keep it inside its month.
    day = qMin(day, int(Months.Length[year][month]));
    return Months.First[year][month] + day - 1;
}

// Length of StrData up to its first NUL byte.
std::size_t StrDataLength(const HalverinRec_t &rec)
{
    // A plain loop: the library call costs more than 16 bytes.
    std::size_t n = 0;
    while (n < sizeof rec.StrData && rec.StrData[n] != 0)
        ++n;
    return n;
}

QString AnsiToString(const char *bytes, qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b);
    }
    return text;
}

// The logger's clock has no zone: the fields are kept in a UTC value, the store's wall-clock
// value for them, so no time is lost in a daylight-saving gap and no zone look-up runs per
// record. Built from the count of seconds: the calendar's field checks cost more than the decode.
QDateTime Stamp(qint64 days, int hours, int minutes, int seconds)
{
    const qint64 secs = days * 86400 + hours * 3600 + minutes * 60 + seconds;
    return QDateTime::fromMSecsSinceEpoch(secs * 1000, Qt::UTC);
}

} // namespace

QString RecordsReadMessage(std::int32_t endCount)
{
    return QString::number(endCount) + QLatin1String(RecordsReadSuffix);
}

void ReadHalverinRec(const char *bytes, HalverinRec_t &rec)
{
    rec.DataType = Le16(bytes + 0);
    rec.Data1 = Le16(bytes + 2);
    rec.Data2 = Le16(bytes + 4);
    rec.Data3 = Le16(bytes + 6);
    std::memcpy(rec.StrData, bytes + 8, sizeof rec.StrData);
    rec.Time.TimeStamp = Le32(bytes + 24);
    rec.Date.DateStamp = Le16(bytes + 28);
}

QByteArray StrDataText(const HalverinRec_t &rec)
{
    return QByteArray(rec.StrData, qsizetype(StrDataLength(rec)));
}

QString AnsiToString(const QByteArray &bytes) { return AnsiToString(bytes.constData(), bytes.size()); }

QDateTime GetDateTimeStamp1(std::uint32_t TimeStamp, std::uint16_t DateStamp)
{
    const qint64 d = FixedDay(DateStamp);
    int hours = (TimeStamp >> 16) & 0xFF;
    int minutes = (TimeStamp >> 8) & 0xFF;
    int seconds = TimeStamp & 0xFF;
    if (hours > 23)
        hours = 0;
    if (minutes > 59)
        minutes = 0;
    if (seconds > 59)
        seconds = 0;
    return Stamp(d, hours, minutes, seconds);
}

QDateTime GetDateTimeStamp(const HalverinRec_t &HalverinRec)
{
    const qint64 d = FixedDay(HalverinRec.Date.DateStamp);
    const TimeStamp_t &t = HalverinRec.Time;
    if (t.Hours > 23 || t.Mins > 59 || t.Secs > 59)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return Stamp(d, t.Hours, t.Mins, t.Secs);
}

// Hundredths to the single-precision value the columns held. The float goes through a volatile
// so the optimiser cannot fold the narrowing away (GCC 12 -O2 drops it when it vectorises the pair).
static double SingleHundredths(std::int16_t hundredths)
{
    volatile float single = static_cast<float>(hundredths / 100.0);
    return single;
}

BatchRow MakeBatchRow(const BtchRec_t &BtchRec)
{
    BatchRow row;
    row.DateTime = GetDateTimeStamp1(BtchRec.StrtTime, BtchRec.StrtDate);
    row.EndDateTime = GetDateTimeStamp1(BtchRec.EndTime, BtchRec.EndDate);
    // The columns hold single-precision values; the rounding shows in the stored double.
    row.StartWeight = SingleHundredths(BtchRec.WeightAtStart);
    row.TotalWeight = SingleHundredths(BtchRec.TotalWeight);
    row.NoOfBuckets = BtchRec.NoOfBuckets;
    row.Product = AnsiToString(BtchRec.Customer.Chars, BtchRec.Customer.Len);
    row.TruckID = AnsiToString(BtchRec.Truck.Chars, BtchRec.Truck.Len);
    return row;
}

void LogReader::ResetForFile()
{
    m_btchRec.Customer.Assign(EmptyBatchText, EmptyBatchLength);
    m_btchRec.Truck.Assign(EmptyBatchText, EmptyBatchLength);
    DwnldRecrd = 0;
    FullRecord.fill(0);
}

void LogReader::ApplyBatchEvent()
{
    BtchRec_t &b = m_btchRec;
    const HalverinRec_t &r = HalverinRec;
    switch (LogEventRec.EventNo) {
    case 0:
        b.WeightAtStart = static_cast<std::int16_t>(r.Data1);
        FullRecord[0] = 1;
        break;
    case 1:
        FullRecord[1] = 1;
        break;
    case 2:
        b.TotalWeight = static_cast<std::int16_t>(r.Data1);
        b.NoOfBuckets = static_cast<std::int16_t>(r.Data2);
        FullRecord[2] = 1;
        break;
    case 5:
        b.Truck.Assign(r.StrData, StrDataLength(r));
        FullRecord[5] = 1;
        break;
    case 6:
        b.StrtDate = r.Date.DateStamp;
        b.StrtTime = r.Time.TimeStamp;
        b.Customer.Assign(r.StrData, StrDataLength(r));
        b.FullLog = true;
        FullRecord[6] = 1;
        break;
    case 8:
        FullRecord[8] = 1;
        // Without the event-1 record the batch has no end time of its own.
        if (FullRecord[0] == 1 && FullRecord[1] == 1) {
            b.EndDate = r.Date.DateStamp;
            b.EndTime = r.Time.TimeStamp;
        } else {
            b.EndDate = b.StrtDate;
            b.EndTime = b.StrtTime;
        }
        LogToDataBase = true;
        break;
    default:
        break;
    }
}

void LogReader::StoreStep(LogBatchSink &sink, LogReadResult &result)
{
    ++DwnldRecrd;
    const auto end = qScopeGuard([&sink] { sink.EndStoreStep(); });

    if (!sink.BeginStoreStep(DwnldRecrd)) {
        result.Result = false;   // batch and LogToDataBase stay: the step repeats next record
        return;
    }
    if (FullRecord[0] == 1 && FullRecord[2] == 1 && FullRecord[5] == 1 && FullRecord[6] == 1)
        sink.StoreBatch(MakeBatchRow(m_btchRec));
    LogToDataBase = false;

    BtchRec_t &b = m_btchRec;
    FullRecord.fill(0);
    b.Customer.Assign(EmptyBatchText, EmptyBatchLength);
    b.Truck.Assign(EmptyBatchText, EmptyBatchLength);
    b.WeightAtStart = -1;
    b.StrtDate = b.EndDate = HalverinRec.Date.DateStamp;
    b.StrtTime = b.EndTime = HalverinRec.Time.TimeStamp;
    b.FullLog = false;
}

LogReadResult LogReader::ReadLogData(const QByteArray &Ms1, LogBatchSink &sink)
{
    LogReadResult result;
    LogToDataBase = false;
    m_btchRec.FullLog = false;

    const qsizetype total = Ms1.size() / LogRecordSize;
    // Often enough for a smooth progress sign, rarely enough to cost nothing.
    constexpr qsizetype ProgressEvery = 512;
    const char *bytes = Ms1.constData();
    for (qsizetype index = 0; index < total; ++index) {
        if (index % ProgressEvery == 0 && index > 0)
            sink.RecordsRead(index, total);
        ReadHalverinRec(bytes + index * LogRecordSize, HalverinRec);
        DecodeLogEventWord(HalverinRec.DataType, SetState, LogEventRec);
        if (LogEventRec.EventType == 2) {
            ApplyBatchEvent();
            if (LogEventRec.EventNo == 8)
                ++result.EndCount;
        }
        if (LogToDataBase)
            StoreStep(sink, result);
    }
    sink.RecordsRead(total, total);
    return result;
}

LogReadResult LogReader::ReadLogData(const QByteArray &Ms1,
                                     const std::function<void(const BatchRow &)> &store)
{
    struct FunctionSink : LogBatchSink {
        const std::function<void(const BatchRow &)> &f;
        explicit FunctionSink(const std::function<void(const BatchRow &)> &fn) : f(fn) {}
        void StoreBatch(const BatchRow &row) override { f(row); }
    } sink(store);
    return ReadLogData(Ms1, sink);
}
