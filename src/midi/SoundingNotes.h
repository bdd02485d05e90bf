#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

// Which notes a device is sounding, followed message by message, so that a reset can turn
// off exactly those. No allocation while following.
class CSoundingNotes {
public:
    // Follows one packed short message.
    void Follow(std::uint32_t message);
    // Follows a message handed over to go out later. What was handed over after it may be
    // dropped before it is due, a note's end among it, so a note this turns on is ended by the
    // next reset even when its end was handed over too.
    void FollowScheduled(std::uint32_t message);
    bool IsSounding(int channel0, int note) const { return m_on[Index(channel0, note)]; }
    bool Any() const { return m_on.any(); }

    // The messages that silence the device, in order: a note-off for every sounding note and
    // every note a scheduled message turned on since the last reset, then, on every channel,
    // sustain off and All Notes Off. Clears the table.
    std::vector<std::uint32_t> TakeResetMessages();

private:
    static std::size_t Index(int channel0, int note)
    {
        return static_cast<std::size_t>(channel0) * 128 + static_cast<std::size_t>(note);
    }
    std::bitset<16 * 128> m_on;
    std::bitset<16 * 128> m_scheduledOn;
};
