/*
 * Classifies packed messages by status and data bytes, and tracks per channel and note what the
 * take holds. The order is Clear, CountIn for each message before the downbeat, BeginTake once,
 * then Admit. BeginTake moves the held notes from the velocity table into the bitset that Admit
 * consults.
 */
#include "record/TakeNotes.h"

#include "midi/ShortMessage.h"

bool IsNotePress(std::uint32_t message)
{
    return (message & 0xF0) == 0x90 && ((message >> 16) & 0x7F) != 0;
}

bool IsNoteRelease(std::uint32_t message)
{
    const std::uint32_t kind = message & 0xF0;
    return kind == 0x80 || (kind == 0x90 && ((message >> 16) & 0x7F) == 0);
}

bool IsSustain(std::uint32_t message)
{
    return (message & 0xF0) == 0xB0 && ((message >> 8) & 0x7F) == 64;
}

bool IsSustainDown(std::uint32_t message)
{
    return IsSustain(message) && ((message >> 16) & 0x7F) >= 64;
}

void CTakeNotes::Clear()
{
    m_countIn.fill(0);
    m_countInPedal.fill(0);
    m_inTake.reset();
}

void CTakeNotes::CountIn(std::uint32_t message)
{
    // A repeated press just overwrites the velocity, so one release clears the note however often
    // it was pressed.
    if (IsNotePress(message))
        m_countIn[Index(message)] = static_cast<std::uint8_t>((message >> 16) & 0x7F);
    else if (IsNoteRelease(message))
        m_countIn[Index(message)] = 0;
    else if (IsSustain(message))
        m_countInPedal[message & 0x0F] = static_cast<std::uint8_t>((message >> 16) & 0x7F);
}

std::vector<std::uint32_t> CTakeNotes::BeginTake()
{
    std::vector<std::uint32_t> pickup;
    m_inTake.reset();
    for (int channel0 = 0; channel0 < 16; ++channel0)
        if (m_countInPedal[channel0] >= 64)
            pickup.push_back(PackShortMessage(0xB0 + channel0, 64, m_countInPedal[channel0]));
    m_countInPedal.fill(0);
    for (std::size_t index = 0; index < m_countIn.size(); ++index) {
        if (m_countIn[index] == 0) continue;
        // Reverses Index: 1340 gives channel 10 and note 60.
        const int channel0 = static_cast<int>(index / 128);
        const int note = static_cast<int>(index % 128);
        pickup.push_back(PackShortMessage(0x90 + channel0, note, m_countIn[index]));
        m_inTake.set(index);
    }
    m_countIn.fill(0);
    return pickup;
}

bool CTakeNotes::Admit(std::uint32_t message)
{
    if (IsNotePress(message)) {
        m_inTake.set(Index(message));
        return true;
    }
    if (IsNoteRelease(message)) {
        // Once a release has cleared the bit, a second release of that note is refused until
        // another press sets it.
        if (!m_inTake.test(Index(message))) return false;
        m_inTake.reset(Index(message));
    }
    return true;
}
