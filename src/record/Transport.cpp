#include "record/Transport.h"

#include "midi/ShortMessage.h"
#include "platform/Clock.h"
#include "record/Metronome.h"
#include "record/RecordBuffer.h"
#include "record/RecordSettings.h"
#include "record/ScheduledPort.h"
#include "record/TakePrograms.h"
#include "record/TakeVoice.h"
#include "record/TransportListener.h"
#include "record/TransportTimer.h"

#include <algorithm>

namespace {

constexpr std::int64_t kCleanupMs = 100;

} // namespace

CTransport::CTransport(RecordSettings& settings, CRecordBuffer& buffer, const CClock& clock,
                       CScheduledPort& port, CTransportTimer& timer, CTransportListener& listener)
    : m_settings(settings), m_buffer(buffer), m_clock(clock), m_port(port), m_timer(timer),
      m_listener(listener)
{
}

std::int64_t CTransport::Frequency() const
{
    return m_clock.Frequency();
}

std::int64_t CTransport::Slack() const
{
    return Frequency() / 2000;
}

std::int64_t CTransport::CleanupDelay() const
{
    return kCleanupMs * (Frequency() / 1000);
}

std::int64_t CTransport::HorizonFrom(std::int64_t now) const
{
    return now + Slack() + m_lookahead;
}

void CTransport::WakeForNextBeat(int timerId)
{
    m_timer.WakeAt(timerId, m_beats.NextDue(m_settings.tempo, Frequency()) - m_lookahead);
}

void CTransport::StartRecording()
{
    m_settings.metroVolume = 100;
    m_settings.bar = 0;
    m_settings.beat = 0;
    if (m_mode == kTransportIdle) {
        CompleteCleanup();
        m_listener.OnTransportButtons(false, false, false);
        if (m_settings.metroOff == 0) {
            const std::int64_t now = m_clock.Counter();
            for (std::uint32_t message : MetronomeStartMessages(m_settings))
                m_port.SendAt(message, now);
        }
        m_beats.Start(m_clock.Counter());
        m_takeNotes.Clear();
        m_afterDownbeat.clear();
        m_clicks[0] = m_clicks[1] = Click{};
        m_mode = kTransportRecording;
        WakeForNextBeat(kRecordBeatTimer);
    }
    m_listener.OnTransportDisplay();
}

void CTransport::StartPlayback()
{
    m_settings.bar = 1;
    m_settings.beat = 1;
    if (m_mode == kTransportIdle) {
        CompleteCleanup();
        m_listener.OnTransportButtons(false, false, false);
        m_mode = kTransportPlaying;
        // The take's instruments are readied before its start is taken: readying one may read
        // it from disk.
        for (const TakeProgram& program : ProgramsOfTake(m_buffer.Events()))
            m_port.PrepareProgram(program.channel, program.program, program.bankMsb);
        const std::int64_t start = m_clock.Counter() + m_playbackDelay;
        m_beats.Start(start);
        WakeForNextBeat(kPlayBeatTimer);
        m_playback.Start(m_buffer.Events(), start);
        m_playbackRunning = true;
        OnPlaybackTimer();
    }
    m_listener.OnTransportDisplay();
}

void CTransport::ToIdle(int timerId)
{
    const bool take = m_buffer.Recorded();
    m_listener.OnTransportButtons(true, take, take);
    m_timer.Cancel(timerId);
    m_mode = kTransportIdle;
}

void CTransport::Stop()
{
    if (m_mode == kTransportRecording) {
        ToIdle(kRecordBeatTimer);
        m_buffer.End();
        m_port.DropQueued(); // clicks handed over ahead of their beat
        EndSoundingClick(m_clock.Counter());
    }
    if (m_mode == kTransportPlaying) {
        ToIdle(kPlayBeatTimer);
        if (m_playbackRunning) {
            // Playback ends at once; the clean-up follows 100 ms later.
            m_playbackRunning = false;
            m_playback.Finish();
            m_port.DropQueued();
            ScheduleCleanup(m_clock.Counter() + CleanupDelay());
        }
    }
    m_listener.OnTransportDisplay();
}

