#pragma once

#include "platform/Clock.h"
#include "record/RecordSettings.h"
#include "record/RecordedEvent.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>

// The one take the program keeps: up to 65,535 timed short messages, held by value so that
// nothing is allocated while recording, and a copy of the RecordSettings as they stood when
// the take began.
//
// Times come from the tick clock: every recorded event gets the tick of its instant counted
// from the take's tick zero (the downbeat of bar 1), rounded to the nearest tick, and is
// stored as the difference to the tick of the event before it. The sum of the deltas is
// therefore always within half a tick of when the event really happened, however long the
// take.
class CRecordBuffer {
public:
    static constexpr std::uint32_t kCapacity = 65'535;

    // The clock times recorded events; it must outlive the buffer.
    explicit CRecordBuffer(const CClock& clock = SystemClock());
    CRecordBuffer(const CRecordBuffer&) = delete;
    CRecordBuffer& operator=(const CRecordBuffer&) = delete;

    // No events and no take (recorded flag 0). The entries are left as they are.
    void Reset();

    // Starts a take: clears every entry, copies the settings, sets the recorded flag and
    // opens the take for Record. tickZeroCounter is the clock's counter reading at the
    // take's tick zero; it may lie a little in the future or the past of the call.
    void Begin(const RecordSettings& settings, std::int64_t tickZeroCounter);

    // Closes the take: Record stores nothing more until the next Begin. The events stay.
    void End();

    // Stores the message (status in bits 0-7, data 1 in 8-15, data 2 in 16-23, bits 24-31
    // ignored) with the given delta at the end of the take. The take's initial events use
    // this with delta 0. What is recorded afterwards goes after it. A full buffer drops the
    // event.
    void Append(std::uint32_t delta, std::uint32_t message);

    // The recording step: stores the message at the tick of the clock's current reading, with
    // the delta to the previous event. Does nothing unless a take is open; a full buffer
    // drops the event.
    void Record(std::uint32_t message);
    // The same for a message that happened at the given counter reading of the clock. A
    // message that happened before the last one stored (another source's, seen late) goes in
    // at its own tick, after the events already at that tick (one before tick zero at tick 0),
    // but after any appended with an explicit delta.
    void RecordAt(std::uint32_t message, std::int64_t counter);
    // Takes out the last event at tick 0 with this status and data 1 (a note that sounded
    // from the downbeat, found to have ended before it); false when there is none.
    bool RemoveAtTickZero(std::uint8_t status, std::uint8_t data1);

    // Ticks from the take's tick zero to the clock's current reading, at the tempo and
    // resolution of the take (halved with double speed), rounded to the nearest tick;
    // 0 before tick zero.
    std::uint32_t ElapsedTicks() const;
    std::int64_t TickZero() const { return m_tickZero; }

    // Writes the take as a Standard MIDI File; see SaveSmf in record/SmfWriter.h. A take
    // written so counts as saved.
    bool SaveSmf(const std::filesystem::path& path);

    std::uint32_t Count() const { return m_count; }
    std::span<const RecordedEvent> Events() const { return {m_events.data(), m_count}; }
    // True once a take has begun; it then stays true for the rest of the run.
    bool Recorded() const { return m_recorded; }
    bool Open() const { return m_open; }
    // True from the beginning of a take until it has been saved: closing would lose it.
    bool Unsaved() const { return m_unsaved; }
    const RecordSettings& Snapshot() const { return m_snapshot; }

private:
    std::uint64_t TicksAt(std::int64_t counter) const;
    // Stores at the end, with that delta.
    void Store(std::uint32_t delta, std::uint32_t message);

    const CClock& m_clock;
    std::array<RecordedEvent, kCapacity> m_events;
    std::uint32_t m_count = 0;
    bool m_recorded = false;
    bool m_open = false;
    bool m_unsaved = false;
    RecordSettings m_snapshot;
    std::int64_t m_tickZero = 0;
    // The tick of the last stored event, counted from tick zero.
    std::uint64_t m_lastTick = 0;
    // The first event that a message recorded late may go before: the events before it were
    // appended with their delta.
    std::uint32_t m_placedFrom = 0;
};
