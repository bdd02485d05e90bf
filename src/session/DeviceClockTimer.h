#pragma once

#include "platform/Clock.h"
#include "record/TransportTimer.h"

#include <cstdint>

// The transport's timers on the transport's clock, over timers that go by the machine's clock:
// a due instant of the transport's clock (which follows the open device's own clock while it
// keeps one) becomes the machine's instant that far ahead, the wait taken at the clock's pace
// so that it is as long as the device takes for it.
class CDeviceClockTimer final : public CTransportTimer {
public:
    // timer: the timers on the machine's clock, system; clock: the transport's.
    CDeviceClockTimer(CTransportTimer& timer, const CClock& system, const CClock& clock)
        : m_timer(timer), m_system(system), m_clock(clock)
    {
    }

    void WakeAt(int timerId, std::int64_t due) override
    {
        const double pace = m_clock.Pace() > 0 ? m_clock.Pace() : 1.0;
        const long double wait = static_cast<long double>(due - m_clock.Counter()) / pace *
                                 static_cast<long double>(m_system.Frequency()) /
                                 static_cast<long double>(m_clock.Frequency());
        m_timer.WakeAt(timerId, m_system.Counter() + static_cast<std::int64_t>(wait));
    }
    void Cancel(int timerId) override { m_timer.Cancel(timerId); }

private:
    CTransportTimer& m_timer;
    const CClock& m_system;
    const CClock& m_clock;
};