void CTransport::Close()
{
    if (m_mode != kTransportIdle) Stop();
    CompleteCleanup();
    m_timer.Cancel(kPlaybackTimer);
}

void CTransport::OnBeatTimer(int timerId)
{
    // A wait longer than a timer holds is taken in steps: only a due beat counts.
    if (HorizonFrom(m_clock.Counter()) < m_beats.NextDue(m_settings.tempo, Frequency())) {
        if (m_mode != kTransportIdle) WakeForNextBeat(timerId);
        return;
    }
    if (m_mode == kTransportRecording) {
        m_beats.Count();
        RecordBeat();
        WakeForNextBeat(kRecordBeatTimer);
    } else if (m_mode == kTransportPlaying) {
        m_beats.Count();
        AdvanceBeat(m_settings);
        WakeForNextBeat(kPlayBeatTimer);
    }
    m_listener.OnTransportDisplay();
}

void CTransport::RecordBeat()
{
    const std::int64_t due = m_beats.Due(m_beats.Counted(), m_settings.tempo, Frequency());
    if (m_settings.metroOff == 0) {
        const MetronomeClick click = MetronomeClickMessages(m_settings);
        m_port.SendAt(click.noteOff, due);
        m_port.SendAt(click.noteOn, due);
        m_clicks[0] = m_clicks[1];
        m_clicks[1] = Click{ShortMessageData1(click.noteOn), due};
    }
    if (AdvanceBeat(m_settings) && m_settings.bar == 1) {
        // The take begins on this downbeat, at the instant it was due.
        m_buffer.Begin(m_settings, due);
        for (std::uint32_t message : InitialEvents(m_listener.VoiceForTake()))
            m_buffer.Append(0, message);
        // Keys pressed in the count-in and held into the downbeat sound from its first tick.
        for (std::uint32_t message : m_takeNotes.BeginTake())
            m_buffer.Append(0, message);
        // What was played after the downbeat and seen before its wake-up.
        for (const TimedMessage& played : m_afterDownbeat)
            if (m_takeNotes.Admit(played.message)) m_buffer.RecordAt(played.message, played.counter);
        m_afterDownbeat.clear();
    }
}

void CTransport::OnPlaybackTimer()
{
    const std::int64_t now = m_clock.Counter();
    if (m_playbackRunning) {
        SendDueEvents(now);
        return;
    }
    if (m_cleanup == CleanupState::kWaiting) {
        if (HorizonFrom(now) >= m_cleanupDue)
            SendCleanup(m_cleanupDue);
        else
            m_timer.WakeAt(kPlaybackTimer, m_cleanupDue - m_lookahead);
    } else if (m_cleanup == CleanupState::kHandedOver) {
        if (now + Slack() >= m_cleanupDue)
            m_cleanup = CleanupState::kNone;
        else
            m_timer.WakeAt(kPlaybackTimer, m_cleanupDue);
    }
}

void CTransport::SendDueEvents(std::int64_t now)
{
    const int resolution = m_settings.resolution;
    const int tempo = m_settings.tempo;
    const std::int64_t horizon = HorizonFrom(now);
    bool sent = false;
    while (m_playback.HasNext() && m_mode == kTransportPlaying) {
        const std::int64_t due =
            m_playback.Due(m_playback.NextTick(), resolution, tempo, Frequency());
        if (due > horizon) break;
        m_port.SendAt(m_playback.TakeNext(), due);
        sent = true;
    }
    if (sent) m_listener.OnTransportDisplay();
    if (m_mode != kTransportPlaying) return;
    if (!m_playback.HasNext()) {
        EndPlayback(now);
        return;
    }
    m_timer.WakeAt(kPlaybackTimer,
                   m_playback.Due(m_playback.NextTick(), resolution, tempo, Frequency()) -
                       m_lookahead);
}

