/*
 * Packs logger fields into event, date and time words and encodes records in the 30-byte
 * little-endian layout, collecting them in m_bytes. Each append returns the writer so calls chain,
 * and nothing reaches disk until WriteTo.
 */
#include "support/LogFileWriter.h"
#include <QFile>

namespace LogWords {
std::uint16_t Event(int type, int number, bool state)
{
    // Event(2, 300) gives 0x1000 | 300 = 0x112C; out-of-range bits of type or number are masked
    // off, not rejected.
    return static_cast<std::uint16_t>((state ? 0x8000 : 0) | ((type & 0x0F) << 11) | (number & 0x7FF));
}
std::uint16_t Date(int year, int month, int day)
{
    // Date(2001, 2, 3) gives (1 << 9) | (2 << 5) | 3 = 579.
    return static_cast<std::uint16_t>((((year - 2000) & 0x7F) << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}
std::uint32_t Time(int hours, int minutes, int seconds)
{
    return (std::uint32_t(hours & 0xFF) << 16) | (std::uint32_t(minutes & 0xFF) << 8) |
           std::uint32_t(seconds & 0xFF);
}
}

namespace {
void Put16(QByteArray &out, std::uint16_t v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}
}

QByteArray LogFileWriter::Encode(const LogRecord &r)
{
    QByteArray out;
    out.reserve(30);
    Put16(out, r.DataType);
    Put16(out, r.Data1);
    Put16(out, r.Data2);
    Put16(out, r.Data3);
    // Longer text is cut and shorter text padded with NULs, keeping every record exactly 30 bytes.
    QByteArray text = r.StrData.left(16);
    text.append(QByteArray(16 - text.size(), '\0'));
    out.append(text);
    // The time goes low word first, so for a Time word bytes 24 to 27 hold seconds, minutes, hours
    // and zero; the date fills bytes 28 and 29.
    Put16(out, std::uint16_t(r.Time & 0xFFFF));
    Put16(out, std::uint16_t(r.Time >> 16));
    Put16(out, r.Date);
    return out;
}

LogFileWriter &LogFileWriter::Record(const LogRecord &record)
{
    m_bytes.append(Encode(record));
    return *this;
}

LogFileWriter &LogFileWriter::Event(int number, std::uint16_t data1, std::uint16_t data2,
                                    const QByteArray &text, std::uint32_t time, std::uint16_t date)
{
    return Record({LogWords::Event(2, number), data1, data2, 0, text, time, date});
}

LogFileWriter &LogFileWriter::Batch(const LogBatch &b)
{
    Event(6, 0, 0, b.Product, b.StartTime, b.Date);
    Event(5, 0, 0, b.Truck, b.StartTime, b.Date);
    Event(0, b.TargetWeight, 0, {}, b.StartTime, b.Date);
    Event(1, 0, 0, {}, b.EndTime, b.Date);
    Event(2, b.TotalWeight, b.Buckets, {}, b.EndTime, b.Date);
    return Event(8, 0, 0, {}, b.EndTime, b.Date);
}

LogFileWriter &LogFileWriter::Raw(const QByteArray &bytes)
{
    m_bytes.append(bytes);
    return *this;
}

bool LogFileWriter::WriteTo(const QString &path) const
{
    QFile file(path);
    // Truncate replaces any existing file; success needs the open, the full write and the flush.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(m_bytes) == m_bytes.size() &&
           file.flush();
}
