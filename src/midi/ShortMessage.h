#pragma once

#include <cstdint>

// A MIDI channel message packed into 32 bits: status in bits 0-7, data 1 in bits 8-15,
// data 2 in bits 16-23. Nothing is masked: the parts must already be in range.
constexpr std::uint32_t PackShortMessage(int status, int data1, int data2)
{
    return static_cast<std::uint32_t>(status + 256 * data1 + 65536 * data2);
}

constexpr std::uint8_t ShortMessageStatus(std::uint32_t message)
{
    return static_cast<std::uint8_t>(message & 0xFF);
}
constexpr std::uint8_t ShortMessageData1(std::uint32_t message)
{
    return static_cast<std::uint8_t>((message >> 8) & 0xFF);
}
constexpr std::uint8_t ShortMessageData2(std::uint32_t message)
{
    return static_cast<std::uint8_t>((message >> 16) & 0xFF);
}

// The number of bytes the message occupies on the wire, taken from its status byte
// (0 for a byte that is not a status byte).
constexpr int ShortMessageLength(std::uint8_t status)
{
    if (status < 0x80) return 0;
    if (status < 0xF0) {
        const int kind = status & 0xF0;
        return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    }
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    case 0xF0:
    case 0xF7:
        return 0; // system exclusive is not a short message
    default:
        return 1;
    }
}
