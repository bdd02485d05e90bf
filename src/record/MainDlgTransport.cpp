// The transport of the main window: record against the metronome with a one-bar count-in,
// stop, and the beat counters. Beats fall on an exact grid from the record or play command:
// beat k is due k x 60 / tempo seconds after it, and each timer tick is armed for the next
// beat due, so no rounding of the period accumulates. The take's tick zero is the instant the
// downbeat of bar 1 is due, so the clicks and the bar lines of the saved file coincide.
#include "app/MainDlg.h"

#include "midi/ShortMessage.h"
#include "panels/LcdWnd.h"
#include "platform/ButtonBar.h"
#include "record/TransportMode.h"
#include "res/DialogTemplates.h"

#include <algorithm>
#include <cmath>

namespace {

// The longest a beat timer is armed for at once; a longer wait is taken in steps.
constexpr std::int64_t kLongestTimerMs = 60 * 60 * 1000;

} // namespace

int CMainDlg::GetTransportMode() const
{
    return m_pLcdWnd ? m_pLcdWnd->DisplayMode() : m_transportMode;
}

void CMainDlg::SetTransportMode(int mode)
{
    m_transportMode = mode;
    if (m_pLcdWnd) m_pLcdWnd->SetDisplayMode(mode);
}

void CMainDlg::RecordStep(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (!m_recBuffer.Recorded() || GetTransportMode() != kTransportRecording) return;
    // Nothing goes into a take before its downbeat: the buffer is open only from then on.
    const std::uint32_t message = PackShortMessage(status, data1, data2);
    if (m_keyEventCounter != 0)
        m_recBuffer.RecordAt(message, m_keyEventCounter);
    else
        m_recBuffer.Record(message);
}

std::int64_t CMainDlg::BeatDue(std::int64_t beat) const
{
    const long double seconds = static_cast<long double>(beat) * 60.0L /
                                static_cast<long double>(std::max(1, m_record.tempo));
    return m_transportStart +
           static_cast<std::int64_t>(std::llround(seconds * static_cast<long double>(m_clock.Frequency())));
}

void CMainDlg::ArmTimerFor(QTimer& timer, std::int64_t due) const
{
    const std::int64_t wait = due - m_clock.Counter();
    const std::int64_t perMs = std::max<std::int64_t>(1, m_clock.Frequency() / 1000);
    const std::int64_t ms = std::clamp<std::int64_t>((wait + perMs / 2) / perMs, 0, kLongestTimerMs);
    timer.start(static_cast<int>(ms));
}

void CMainDlg::ArmBeatTimer(QTimer& timer)
{
    ArmTimerFor(timer, BeatDue(m_beatsCounted + 1));
}

void CMainDlg::EnableTransportButtons(bool record, bool play, bool save)
{
    m_wndToolBar->EnableButton(kIdRecord, record);
    m_wndToolBar->EnableButton(kIdPlay, play);
    m_wndToolBar->EnableButton(kIdSave, save);
}

std::int64_t CMainDlg::TimerSlack() const
{
    // Timers wake to the millisecond: what is due within half of one counts as due.
    return m_clock.Frequency() / 2000;
}

void CMainDlg::OnRecord()
{
    m_record.metroVolume = 100;
    m_record.bar = 0;
    m_record.beat = 0;
    if (GetTransportMode() == kTransportIdle) {
        EnableTransportButtons(false, false, false);
        if (m_record.metroOff == 0) {
            m_midiOut.ResetControllers(m_record.metroChannel);
            m_midiOut.ProgramChange(m_record.metroProgram, m_record.metroChannel);
            m_midiOut.SetVolume(m_record.metroVolume, m_record.metroChannel);
        }
        m_transportStart = m_clock.Counter();
        m_beatsCounted = 0;
        ArmBeatTimer(m_timer1);
        SetTransportMode(kTransportRecording);
    }
    InvalidateLcdWnd();
}

void CMainDlg::OnTimer(int timerId)
{
    QTimer& timer = timerId == 1 ? m_timer1 : m_timer2;
    // A wait longer than a timer holds is taken in steps: only a due beat counts.
    if (m_clock.Counter() + TimerSlack() < BeatDue(m_beatsCounted + 1)) {
        if (GetTransportMode() != kTransportIdle) ArmBeatTimer(timer);
        return;
    }
    const int mode = GetTransportMode();
    if (mode == kTransportRecording) {
        ++m_beatsCounted;
        RecordBeat();
        ArmBeatTimer(m_timer1);
    } else if (mode == kTransportPlaying) {
        ++m_beatsCounted;
        PlayBeat();
        ArmBeatTimer(m_timer2);
    }
    InvalidateLcdWnd();
}

void CMainDlg::RecordBeat()
{
    if (m_record.metroOff == 0) {
        m_midiOut.NoteOff(m_record.clickNote, m_record.metroChannel);
        if (m_record.accentOn == 1 && m_record.beat == m_record.beatsPerBar)
            m_midiOut.NoteOn(m_record.accentNote, m_record.accentVelocity, m_record.metroChannel);
        else
            m_midiOut.NoteOn(m_record.clickNote, m_record.clickVelocity, m_record.metroChannel);
    }
    m_record.beat = static_cast<std::int8_t>(m_record.beat + 1);
    if (m_record.beat > m_record.beatsPerBar) {
        m_record.beat = 1;
        ++m_record.bar;
        if (m_record.bar == 1) {
            // The take begins on this downbeat, at the instant it was due.
            m_recBuffer.Begin(m_record, BeatDue(m_beatsCounted));
            const int ch0 = m_voice.channel - 1;
            const auto append = [this](int status, int data1, int data2) {
                m_recBuffer.Append(0, PackShortMessage(status & 0xFF, data1 & 0xFF, data2 & 0xFF));
            };
            append(0xC0 + ch0, m_voice.program - 1, 0x00);
            append(0xB0 + ch0, 0x00, m_voice.bankMsb);
            append(0xB0 + ch0, 0x20, m_voice.bankLsb);
            append(0xB0 + ch0, 0x07, m_voice.volume);
            append(0xB0 + ch0, 0x0A, m_voice.pan);
            append(0xB0 + ch0, 0x5B, m_voice.reverb);
            append(0xB0 + ch0, 0x5D, m_voice.chorus);
            append(0xE0 + ch0, m_voice.pitchBend & 0x7F, (m_voice.pitchBend >> 7) & 0x7F);
        }
    }
}

void CMainDlg::PlayBeat()
{
    m_record.beat = static_cast<std::int8_t>(m_record.beat + 1);
    if (m_record.beat > m_record.beatsPerBar) {
        m_record.beat = 1;
        ++m_record.bar;
    }
}

void CMainDlg::OnStop()
{
    const auto toIdle = [this](QTimer& timer) {
        EnableTransportButtons(true, m_recBuffer.Recorded(), m_recBuffer.Recorded());
        timer.stop();
        SetTransportMode(kTransportIdle);
    };
    if (GetTransportMode() == kTransportRecording) {
        toIdle(m_timer1);
        m_recBuffer.End();
    }
    if (GetTransportMode() == kTransportPlaying) {
        toIdle(m_timer2);
        // Playback ends at once; the clean-up follows 100 ms later.
        if (m_playIndex < m_playCount) {
            m_playIndex = m_playCount;
            StartPlaybackCleanup(m_clock.Counter() + 100 * (m_clock.Frequency() / 1000));
        }
    }
    InvalidateLcdWnd();
}