void CTransport::EndPlayback(std::int64_t now)
{
    const std::int64_t lastDue =
        m_playback.Due(m_playback.LastTick(), m_settings.resolution, m_settings.tempo, Frequency());
    if (lastDue > now + Slack()) {
        // Every event has been handed over ahead of time; playback ends when the last is due.
        m_timer.WakeAt(kPlaybackTimer, lastDue);
        return;
    }
    m_playbackRunning = false;
    Stop();
    // The clean-up is due 100 ms after the last event was.
    ScheduleCleanup(std::max(now, lastDue) + CleanupDelay());
}

void CTransport::ScheduleCleanup(std::int64_t due)
{
    m_cleanup = CleanupState::kWaiting;
    m_cleanupDue = due;
    m_timer.WakeAt(kPlaybackTimer, due - m_lookahead);
}

void CTransport::SendCleanup(std::int64_t due)
{
    SendAll(120, due);
    m_cleanupDue = due;
    if (due > m_clock.Counter() + Slack()) {
        m_cleanup = CleanupState::kHandedOver;
        m_timer.WakeAt(kPlaybackTimer, due);
    } else {
        m_cleanup = CleanupState::kNone;
    }
    m_listener.OnPlaybackSilenced();
}

void CTransport::SendAll(std::uint32_t controller, std::int64_t due)
{
    for (int channel0 = 0; channel0 < 16; ++channel0)
        m_port.SendAt(PackShortMessage(0xB0 + channel0, static_cast<int>(controller), 0), due);
}

void CTransport::CompleteCleanup()
{
    if (m_cleanup == CleanupState::kNone) return;
    const std::int64_t now = m_clock.Counter();
    if (m_cleanup == CleanupState::kWaiting) {
        SendCleanup(now);
    } else if (now + Slack() < m_cleanupDue) {
        // Handed over ahead and not yet out: it goes out now instead, before what follows.
        m_port.DropQueued();
        SendCleanup(now);
    }
    m_cleanup = CleanupState::kNone;
    m_timer.Cancel(kPlaybackTimer);
}

void CTransport::Record(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                        std::int64_t counter)
{
    if (m_mode != kTransportRecording) return;
    const std::uint32_t message = PackShortMessage(status, data1, data2);
    // What happened before the downbeat belongs to the count-in, and what is held then is the
    // take's pickup, whenever the message is seen: the downbeat's wake-up comes ahead of it
    // (by the lookahead) or late (a busy window), and the input's messages are seen a little
    // after they came in.
    if (!m_buffer.Open()) {
        const std::int64_t downbeat =
            m_beats.Due(m_settings.beatsPerBar + 1, m_settings.tempo, Frequency());
        if (counter < downbeat)
            m_takeNotes.CountIn(message);
        else
            m_afterDownbeat.push_back({message, counter});
        return;
    }
    if (counter < m_buffer.TickZero()) {
        RecordLateCountIn(message, counter);
        return;
    }
    if (m_takeNotes.Admit(message)) m_buffer.RecordAt(message, counter);
}

void CTransport::RecordLateCountIn(std::uint32_t message, std::int64_t counter)
{
    // The take has begun: a pickup found now goes in at tick 0, and a note or the pedal let go
    // before the downbeat is taken out of it again.
    if (IsSustain(message)) {
        m_buffer.RemoveAtTickZero(ShortMessageStatus(message), 64);
        if (IsSustainDown(message)) m_buffer.RecordAt(message, counter);
    } else if (IsNoteRelease(message)) {
        if (m_takeNotes.Admit(message))
            m_buffer.RemoveAtTickZero(static_cast<std::uint8_t>(0x90 | (message & 0x0F)),
                                      ShortMessageData1(message));
    } else if (m_takeNotes.Admit(message)) {
        m_buffer.RecordAt(message, counter);
    }
}

void CTransport::EndSoundingClick(std::int64_t now)
{
    // A click whose instant has not come was dropped with what was queued; the one before it
    // still sounds (its note-off went with the dropped click).
    const Click& click = m_clicks[1].note >= 0 && m_clicks[1].due <= now ? m_clicks[1] : m_clicks[0];
    if (click.note < 0 || click.due > now) return;
    m_port.SendAt(MetronomeNoteOff(m_settings, click.note), now);
    m_clicks[0] = m_clicks[1] = Click{};
}
