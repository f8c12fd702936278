#pragma once
// Builds logger files byte by byte for tests and benchmarks: 30-byte little-endian records and
// the usual event sequences of a loading batch.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace LogWords {
// Event word: bit 15 state flag, bits 14-11 type, bits 10-0 number (pass > 255 to set bits 10-8).
std::uint16_t Event(int type, int number, bool state = false);
// Date word: bits 4-0 day, bits 8-5 month, bits 15-9 year - 2000. Out-of-range parts are masked,
// not checked, so tests can write the words a faulty logger would.
std::uint16_t Date(int year, int month, int day);
// Time word: byte 0 seconds, byte 1 minutes, byte 2 hours (not checked either).
std::uint32_t Time(int hours, int minutes, int seconds);
}

// One record as the logger writes it.
struct LogRecord {
    std::uint16_t DataType = 0;
    std::uint16_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    QByteArray StrData;   // up to 16 bytes, NUL-padded; longer is cut
    std::uint32_t Time = 0;
    std::uint16_t Date = 0;
};

// A loading batch with its usual records (events 6, 5, 0, 1, 2, 8, all of type 2).
struct LogBatch {
    std::uint16_t Date = LogWords::Date(2024, 5, 14);
    std::uint32_t StartTime = LogWords::Time(8, 0, 0);   // events 6, 5, 0
    std::uint32_t EndTime = LogWords::Time(8, 12, 30);   // events 1, 2, 8
    std::uint16_t TargetWeight = 2500;                   // event 0, hundredths of a tonne
    std::uint16_t TotalWeight = 2480;                    // event 2
    std::uint16_t Buckets = 4;                           // event 2
    QByteArray Product = "GRAVEL 20MM";                  // event 6
    QByteArray Truck = "TRK-07";                         // event 5
};

class LogFileWriter {
public:
    // Appends one record.
    LogFileWriter &Record(const LogRecord &record);
    // Appends a type-2 record of the given event number.
    LogFileWriter &Event(int number, std::uint16_t data1 = 0, std::uint16_t data2 = 0,
                         const QByteArray &text = {}, std::uint32_t time = 0, std::uint16_t date = 0);
    // Appends a complete batch: events 6, 5, 0, 1, 2 and 8 in that order.
    LogFileWriter &Batch(const LogBatch &batch = {});
    // Appends raw bytes (a trailing fragment, say).
    LogFileWriter &Raw(const QByteArray &bytes);

    const QByteArray &Bytes() const { return m_bytes; }
    int RecordCount() const { return int(m_bytes.size() / 30); }
    // Writes the bytes to path; false on failure.
    bool WriteTo(const QString &path) const;

    // One record's 30 bytes.
    static QByteArray Encode(const LogRecord &record);

private:
    QByteArray m_bytes;
};
