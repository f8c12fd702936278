#pragma once
// The logger's 30-byte log record, its date and time words, and the assembly of loading batches
// from a whole log file. No widgets and no database: the caller's sink stores each batch.
#include "store/BtchRec.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// Size of one log record in the file.
inline constexpr qsizetype LogRecordSize = 30;

// Message texts the import shows around a read.
inline constexpr char RecordsReadSuffix[] = " Records were read into Database";
inline constexpr char ConnectionFailedText[] = "Connection to DataBase Failed";
// "<count> Records were read into Database"
QString RecordsReadMessage(std::int32_t endCount);

#pragma pack(push, 1)
// Time word: byte 0 seconds, byte 1 minutes, byte 2 hours, byte 3 unused.
struct TimeStamp_t {
    bool all_cmnd = false;   // tag byte, not part of the file record
    union {
        struct {
            std::uint8_t Secs;
            std::uint8_t Mins;
            std::uint8_t Hours;
            std::uint8_t NU0;
        };
        std::uint32_t TimeStamp = 0;
    };
};

// Date word: bits 4-0 day, bits 8-5 month, bits 15-9 year minus 2000. Day/Month are merely its
// low and high byte; the date is always taken from the word.
struct DateStamp_t {
    bool all_cmnd = false;   // tag byte, not part of the file record
    union {
        struct {
            std::uint8_t Day;
            std::uint8_t Month;
            std::uint8_t Year;
        };
        std::uint16_t DateStamp = 0;
    };
};

// A log record in memory; filled field by field from the file, not a byte image of it.
struct HalverinRec_t {
    std::uint16_t DataType = 0;   // event word
    std::uint16_t Data1 = 0;      // weight in hundredths of a tonne
    std::uint16_t Data2 = 0;      // bucket count
    std::uint16_t Data3 = 0;      // unused
    char StrData[16] = {};        // 8-bit text, NUL-ended unless all 16 bytes are used
    TimeStamp_t Time;
    DateStamp_t Date;
};
#pragma pack(pop)

static_assert(sizeof(TimeStamp_t) == 5 && offsetof(TimeStamp_t, TimeStamp) == 1);
static_assert(sizeof(DateStamp_t) == 4 && offsetof(DateStamp_t, DateStamp) == 1);
static_assert(sizeof(HalverinRec_t) == 33);
static_assert(offsetof(HalverinRec_t, StrData) == 8 && offsetof(HalverinRec_t, Time) == 24 &&
              offsetof(HalverinRec_t, Date) == 29);

// Reads one record from LogRecordSize little-endian bytes; the tag bytes are left alone.
void ReadHalverinRec(const char *bytes, HalverinRec_t &rec);

// StrData up to its first NUL byte (at most 16 bytes).
QByteArray StrDataText(const HalverinRec_t &rec);

// 8-bit text of the Windows ANSI code page (1252) to Unicode.
QString AnsiToString(const QByteArray &bytes);

// Date-time of a time word and a date word, with every range fix applied: day 0 -> 1, month 0 or
// 13-15 -> 1, year 100-127 -> 11, hours > 23, minutes or seconds > 59 -> 0, and a day past the
// end of its month -> the month's last day. Never fails. The logger's clock knows no zone: the
// fields are held in a UTC value, as the store reads dates back, so a time in a daylight-saving
// gap keeps its fields.
QDateTime GetDateTimeStamp1(std::uint32_t TimeStamp, std::uint16_t DateStamp);

// The date and time words of a record with the date fixes only. Hours, minutes or seconds out of
// range raise EConvertError. Zone-free, as GetDateTimeStamp1.
QDateTime GetDateTimeStamp(const HalverinRec_t &HalverinRec);

// One EventTable row of a complete batch, in the table's column order (DownLoad is the caller's).
struct BatchRow {
    QDateTime DateTime;
    QDateTime EndDateTime;
    double StartWeight = 0;   // the 32-bit float of WeightAtStart / 100
    double TotalWeight = 0;   // the 32-bit float of TotalWeight / 100
    std::int32_t NoOfBuckets = 0;
    QString Product;
    QString TruckID;
};

// The row a complete batch in the accumulator gives.
BatchRow MakeBatchRow(const BtchRec_t &BtchRec);

// Where the reader's store steps go. One store step runs for each end-of-batch record.
class LogBatchSink {
public:
    virtual ~LogBatchSink() = default;
    // Start of a store step, after DwnldRecrd has been counted. Returning false means the
    // database is not connected: the batch is kept and the step runs again at the next record.
    virtual bool BeginStoreStep(std::uint16_t DwnldRecrd) { Q_UNUSED(DwnldRecrd); return true; }
    // A complete batch. An exception stops the reader and passes to its caller.
    virtual void StoreBatch(const BatchRow &row) = 0;
    // End of a store step; runs also when the step was left by an exception, so must not throw.
    virtual void EndStoreStep() {}
    // How far the reader is: records decoded of the file's whole records. Called every few
    // hundred records and after the last; an exception stops the reader.
    virtual void RecordsRead(qsizetype read, qsizetype total) { Q_UNUSED(read); Q_UNUSED(total); }
};

struct LogReadResult {
    std::int32_t EndCount = 0;   // end-of-batch records read in the file
    bool Result = true;          // false when a store step found no database connection
};

// The batch state of the log import and the reader over a whole file. Works on a batch
// accumulator that the caller owns (the data module's BtchRec).
class LogReader {
public:
    explicit LogReader(BtchRec_t &BtchRec) : m_btchRec(BtchRec) {}

    // Before each file: both texts "-- ** --", DwnldRecrd 0, every FullRecord entry 0.
    void ResetForFile();

    // Reads every whole record of the file's bytes in order and runs a store step after each
    // end-of-batch record. A trailing fragment shorter than a record is not decoded.
    LogReadResult ReadLogData(const QByteArray &Ms1, LogBatchSink &sink);
    // Same, always connected, every complete batch handed to store.
    LogReadResult ReadLogData(const QByteArray &Ms1, const std::function<void(const BatchRow &)> &store);

    std::array<std::uint8_t, 9> FullRecord{};   // 1 when that batch event was read since the reset
    bool LogToDataBase = false;                 // an end record's store step has not yet finished
    std::uint16_t DwnldRecrd = 0;               // store steps run for the current file
    HalverinRec_t HalverinRec;                  // the record read last
    LogEventRec_t LogEventRec;                  // its decoded event word
    bool SetState = false;                      // its state flag

    BtchRec_t &BtchRec() { return m_btchRec; }

private:
    void ApplyBatchEvent();
    void StoreStep(LogBatchSink &sink, LogReadResult &result);
    BtchRec_t &m_btchRec;
};
