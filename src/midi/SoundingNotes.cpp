/*
 * Keeps two tables of one bit per channel and note: what sounds after the messages followed so
 * far, and what scheduled messages turned on since the last reset. TakeResetMessages joins both
 * into note-offs and empties them, so a caller that discards its result loses track of those
 * notes.
 */
#include "midi/SoundingNotes.h"

#include "midi/ShortMessage.h"

void CSoundingNotes::Follow(std::uint32_t message)
{
    const std::uint8_t status = ShortMessageStatus(message);
    const int kind = status & 0xF0;
    const int channel0 = status & 0x0F;
    const int note = ShortMessageData1(message) & 0x7F;
    // A note-on with velocity 0 fails this test and clears the bit below, as a note-off does.
    if (kind == 0x90 && ShortMessageData2(message) != 0)
        m_on.set(Index(channel0, note));
    else if (kind == 0x80 || kind == 0x90)
        m_on.reset(Index(channel0, note));
    else if (kind == 0xB0 &&
             (ShortMessageData1(message) == 123 || ShortMessageData1(message) == 120))
        for (int n = 0; n < 128; ++n)
            m_on.reset(Index(channel0, n));
}

void CSoundingNotes::FollowScheduled(std::uint32_t message)
{
    Follow(message);
    if ((ShortMessageStatus(message) & 0xF0) == 0x90 && ShortMessageData2(message) != 0)
        m_scheduledOn.set(Index(ShortMessageStatus(message) & 0x0F,
                                ShortMessageData1(message) & 0x7F));
}

std::vector<std::uint32_t> CSoundingNotes::TakeResetMessages()
{
    std::vector<std::uint32_t> messages;
    // If note 60's on and off were both scheduled, m_on is clear but m_scheduledOn still yields
    // its note-off.
    const std::bitset<16 * 128> ending = m_on | m_scheduledOn;
    messages.reserve(ending.count() + 32);
    for (int channel0 = 0; channel0 < 16; ++channel0)
        for (int note = 0; note < 128; ++note)
            if (ending[Index(channel0, note)])
                messages.push_back(PackShortMessage(0x80 + channel0, note, 0));
    for (int channel0 = 0; channel0 < 16; ++channel0) {
        messages.push_back(PackShortMessage(0xB0 + channel0, 64, 0));
        messages.push_back(PackShortMessage(0xB0 + channel0, 123, 0));
    }
    m_on.reset();
    m_scheduledOn.reset();
    return messages;
}
