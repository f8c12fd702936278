#pragma once
// The batch accumulator shared by the log reader and the data module, the logger's event word,
// and the length-prefixed texts the accumulator keeps. Packed: byte layouts are fixed.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A length byte followed by at most N 8-bit characters; an assignment cuts a longer text.
template <std::size_t N>
struct ShortString {
    std::uint8_t Len = 0;
    char Chars[N] = {};

    void Assign(const char *bytes, std::size_t size);   // 8-bit characters, cut to N
    void Assign(const QByteArray &bytes) { Assign(bytes.constData(), std::size_t(bytes.size())); }
    QByteArray Bytes() const { return QByteArray(Chars, Len); }
} __attribute__((packed));

// The text that marks both batch texts as empty between batches.
inline constexpr char EmptyBatchText[] = "-- ** --";

#pragma pack(push, 1)
struct BtchRec_t {
    bool all_cmnd = false;            // tag byte, unused
    std::int16_t TotalWeight = 0;     // hundredths of a tonne (event 2)
    std::int16_t WeightAtStart = 0;   // hundredths of a tonne (event 0); -1 after each store step
    std::int16_t NoOfBuckets = 0;     // event 2
    std::uint16_t StrtDate = 0;       // date word of the batch start
    std::uint16_t EndDate = 0;        // date word of the batch end
    std::uint32_t StrtTime = 0;       // time word of the batch start
    std::uint32_t EndTime = 0;        // time word of the batch end
    bool FullLog = false;             // event 6 read since the last reset
    ShortString<15> Customer;         // product text -> EventTable.Product
    ShortString<9> Truck;             // truck text -> EventTable.TruckID
};

// The decoded event word: number (bits 7-0) and type (bits 14-11).
struct LogEventRec_t {
    std::uint8_t all_cmnd = 0;
    std::uint8_t EventNo = 0;
    std::uint8_t EventType = 0;
};

// Holds a raw event word for GetLogEvent (the debug page writes it).
struct LogEventIn_t {
    std::uint8_t all_cmnd = 0;
    std::uint16_t EventWord = 0;
};
#pragma pack(pop)

static_assert(sizeof(ShortString<15>) == 16 && sizeof(ShortString<9>) == 10);
static_assert(sizeof(BtchRec_t) == 46);
static_assert(offsetof(BtchRec_t, TotalWeight) == 1 && offsetof(BtchRec_t, WeightAtStart) == 3 &&
              offsetof(BtchRec_t, NoOfBuckets) == 5 && offsetof(BtchRec_t, StrtDate) == 7 &&
              offsetof(BtchRec_t, EndDate) == 9 && offsetof(BtchRec_t, StrtTime) == 11 &&
              offsetof(BtchRec_t, EndTime) == 15 && offsetof(BtchRec_t, FullLog) == 19 &&
              offsetof(BtchRec_t, Customer) == 20 && offsetof(BtchRec_t, Truck) == 36);

// Splits an event word: bit 15 is the state flag, bits 14-11 the type, bits 7-0 the number
// (bits 10-8 are dropped by the 8-bit field).
void DecodeLogEventWord(std::uint16_t word, bool &state, LogEventRec_t &rec);

template <std::size_t N>
void ShortString<N>::Assign(const char *bytes, std::size_t size)
{
    Len = static_cast<std::uint8_t>(qMin(size, N));
    std::memcpy(Chars, bytes, Len);
    std::memset(Chars + Len, 0, N - Len);
}
