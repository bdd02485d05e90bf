// Playback of the take: event i is due at the play command's time plus its tick from the
// take's start at the live tempo and resolution, so lateness never carries over to the events
// after it. The waits are single-shot timers of the window's own event loop; events with equal
// ticks go out back to back. While playing, the computer keyboard plays nothing (the key hook
// stands aside) and the mouse, the controls and the stop button work as ever.
#include "app/MainDlg.h"

#include "midi/ShortMessage.h"
#include "platform/ButtonBar.h"
#include "record/TransportMode.h"
#include "res/DialogTemplates.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kCleanupMs = 100;
constexpr std::uint64_t kLongestWaitMs = 60 * 60 * 1000;

} // namespace

void CMainDlg::OnPlay()
{
    m_record.bar = 1;
    m_record.beat = 1;
    if (GetTransportMode() == kTransportIdle) {
        m_wndToolBar->EnableButton(kIdRecord, false);
        m_wndToolBar->EnableButton(kIdPlay, false);
        m_wndToolBar->EnableButton(kIdSave, false);
        SetTransportMode(kTransportPlaying);
        m_transportStart = m_clock.Counter();
        m_beatsCounted = 0;
        ArmBeatTimer(m_timer2);

        m_cleanupPending = false;
        m_playIndex = 0;
        m_playCount = m_recBuffer.Count();
        m_playTick = 0;
        m_playLastMs = m_clock.TickCount();
        m_playElapsedMs = 0;
        m_lastEventMs = 0;
        OnPlaybackTimer();
    }
    InvalidateLcdWnd();
}

std::uint64_t CMainDlg::PlaybackElapsedMs()
{
    // The millisecond count wraps at 2^32; its steps add up without wrapping here.
    const std::uint32_t now = m_clock.TickCount();
    m_playElapsedMs += static_cast<std::uint32_t>(now - m_playLastMs);
    m_playLastMs = now;
    return m_playElapsedMs;
}

void CMainDlg::OnPlaybackTimer()
{
    const std::uint64_t now = PlaybackElapsedMs();
    if (m_playIndex < m_playCount) {
        const std::span<const RecordedEvent> events = m_recBuffer.Events();
        const std::uint64_t ticksPerMinute =
            static_cast<std::uint64_t>(std::max(1, m_record.resolution)) *
            static_cast<std::uint64_t>(std::max(1, m_record.tempo));
        bool sent = false;
        while (m_playIndex < m_playCount && GetTransportMode() == kTransportPlaying) {
            const RecordedEvent& event = events[m_playIndex];
            const std::uint64_t tick = m_playTick + event.delta;
            const std::uint64_t due = tick * 60000 / ticksPerMinute;
            if (due > now) break;
            m_playTick = tick;
            m_lastEventMs = due;
            m_midiOut.SendShort(PackShortMessage(event.status, event.data1, event.data2));
            ++m_playIndex;
            sent = true;
        }
        if (sent) InvalidateLcdWnd();
        if (GetTransportMode() != kTransportPlaying) return;
        if (m_playIndex >= m_playCount) {
            OnStop();
            StartPlaybackCleanup(std::max(now, m_lastEventMs) + kCleanupMs);
            return;
        }
        ArmPlaybackTimer();
        return;
    }
    if (m_cleanupPending) {
        if (now >= m_cleanupDueMs) {
            m_cleanupPending = false;
            OnAllNotesOff();
        } else {
            m_playbackTimer.start(static_cast<int>(m_cleanupDueMs - now));
        }
    }
}

void CMainDlg::ArmPlaybackTimer()
{
    const RecordedEvent& next = m_recBuffer.Events()[m_playIndex];
    const std::uint64_t ticksPerMinute =
        static_cast<std::uint64_t>(std::max(1, m_record.resolution)) *
        static_cast<std::uint64_t>(std::max(1, m_record.tempo));
    const std::uint64_t due = (m_playTick + next.delta) * 60000 / ticksPerMinute;
    const std::uint64_t now = PlaybackElapsedMs();
    const std::uint64_t wait = due > now ? std::min(due - now, kLongestWaitMs) : 0;
    m_playbackTimer.start(static_cast<int>(wait));
}

void CMainDlg::StartPlaybackCleanup(std::uint64_t dueMs)
{
    m_cleanupPending = true;
    m_cleanupDueMs = dueMs;
    const std::uint64_t now = PlaybackElapsedMs();
    m_playbackTimer.start(static_cast<int>(dueMs > now ? dueMs - now : 0));
}
