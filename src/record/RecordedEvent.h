#pragma once

#include <cstdint>

// One entry of the record buffer: the ticks since the previous event of the take, then the
// MIDI short message. A key release is held as a note-on with velocity 0.
struct RecordedEvent {
    std::uint32_t delta = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};
