#pragma once

#include "play/KeyStateTable.h"

#include <cstdint>

// The keys of the piano picture that the MIDI input holds down. A note that came through (on
// the panel's voice, shifted) lights the key that would play it now, with the panel's shift and
// octave; its note-off puts out the key it lit, whatever changed meanwhile. Notes outside the
// picture light nothing.
class CInputKeys {
public:
    CInputKeys();

    // One message as it went out; true when the picture changed.
    bool Follow(std::uint32_t message, int keyShift, int octave, KeyStateTable& keys);
    // Puts out every key the input lit; true when one was lit.
    bool Clear(KeyStateTable& keys);

    // The picture's slot of a base note (48 to 73, before shift and octave); -1 outside.
    static int SlotOf(int baseNote);

private:
    std::int8_t m_lit[16][128]; // the slot each sounding note lit; -1 none
};
