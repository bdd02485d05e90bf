#pragma once

#include <cstdint>

// The live voice. Channels and programs are 1-based; the rest are wire values.
struct VoiceSettings {
    std::int8_t channel = 1;       // 1 to 16
    std::uint8_t program = 1;      // 1 to 128
    std::int8_t bankMsb = 0;       // 0 to 127
    std::int8_t bankLsb = 0;       // 0 to 127
    std::int8_t velocity = 100;    // velocity of the last note message sent (0 after a release)
    std::int8_t volume = 100;      // 0 to 127
    std::int8_t reverb = 40;       // reverb send, 0 to 127
    std::int8_t chorus = 0;        // chorus send, 0 to 127
    std::int8_t pan = 64;          // 1 to 127, 64 is the centre
    std::int16_t pitchBend = 8192; // 0 to 16383, 8192 is the centre
    std::int8_t keyShift = 0;      // -12 to +12 semitones
};
