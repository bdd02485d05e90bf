#include "history/PlayHistory.h"

#include "record/RecordSettings.h"
#include "record/TakeNotes.h"

#include <array>

CPlayHistory::CPlayHistory() : m_entries(kCapacity) {}

void CPlayHistory::Add(std::uint32_t message, std::int64_t counter, const TakeVoice& voice)
{
    if (m_count == kCapacity) {
        m_first = (m_first + 1) % kCapacity;
        --m_count;
    }
    // In the order of the instants: a message seen late (the input's) goes back before those
    // that happened after it, a few places at most.
    std::uint32_t at = m_count;
    while (at > 0 && At(at - 1).counter > counter) {
        m_entries[(m_first + at) % kCapacity] = At(at - 1);
        --at;
    }
    m_entries[(m_first + at) % kCapacity] = Entry{counter, message, voice};
    ++m_count;
}

void CPlayHistory::Clear()
{
    m_first = 0;
    m_count = 0;
}

bool CPlayHistory::HasNote() const
{
    for (std::uint32_t index = 0; index < m_count; ++index)
        if (IsNotePress(At(index).message)) return true;
    return false;
}

bool CPlayHistory::KeepInto(CRecordBuffer& buffer, const RecordSettings& settings)
{
    std::uint32_t first = 0;
    while (first < m_count && !IsNotePress(At(first).message))
        ++first;
    if (first == m_count) return false;

    const Entry& start = At(first);
    buffer.Begin(settings, start.counter);
    for (std::uint32_t message : InitialEvents(start.voice))
        buffer.Append(0, message);
    // The sustain pedal held down at the first note is down from its start.
    std::array<std::uint32_t, 16> pedal{};
    for (std::uint32_t index = 0; index < first; ++index)
        if (IsSustain(At(index).message)) pedal[At(index).message & 0x0F] = At(index).message;
    for (std::uint32_t message : pedal)
        if (IsSustainDown(message)) buffer.Append(0, message);
    CTakeNotes notes;
    for (std::uint32_t index = first; index < m_count; ++index) {
        const Entry& entry = At(index);
        if (notes.Admit(entry.message)) buffer.RecordAt(entry.message, entry.counter);
    }
    buffer.End();
    Clear();
    return true;
}
