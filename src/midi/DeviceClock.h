#pragma once

#include "platform/Clock.h"

#include <cstdint>

class CMidiOut;

// The transport's clock: while the open device keeps a clock of its own (a JACK port counts
// the server's frames), its counter reads that clock, so that the beat grid, recorded times
// and playback's due instants lie on the device's timeline and land on their exact frames
// whatever the machine's clock does; with any other device, or none, it reads the machine's
// clock. It counts nanoseconds either way (of frames while it follows the device).
//
// When the device changes, the counter goes on from where it stood, by the machine's clock
// for the moment in between, so a beat grid or playback running across the change neither
// jumps nor stalls. Read from the thread that owns the output port only.
class CDeviceClock final : public CClock {
public:
    static constexpr std::int64_t kFrequency = 1'000'000'000;

    // system: the clock read while the device has none (the machine's, or a test's).
    CDeviceClock(CMidiOut& out, const CClock& system) : m_out(out), m_system(system) {}

    std::int64_t Counter() const override { return Read(); }
    std::int64_t Frequency() const override { return kFrequency; }
    // The device's pace while the counter follows it, at least 1 and a shade fast, so that
    // waits by it end early rather than late (see CClock::Pace).
    double Pace() const override;

    // Whether the counter now follows the open device's clock.
    bool OnDevice() const;
    // A counter reading as a reading of the clock the counter now follows: the device's
    // (nanoseconds of its frames; true) or the machine's (false).
    bool ToDeviceTime(std::int64_t counter, std::int64_t& deviceNs) const;
    // A reading of the device's clock as a counter reading, while the counter follows it.
    std::int64_t FromDeviceTime(std::int64_t deviceNs) const;

private:
    // Reads the source now and counts on from the last reading when the source changed.
    std::int64_t Read() const;
    std::int64_t SystemNs() const;

    CMidiOut& m_out;
    const CClock& m_system;
    mutable bool m_read = false;       // the counter has been read
    mutable bool m_device = false;     // the last reading was the device's
    mutable double m_pace = 1.0;       // the device's pace at the last reading
    mutable std::int64_t m_offset = 0; // counter minus the source's reading
    mutable std::int64_t m_lastCounter = 0;
    mutable std::int64_t m_lastSystemNs = 0; // the machine's clock at the last reading
};
