/*
 * Tracks which picture keys incoming notes light, by remembering for each channel and note the
 * slot it lit. Follow() takes shift and octave off a note-on to find that slot and uses the
 * remembered one at the note-off, so both settings may change in between. Clear() empties this
 * memory and puts out the flags it names.
 */
#include "play/InputKeys.h"

#include "midi/ShortMessage.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kLowestBase = 48;  // the picture's leftmost key
constexpr int kHighestBase = 73; // its rightmost black key

} // namespace

CInputKeys::CInputKeys()
{
    // -1 stands for none because slot 0 is a real key.
    for (auto& channel : m_lit)
        std::fill(std::begin(channel), std::end(channel), static_cast<std::int8_t>(-1));
}

int CInputKeys::SlotOf(int baseNote)
{
    if (baseNote < kLowestBase || baseNote > kHighestBase) return -1;
    // The white key of each semitone, or for a black key the white key on its left.
    static constexpr int kWhite[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static constexpr bool kBlack[12] = {false, true, false, true, false, false,
                                        true,  false, true, false, true, false};
    const int octave = (baseNote - kLowestBase) / 12;
    const int semitone = (baseNote - kLowestBase) % 12;
    // Note 61 is 13 semitones up: octave 1, semitone 1, white key 7 and, being black, slot 15 + 7
    // = 22.
    const int white = 7 * octave + kWhite[semitone];
    return kBlack[semitone] ? KeyStateTable::kFirstBlack + white : white;
}

bool CInputKeys::Follow(std::uint32_t message, int keyShift, int octave, KeyStateTable& keys)
{
    const std::uint8_t status = ShortMessageStatus(message);
    const int kind = status & 0xF0, channel = status & 0x0F;
    const std::uint8_t note = ShortMessageData1(message) & 0x7F;
    const bool on = kind == 0x90 && ShortMessageData2(message) > 0;
    // In MIDI a note-on with velocity 0 is a release.
    const bool off = kind == 0x80 || (kind == 0x90 && !on);
    if (!on && !off) return false;
    std::int8_t& lit = m_lit[channel][note];
    if (off) {
        if (lit < 0) return false;
        keys.keys[lit] = 0;
        lit = -1;
        return true;
    }
    // Note 74 with shift 2 and octave index 1 gives 74 - 2 - 12 = 60, which is slot 7.
    const int slot = SlotOf(note - keyShift - (2 - octave) * 12);
    if (slot < 0) return false;
    lit = static_cast<std::int8_t>(slot);
    keys.keys[slot] = 1;
    return true;
}

bool CInputKeys::Clear(KeyStateTable& keys)
{
    bool changed = false;
    for (auto& channel : m_lit)
        for (std::int8_t& lit : channel) {
            if (lit < 0) continue;
            keys.keys[lit] = 0;
            lit = -1;
            changed = true;
        }
    return changed;
}
