#include "app/QtTransportTimer.h"

#include "platform/Clock.h"

#include <algorithm>

namespace {

// The longest a timer is armed for at once; a longer wait is taken in steps.
constexpr std::int64_t kLongestTimerMs = 60 * 60 * 1000;

constexpr std::array<int, 3> kIds = {kRecordBeatTimer, kPlayBeatTimer, kPlaybackTimer};

} // namespace

CQtTransportTimer::CQtTransportTimer(const CClock& clock, std::function<void(int timerId)> wake)
    : m_clock(clock), m_wake(std::move(wake))
{
    for (std::size_t i = 0; i < m_timers.size(); ++i) {
        QTimer& timer = m_timers[i];
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        const int id = kIds[i];
        QObject::connect(&timer, &QTimer::timeout, [this, id] { m_wake(id); });
    }
}

QTimer* CQtTransportTimer::Find(int timerId)
{
    const auto* found = std::find(kIds.begin(), kIds.end(), timerId);
    if (found == kIds.end()) return nullptr;
    return &m_timers[static_cast<std::size_t>(found - kIds.begin())];
}

void CQtTransportTimer::WakeAt(int timerId, std::int64_t due)
{
    QTimer* timer = Find(timerId);
    if (!timer) return;
    // A clock that follows a sound device runs at its pace: the wait on the machine's timer
    // is as long as the device takes for it.
    const double pace = m_clock.Pace() > 0 ? m_clock.Pace() : 1.0;
    const auto wait =
        static_cast<std::int64_t>(static_cast<double>(due - m_clock.Counter()) / pace);
    const std::int64_t perMs = std::max<std::int64_t>(1, m_clock.Frequency() / 1000);
    const std::int64_t ms =
        std::clamp<std::int64_t>((wait + perMs / 2) / perMs, 0, kLongestTimerMs);
    timer->start(static_cast<int>(ms));
}

void CQtTransportTimer::Cancel(int timerId)
{
    if (QTimer* timer = Find(timerId)) timer->stop();
}
