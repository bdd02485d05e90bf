#pragma once

#include "record/TransportTimer.h"

#include <QTimer>

#include <array>
#include <functional>

class CClock;

// The transport's timers as precise single-shot QTimers of the thread's event loop, so they
// fire in any loop that runs (the window's own, a menu's, a modal sheet's). A due instant is
// turned into a wait to the nearest millisecond on the clock; a wait longer than an hour is
// cut to an hour, and the transport asks again when it wakes.
class CQtTransportTimer final : public CTransportTimer {
public:
    // wake receives the id of each timer that fires.
    CQtTransportTimer(const CClock& clock, std::function<void(int timerId)> wake);
    CQtTransportTimer(const CQtTransportTimer&) = delete;
    CQtTransportTimer& operator=(const CQtTransportTimer&) = delete;

    void WakeAt(int timerId, std::int64_t due) override;
    void Cancel(int timerId) override;

private:
    QTimer* Find(int timerId);

    const CClock& m_clock;
    std::function<void(int)> m_wake;
    // Beat timers 1 and 2, then the playback timer.
    std::array<QTimer, 3> m_timers;
};
