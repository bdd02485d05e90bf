// Playback of the take: event i is due at the play command's time plus its tick from the
// take's start at the live tempo and resolution, so lateness never carries over to the events
// after it. The waits are single-shot timers of the window's own event loop; events with equal
// ticks go out back to back. While playing, the computer keyboard plays nothing (the key hook
// stands aside) and the mouse, the controls and the stop button work as ever.
//
// Times are read from the high-resolution counter: with the millisecond count, rounding makes
// events go out up to a millisecond early.
#include "app/MainDlg.h"

#include "midi/ShortMessage.h"
#include "record/TransportMode.h"

#include <algorithm>

namespace {

constexpr std::int64_t kCleanupMs = 100;
// A timer wakes to the millisecond; an event due within half of one goes out at that wake-up
// rather than a whole millisecond late.

} // namespace

void CMainDlg::OnPlay()
{
    m_record.bar = 1;
    m_record.beat = 1;
    if (GetTransportMode() == kTransportIdle) {
        EnableTransportButtons(false, false, false);
        SetTransportMode(kTransportPlaying);
        m_transportStart = m_clock.Counter();
        m_beatsCounted = 0;
        ArmBeatTimer(m_timer2);

        m_cleanupPending = false;
        m_playIndex = 0;
        m_playCount = m_recBuffer.Count();
        m_playTick = 0;
        OnPlaybackTimer();
    }
    InvalidateLcdWnd();
}

std::int64_t CMainDlg::PlaybackDue(std::uint64_t tick) const
{
    const long double ticksPerSecond =
        static_cast<long double>(std::max(1, m_record.resolution)) * std::max(1, m_record.tempo) / 60.0L;
    const long double seconds = static_cast<long double>(tick) / ticksPerSecond;
    return m_transportStart +
           static_cast<std::int64_t>(seconds * static_cast<long double>(m_clock.Frequency()));
}

void CMainDlg::OnPlaybackTimer()
{
    const std::int64_t now = m_clock.Counter();
    if (m_playIndex < m_playCount) {
        const std::span<const RecordedEvent> events = m_recBuffer.Events();
        bool sent = false;
        while (m_playIndex < m_playCount && GetTransportMode() == kTransportPlaying) {
            const RecordedEvent& event = events[m_playIndex];
            const std::uint64_t tick = m_playTick + event.delta;
            if (PlaybackDue(tick) > now + TimerSlack()) break;
            m_playTick = tick;
            m_midiOut.SendShort(PackShortMessage(event.status, event.data1, event.data2));
            ++m_playIndex;
            sent = true;
        }
        if (sent) InvalidateLcdWnd();
        if (GetTransportMode() != kTransportPlaying) return;
        if (m_playIndex >= m_playCount) {
            OnStop();
            // The clean-up is due 100 ms after the last event was.
            StartPlaybackCleanup(std::max(now, PlaybackDue(m_playTick)) +
                                 kCleanupMs * (m_clock.Frequency() / 1000));
            return;
        }
        ArmPlaybackTimer();
        return;
    }
    if (m_cleanupPending) {
        if (now + TimerSlack() >= m_cleanupDue) {
            m_cleanupPending = false;
            OnAllNotesOff();
        } else {
            StartPlaybackCleanup(m_cleanupDue);
        }
    }
}

void CMainDlg::ArmPlaybackTimer()
{
    const RecordedEvent& next = m_recBuffer.Events()[m_playIndex];
    ArmTimerFor(m_playbackTimer, PlaybackDue(m_playTick + next.delta));
}

void CMainDlg::StartPlaybackCleanup(std::int64_t due)
{
    m_cleanupPending = true;
    m_cleanupDue = due;
    ArmTimerFor(m_playbackTimer, due);
}
