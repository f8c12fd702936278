/*
 * Unpacks a logger event word into its state flag, event number and type.
 */
#include "store/BtchRec.h"

void DecodeLogEventWord(std::uint16_t word, bool &state, LogEventRec_t &rec)
{
    state = (word & 0x8000u) != 0;
    rec.EventNo = static_cast<std::uint8_t>(word & 0x7FFu);
    rec.EventType = static_cast<std::uint8_t>((word & 0x7800u) >> 11);
}
