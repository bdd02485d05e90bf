#include "midi/SynthSchedule.h"

#include <algorithm>
#include <cmath>

namespace {

// How far a callback may come later than the earliest before the mapping starts over (an
// audio driver that stalled or was restarted), and the span over which the earliest is taken,
// in seconds of audio: the mapping follows a drift between the audio clock and the steady clock
// within two spans.
constexpr std::int64_t kRestartNs = 200'000'000;
constexpr double kSpanSeconds = 0.5;

std::int64_t Nanoseconds(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

} // namespace

bool CSynthSchedule::Queue(const Event& event)
{
    const std::size_t tail = m_tail.load(std::memory_order_relaxed);
    const std::size_t next = (tail + 1) % kRoom;
    if (next == m_head.load(std::memory_order_acquire)) return false;
    m_queue[tail] = event;
    m_tail.store(next, std::memory_order_release);
    return true;
}

bool CSynthSchedule::Push(std::uint32_t message, TimePoint due)
{
    return Queue(Event{Nanoseconds(due), message, Event::kScheduled});
}

bool CSynthSchedule::Push(std::uint32_t message)
{
    return Queue(Event{0, message, Event::kNow});
}

bool CSynthSchedule::PushOnTimeline(std::uint32_t message, std::int64_t due)
{
    return Queue(Event{due, message, Event::kScheduled});
}

bool CSynthSchedule::Drop()
{
    return Queue(Event{0, 0, Event::kDrop});
}

void CSynthSchedule::SetInstantOfNextSample(TimePoint instant)
{
    m_zeroNs =
        Nanoseconds(instant) -
        static_cast<std::int64_t>(std::llround(static_cast<double>(m_rendered) * 1e9 / m_rate));
    m_zeroKnown = true;
}

void CSynthSchedule::FollowCallback(TimePoint now)
{
    // A callback comes when the driver wants the next samples: never before their time, often
    // a little after it. The earliest sets the mapping.
    const std::int64_t estimate =
        Nanoseconds(now) -
        static_cast<std::int64_t>(std::llround(static_cast<double>(m_rendered) * 1e9 / m_rate));
    if (!m_zeroKnown || estimate - m_zeroNs > kRestartNs) {
        m_zeroNs = m_spanEarliest = m_lastSpanEarliest = estimate;
        m_spanStart = m_rendered;
        m_zeroKnown = true;
        return;
    }
    m_spanEarliest = std::min(m_spanEarliest, estimate);
    if (static_cast<double>(m_rendered - m_spanStart) >= kSpanSeconds * m_rate) {
        m_lastSpanEarliest = m_spanEarliest;
        m_spanEarliest = estimate;
        m_spanStart = m_rendered;
    }
    m_zeroNs = std::min(m_lastSpanEarliest, m_spanEarliest);
}

std::int64_t CSynthSchedule::SampleOf(std::int64_t dueNs) const
{
    if (!m_zeroKnown) return m_rendered;
    return static_cast<std::int64_t>(
        std::llround(static_cast<double>(dueNs - m_zeroNs) * m_rate / 1e9));
}

bool CSynthSchedule::Later(const Event& a, const Event& b)
{
    if (b.kind == Event::kNow) return a.kind != Event::kNow;
    return a.kind != Event::kNow && a.dueNs > b.dueNs;
}

void CSynthSchedule::TakeQueued()
{
    std::size_t head = m_head.load(std::memory_order_relaxed);
    const std::size_t tail = m_tail.load(std::memory_order_acquire);
    while (head != tail && m_pendingCount < kRoom) {
        const Event event = m_queue[head];
        head = (head + 1) % kRoom;
        if (event.kind == Event::kDrop) {
            const auto end = m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingCount);
            const auto kept = std::remove_if(m_pending.begin(), end, [](const Event& e) {
                return e.kind == Event::kScheduled;
            });
            m_pendingCount = static_cast<std::size_t>(kept - m_pending.begin());
            continue;
        }
        // Those to apply at once first, then in order of their instants; equal instants in
        // the order they came.
        std::size_t at = m_pendingCount;
        while (at > 0 && Later(m_pending[at - 1], event)) {
            m_pending[at] = m_pending[at - 1];
            --at;
        }
        m_pending[at] = event;
        ++m_pendingCount;
    }
    m_head.store(head, std::memory_order_release);
}
