#pragma once
// The bare way of decoding a log file, the benchmarks' baseline: a C loop over the 30-byte records
// with the reader's batch rules and range fixes, giving each complete batch's dates as storage
// texts ("yyyy-MM-dd HH:mm:ss") and its two texts in UTF-8 (from code page 1252), as SQLite takes
// them. No Qt, no allocation per row.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace BenchPlainDecode {

struct Row {
    char start[20];
    char end[20];
    double startWeight;
    double totalWeight;
    int buckets;
    char product[48];   // at most 15 characters of up to 3 bytes, and the NUL
    char truck[32];     // at most 9
};

inline unsigned Le16(const unsigned char *p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
inline std::uint32_t Le32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void DateText(char *out, std::uint32_t time, unsigned date)
{
    static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int day = int(date & 0x1F), month = int(date >> 5 & 0x0F), year = int(date >> 9 & 0x7F);
    if (day == 0)
        day = 1;
    if (month == 0 || month > 12)
        month = 1;
    if (year >= 100)
        year = 11;
    year += 2000;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    const int last = days[month] + (month == 2 && leap ? 1 : 0);
    if (day > last)
        day = last;
    int h = int(time >> 16 & 0xFF), m = int(time >> 8 & 0xFF), s = int(time & 0xFF);
    if (h > 23)
        h = 0;
    if (m > 59)
        m = 0;
    if (s > 59)
        s = 0;
    const int fields[6] = {year, month, day, h, m, s};
    static const char after[6] = {'-', '-', ' ', ':', ':', '\0'};
    for (int i = 0; i < 6; ++i) {
        int v = fields[i];
        for (int k = i == 0 ? 3 : 1; k >= 0; --k, v /= 10)
            out[k] = char('0' + v % 10);
        out += i == 0 ? 4 : 2;
        *out++ = after[i];
    }
}

// The record's text (up to its NUL, at most 16 bytes) cut to keep characters, in UTF-8.
inline void Text(char *out, std::size_t keep, const unsigned char *str)
{
    static const unsigned short high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (std::size_t i = 0; i < keep && str[i]; ++i) {
        unsigned c = str[i];
        if (c >= 0x80 && c < 0xA0)
            c = high[c - 0x80];
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | c >> 6);
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xE0 | c >> 12);
            *out++ = char(0x80 | (c >> 6 & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    *out = '\0';
}

// Hundredths as the columns' single-precision value (volatile: GCC folds the narrowing away).
inline double Single(int hundredths)
{
    volatile float single = static_cast<float>(hundredths / 100.0);
    return single;
}

// Decodes every whole record of data into rows (cleared first); returns the end records read.
inline int Decode(const char *data, std::size_t size, std::vector<Row> &rows)
{
    rows.clear();
    int ends = 0;
    bool full[9] = {};
    int weightAtStart = 0, totalWeight = 0, buckets = 0;
    std::uint32_t startTime = 0, endTime = 0;
    unsigned startDate = 0, endDate = 0;
    Row texts;   // the current batch's texts
    std::strcpy(texts.product, "-- ** --");
    std::strcpy(texts.truck, "-- ** --");
    for (std::size_t pos = 0; pos + 30 <= size; pos += 30) {
        const auto *r = reinterpret_cast<const unsigned char *>(data + pos);
        const unsigned word = Le16(r);
        if ((word >> 11 & 0x0F) != 2)
            continue;
        const std::uint32_t time = Le32(r + 24);
        const unsigned date = Le16(r + 28);
        switch (word & 0xFF) {
        case 0: weightAtStart = std::int16_t(Le16(r + 2)); full[0] = true; break;
        case 1: full[1] = true; break;
        case 2:
            totalWeight = std::int16_t(Le16(r + 2));
            buckets = std::int16_t(Le16(r + 4));
            full[2] = true;
            break;
        case 5: Text(texts.truck, 9, r + 8); full[5] = true; break;
        case 6:
            startDate = date;
            startTime = time;
            Text(texts.product, 15, r + 8);
            full[6] = true;
            break;
        case 8: {
            ++ends;
            if (full[0] && full[1]) {
                endDate = date;
                endTime = time;
            } else {
                endDate = startDate;
                endTime = startTime;
            }
            if (full[0] && full[2] && full[5] && full[6]) {
                Row row;
                DateText(row.start, startTime, startDate);
                DateText(row.end, endTime, endDate);
                row.startWeight = Single(weightAtStart);
                row.totalWeight = Single(totalWeight);
                row.buckets = buckets;
                std::memcpy(row.product, texts.product, sizeof row.product);
                std::memcpy(row.truck, texts.truck, sizeof row.truck);
                rows.push_back(row);
            }
            std::memset(full, 0, sizeof full);
            std::strcpy(texts.product, "-- ** --");
            std::strcpy(texts.truck, "-- ** --");
            weightAtStart = -1;
            startDate = endDate = date;
            startTime = endTime = time;
            break;
        }
        default: break;
        }
    }
    return ends;
}

}  // namespace BenchPlainDecode
