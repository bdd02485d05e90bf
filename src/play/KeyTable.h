#pragma once

// The computer keyboard as two piano rows, by Windows virtual-key code on the Japanese
// 106/109 layout: the bottom letter row with the home row above it plays base notes 48 to 66,
// the top letter row with the digit row above it 53 to 73.
struct PlayingKey {
    int baseNote; // MIDI note before the key shift and octave shift
    int slot;     // KeyStateTable slot
};

// The playing key of a virtual-key code, or nullptr when the code plays nothing.
const PlayingKey* FindPlayingKey(int keyCode);

// A key in the gaps of the black-key rows: swallowed, plays nothing.
bool IsGapKey(int keyCode);

// Virtual-key codes the key handling names.
enum VirtualKey : int {
    kVkReturn = 13,
    kVkEscape = 27,
    kVkAdd = 107,      // numeric keypad +
    kVkSubtract = 109, // numeric keypad -
    kVkF5 = 116,
    kVkF6 = 117,
    kVkF7 = 118,
    kVkF8 = 119,
};
