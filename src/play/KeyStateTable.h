#pragma once

#include <cstdint>

// The pressed-key flags, 1 while a key is held. Slots 0-14 are the 15 white keys of the
// keyboard picture from left to right; slots 15-29 the black-key positions to the right of
// each white key. Slots 17, 21, 24 and 28 have no black key and are never set.
struct KeyStateTable {
    static constexpr int kSlots = 30;
    static constexpr int kFirstBlack = 15;
    std::uint8_t keys[kSlots] = {};

    void Clear()
    {
        for (std::uint8_t& key : keys) key = 0;
    }
};
