/*
 * Walks the take by summing deltas and converts any tick to a counter reading from the start.
 */
#include "record/PlaybackSchedule.h"

#include "midi/ShortMessage.h"

#include <algorithm>

std::uint32_t CPlaybackSchedule::TakeNext()
{
    // Call only while HasNext() is true: the index is not checked here.
    const RecordedEvent& event = m_events[m_index++];
    m_tick += event.delta;
    return PackShortMessage(event.status, event.data1, event.data2);
}

std::int64_t CPlaybackSchedule::Due(std::uint64_t tick, int resolution, int tempo,
                                    std::int64_t frequency) const
{
    // Resolution 480 at tempo 120 gives 960 ticks a second, so tick 480 falls half a second after
    // the start.
    const long double ticksPerSecond =
        static_cast<long double>(std::max(1, resolution)) * std::max(1, tempo) / 60.0L;
    const long double seconds = static_cast<long double>(tick) / ticksPerSecond;
    return m_start + static_cast<std::int64_t>(seconds * static_cast<long double>(frequency));
}
