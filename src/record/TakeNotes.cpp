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

void CTakeNotes::Clear()
{
    m_countIn.fill(0);
    m_inTake.reset();
}

void CTakeNotes::CountIn(std::uint32_t message)
{
    if (IsNotePress(message))
        m_countIn[Index(message)] = static_cast<std::uint8_t>((message >> 16) & 0x7F);
    else if (IsNoteRelease(message))
        m_countIn[Index(message)] = 0;
}

std::vector<std::uint32_t> CTakeNotes::BeginTake()
{
    std::vector<std::uint32_t> pickup;
    m_inTake.reset();
    for (std::size_t index = 0; index < m_countIn.size(); ++index) {
        if (m_countIn[index] == 0) continue;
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
        if (!m_inTake.test(Index(message))) return false;
        m_inTake.reset(Index(message));
    }
    return true;
}
