#pragma once

#include <array>
#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Messages for the built-in synthesizer that carry their due instant, applied inside its audio
// rendering on the sample where they fall due. The user's side hands them over (and drops what
// is still to come); the rendering side cuts each buffer at the samples where messages fall due
// and applies them there. Between the two is a lock-free queue of fixed size: the rendering
// side neither allocates nor locks.
//
// Instants map to samples through the rendering itself: sample 0 is rendered at some instant,
// and sample n is due n / rate later. With an audio driver that instant is found from the times
// its callbacks come (the earliest of them over the last second or so); offline, it is set.
// Rendered inside another program's cycle (a JACK client's), the instants are that program's
// own (PushOnTimeline: its frames) and it places them in each cycle (ProcessCycle), which also
// plays the messages that came in during the cycle, on their frames.
class CSynthSchedule {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // A message the rendering side has in hand for the cycle it renders: played on a frame
    // offset of that cycle, not queued.
    struct Live {
        std::uint32_t offset = 0;
        std::uint32_t message = 0;
    };

    explicit CSynthSchedule(double sampleRate) : m_rate(sampleRate) {}

    // The user's side. False when the queue is full. A message pushed without an instant is
    // applied at the start of the next rendering, before what falls due there; Drop forgets
    // the scheduled messages not yet applied, not those.
    bool Push(std::uint32_t message, TimePoint due);
    bool Push(std::uint32_t message);
    bool Drop();
    // A message due at an instant of the timeline ProcessCycle's caller places.
    bool PushOnTimeline(std::uint32_t message, std::int64_t due);

    // The rendering side, offline: the instant of the next sample to render.
    void SetInstantOfNextSample(TimePoint instant);

    // The rendering side: renders frames in pieces, render(offset, count), applying each message
    // that falls due in between with apply(message). now is when an audio driver asked for the
    // frames, or nothing offline. An apply that returns false keeps its message, and those
    // after it, for the next rendering.
    template <typename Render, typename Apply>
    void Process(int frames, const TimePoint* now, Render&& render, Apply&& apply);
    // The same in a cycle whose caller places each instant pushed with PushOnTimeline:
    // offsetOf(due) is the frame of the cycle on which it falls (negative when it is late).
    // The live messages, in order of their offsets, are applied on their offsets among the
    // scheduled ones (after those due on the same frame); they never wait for the next
    // rendering.
    template <typename OffsetOf, typename Render, typename Apply>
    void ProcessCycle(int frames, OffsetOf&& offsetOf, Render&& render, Apply&& apply,
                      const Live* live = nullptr, std::size_t liveCount = 0);

private:
    struct Event {
        std::int64_t dueNs = 0; // on the steady clock, or on the caller's timeline
        std::uint32_t message = 0;
        enum Kind : std::uint8_t { kScheduled, kNow, kDrop } kind = kScheduled;
    };
    static constexpr std::size_t kRoom = 4096;

    bool Queue(const Event& event);
    // Whether a goes after b among the messages held.
    static bool Later(const Event& a, const Event& b);
    void TakeQueued();
    void FollowCallback(TimePoint now);
    // The sample at which an instant falls due.
    std::int64_t SampleOf(std::int64_t dueNs) const;

    double m_rate;
    // The queue, one writer and one reader.
    std::array<Event, kRoom> m_queue{};
    std::atomic<std::size_t> m_head{0};
    std::atomic<std::size_t> m_tail{0};
    // Taken from the queue, not yet due, in order of their instants: the rendering side's own.
    std::array<Event, kRoom> m_pending{};
    std::size_t m_pendingCount = 0;
    std::int64_t m_rendered = 0; // samples rendered so far
    std::int64_t m_zeroNs = 0;   // the instant of sample 0 on the steady clock
    bool m_zeroKnown = false;
    // The earliest callbacks of this span and of the one before, and where this span began.
    std::int64_t m_spanEarliest = 0;
    std::int64_t m_lastSpanEarliest = 0;
    std::int64_t m_spanStart = 0;
};

template <typename Render, typename Apply>
void CSynthSchedule::Process(int frames, const TimePoint* now, Render&& render, Apply&& apply)
{
    if (now) FollowCallback(*now);
    ProcessCycle(
        frames, [this](std::int64_t dueNs) { return SampleOf(dueNs) - m_rendered; }, render,
        apply);
}

template <typename OffsetOf, typename Render, typename Apply>
void CSynthSchedule::ProcessCycle(int frames, OffsetOf&& offsetOf, Render&& render, Apply&& apply,
                                  const Live* live, std::size_t liveCount)
{
    TakeQueued();
    const auto applied = [&apply](std::uint32_t message) {
        if constexpr (std::is_same_v<decltype(apply(message)), bool>) {
            return apply(message);
        } else {
            apply(message);
            return true;
        }
    };
    std::int64_t done = 0;
    std::size_t taken = 0, played = 0;
    bool waiting = false; // a scheduled message waits for the next rendering, with those after
    for (;;) {
        std::int64_t scheduledAt = frames; // none in this cycle
        if (!waiting && taken < m_pendingCount) {
            const Event& event = m_pending[taken];
            scheduledAt = std::min<std::int64_t>(
                frames, event.kind == Event::kNow ? 0 : offsetOf(event.dueNs));
        }
        const bool liveNext =
            played < liveCount && (scheduledAt >= frames ||
                                   static_cast<std::int64_t>(live[played].offset) < scheduledAt);
        if (!liveNext && scheduledAt >= frames) break;
        const std::int64_t at =
            liveNext ? std::min<std::int64_t>(live[played].offset, frames) : scheduledAt;
        if (at > done) {
            render(static_cast<int>(done), static_cast<int>(at - done));
            done = at;
        }
        if (liveNext) {
            applied(live[played++].message);
        } else if (applied(m_pending[taken].message)) {
            ++taken;
        } else {
            waiting = true;
        }
    }
    if (taken > 0) {
        for (std::size_t i = taken; i < m_pendingCount; ++i)
            m_pending[i - taken] = m_pending[i];
        m_pendingCount -= taken;
    }
    if (done < frames) render(static_cast<int>(done), frames - static_cast<int>(done));
    m_rendered += frames;
}
