#pragma once

#include <array>
#include <atomic>
#include <chrono>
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
// own (PushOnTimeline) and it places them in each cycle (ProcessCycle).
class CSynthSchedule {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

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
    template <typename OffsetOf, typename Render, typename Apply>
    void ProcessCycle(int frames, OffsetOf&& offsetOf, Render&& render, Apply&& apply);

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
void CSynthSchedule::ProcessCycle(int frames, OffsetOf&& offsetOf, Render&& render, Apply&& apply)
{
    TakeQueued();
    int done = 0;
    std::size_t applied = 0;
    while (applied < m_pendingCount) {
        const Event& event = m_pending[applied];
        const std::int64_t at = event.kind == Event::kNow ? 0 : offsetOf(event.dueNs);
        if (at >= frames) break;
        if (at > done) {
            render(done, static_cast<int>(at) - done);
            done = static_cast<int>(at);
        }
        if constexpr (std::is_same_v<decltype(apply(event.message)), bool>) {
            if (!apply(event.message)) break;
        } else {
            apply(event.message);
        }
        ++applied;
    }
    if (applied > 0) {
        for (std::size_t i = applied; i < m_pendingCount; ++i)
            m_pending[i - applied] = m_pending[i];
        m_pendingCount -= applied;
    }
    if (done < frames) render(done, frames - done);
    m_rendered += frames;
}
