#pragma once

#include <array>
#include <cstdint>

// The voice in force when a take begins, as the take's initial events carry it. Channel and
// program are 1-based, the rest wire values.
struct TakeVoice {
    int channel = 1;
    int program = 1;
    int bankMsb = 0;
    int bankLsb = 0;
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    int chorus = 0;
    int pitchBend = 8192;
};

// The take's eight initial events, packed, in order: program change, bank select MSB and LSB,
// volume, pan, reverb, chorus, pitch bend. Status bytes are computed in 8-bit arithmetic.
std::array<std::uint32_t, 8> InitialEvents(const TakeVoice& voice);
