#pragma once

#include <cstdint>

// The recording and metronome settings with the running beat and bar counters.
struct RecordSettings {
    std::int8_t metroChannel = 10;   // fixed, 1 to 16
    std::int8_t metroProgram = 1;    // fixed, 1 to 128
    std::int8_t clickVelocity = 60;  // 0 to 127
    std::int8_t metroVolume = 100;   // set to 100 at each record command
    std::int8_t clickNote = 31;      // 1 to 127
    std::int32_t metroOff = 0;       // 0/1
    std::int32_t accentOn = 1;       // 0/1
    std::int8_t accentVelocity = 100; // 0 to 127
    std::int8_t accentNote = 31;     // 1 to 127
    std::int32_t tempo = 120;        // beats per minute, 1 to 480
    std::int8_t beatsPerBar = 4;     // 1 to 16
    std::int32_t resolution = 120;   // ticks per quarter note, fixed
    std::int8_t beat = 0;            // current beat
    std::int32_t bar = 0;            // current bar
    std::int32_t doubleSpeed = 0;    // 0/1
};
