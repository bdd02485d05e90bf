#pragma once

#include "record/RecordedEvent.h"

#include <cstdint>
#include <span>

// Which event of the take playback sends next, and when each falls due: event i is due at the
// play command's instant plus its tick from the take's start, at the live tempo and
// resolution, so lateness never carries over to the events after it.
class CPlaybackSchedule {
public:
    // Starts at the take's first event; the events must stay valid while playback runs.
    void Start(std::span<const RecordedEvent> events, std::int64_t startCounter)
    {
        m_events = events;
        m_index = 0;
        m_tick = 0;
        m_start = startCounter;
    }
    // Leaves the events not yet sent unsent.
    void Finish() { m_index = m_events.size(); }

    bool HasNext() const { return m_index < m_events.size(); }
    // The tick of the next event, counted from the take's start.
    std::uint64_t NextTick() const { return m_tick + m_events[m_index].delta; }
    // The next event as a packed short message; the one after it becomes the next.
    std::uint32_t TakeNext();
    // The tick of the last event taken.
    std::uint64_t LastTick() const { return m_tick; }

    // When a tick from the take's start falls due, as a counter reading (tempo and resolution
    // below 1 count as 1).
    std::int64_t Due(std::uint64_t tick, int resolution, int tempo, std::int64_t frequency) const;

private:
    std::span<const RecordedEvent> m_events;
    std::size_t m_index = 0;
    std::uint64_t m_tick = 0;
    std::int64_t m_start = 0;
};
