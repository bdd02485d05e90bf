#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

// Which notes a take holds, so that the take begins with what was really held at its downbeat
// and never with the release of a note that is not in it.
//
// During the count-in it follows the notes played (a press and its release cancel out) and the
// sustain pedal; at the downbeat the notes still held become the take's pickup, note-ons at tick
// 0 with the velocity they sounded with, after the pedal when it is down then. From then on it
// follows the take's notes: a release whose note-on is not in the take (a key pressed before the
// count-in, say) is left out.
class CTakeNotes {
public:
    // Forgets everything: a count-in begins.
    void Clear();
    // A message played during the count-in.
    void CountIn(std::uint32_t message);
    // The downbeat: the sustain pedal of each channel where it is down (its last value, 64 or
    // more), then the note-ons of the notes still held, packed, in channel and note order. They
    // count as notes of the take from now on.
    std::vector<std::uint32_t> BeginTake();
    // Whether a message played in the take goes into it: every message but a release of a note
    // whose note-on the take does not hold.
    bool Admit(std::uint32_t message);

private:
    static std::size_t Index(std::uint32_t message)
    {
        return static_cast<std::size_t>(message & 0x0F) * 128 + ((message >> 8) & 0x7F);
    }
    // The velocity of each note held during the count-in; 0 when it is not held.
    std::array<std::uint8_t, 16 * 128> m_countIn{};
    // The last sustain value of each channel in the count-in.
    std::array<std::uint8_t, 16> m_countInPedal{};
    std::bitset<16 * 128> m_inTake;
};

// Whether a packed message is a note's press (a note-on with a velocity) or its release (a
// note-off, or a note-on with velocity 0).
bool IsNotePress(std::uint32_t message);
bool IsNoteRelease(std::uint32_t message);
// Whether it is the sustain pedal (control change 64), and whether that holds the pedal down.
bool IsSustain(std::uint32_t message);
bool IsSustainDown(std::uint32_t message);
