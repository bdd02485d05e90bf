#pragma once

#include <cmath>
#include <cstdint>

// The program's clocks: a high-resolution performance counter (recorded times) and the
// millisecond tick count (playback), both from the same steady source. Code reaches them
// through this interface so that tests can drive time.
class CClock {
public:
    virtual ~CClock() = default;
    // The counter's reading and its counts per second.
    virtual std::int64_t Counter() const = 0;
    virtual std::int64_t Frequency() const = 0;
    // How many of its counts pass while the steady clock counts one of the same unit: 1 for
    // the machine's own clocks; for a clock that follows a sound device, that device's pace
    // (a little above or below 1). Waits on the machine's timers are scaled by it.
    virtual double Pace() const { return 1.0; }
    // Milliseconds since an arbitrary start, wrapping at 2^32.
    std::uint32_t TickCount() const
    {
        return static_cast<std::uint32_t>(Counter() / (Frequency() / 1000));
    }
};

// The machine's steady clock, counting nanoseconds.
CClock& SystemClock();

// A clock that stands still until told to move, for tests.
class CManualClock final : public CClock {
public:
    static constexpr std::int64_t kFrequency = 1'000'000'000;
    std::int64_t Counter() const override { return m_now; }
    std::int64_t Frequency() const override { return kFrequency; }
    void Advance(double seconds) { m_now += std::llround(seconds * kFrequency); }
    void AdvanceCounts(std::int64_t counts) { m_now += counts; }

private:
    std::int64_t m_now = 1'000'000'000;
};
