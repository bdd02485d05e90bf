#pragma once

#include "record/BeatGrid.h"
#include "record/PlaybackSchedule.h"
#include "record/TakeNotes.h"
#include "record/TransportMode.h"

#include <cstdint>
#include <vector>

class CClock;
class CRecordBuffer;
class CScheduledPort;
class CTransportListener;
class CTransportTimer;
struct RecordSettings;

// The transport: record against the metronome with a one-bar count-in, play the take back,
// stop. It owns the mode, the beat grid and the playback schedule; it reads the live record
// settings and keeps the beat and bar counters in them, begins the take in the record buffer
// on the downbeat of bar 1 and records what the player has sent while a take is open.
//
// Time comes from the clock; waits are wake-ups asked of the timer, which hands them back
// through OnBeatTimer and OnPlaybackTimer. Everything the transport sends goes through the
// scheduled port with the instant it is due: the metronome's messages, the take's events and
// the clean-up after playback (All Sound Off on every channel, 100 ms after the last event or
// the stop). Messages are handed over when they fall due, or up to the lookahead before that
// for a port that places them on their instant itself.
class CTransport final : public CTransportState {
public:
    CTransport(RecordSettings& settings, CRecordBuffer& buffer, const CClock& clock,
               CScheduledPort& port, CTransportTimer& timer, CTransportListener& listener);
    CTransport(const CTransport&) = delete;
    CTransport& operator=(const CTransport&) = delete;

    int Mode() const override { return m_mode; }

    // The record command: from idle, the metronome starts and the count-in begins.
    void StartRecording();
    // The play command: from idle, the take plays from its start.
    void StartPlayback();
    // The stop command: recording or playback ends at once; playback's clean-up follows.
    void Stop();
    // Closing the window: the transport stops, and a clean-up still due goes out now.
    void Close();

    // A wake-up of beat timer 1 or 2: only a beat that has fallen due counts, and the mode
    // alone decides what it does.
    void OnBeatTimer(int timerId);
    // A wake-up of the playback timer: what of the take has fallen due goes out, and the
    // clean-up when it is due.
    void OnPlaybackTimer();

    // Records a message just sent to the output port: the keys, the volume and pitch-bend
    // trackbars, the pitch-bend reset and the MIDI input hand over each message they have sent.
    // The take keeps it only while one is being recorded (from its downbeat on, the mode
    // recording); at any other time the call does nothing. What happened in the count-in is
    // the take's pickup when it is held at the downbeat: notes and the sustain pedal. status,
    // data1, data2: the message exactly as it was sent. counter: the clock's counter reading
    // at which the message happened, which may lie a little before the call.
    void Record(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int64_t counter);

    // How long before its instant a message is handed to the port, in counter units; 0 (the
    // default) hands each over when it is due.
    void SetLookahead(std::int64_t counts) { m_lookahead = counts < 0 ? 0 : counts; }
    // How long after the play command the take's start is due, in counter units; 0 (the
    // default) starts it at the command. A port that places messages on their instant needs
    // them a lookahead ahead, the take's first events too.
    void SetPlaybackDelay(std::int64_t counts) { m_playbackDelay = counts < 0 ? 0 : counts; }

    // Whether playback's clean-up is still to come.
    bool CleanupPending() const { return m_cleanup != CleanupState::kNone; }

private:
    enum class CleanupState { kNone, kWaiting, kHandedOver };

    // What is due up to this reading counts as due: timers wake to the millisecond, so half
    // of one is allowed, plus the lookahead.
    std::int64_t HorizonFrom(std::int64_t now) const;
    // Half a millisecond in counter units: how early a timer may wake and still count.
    std::int64_t Slack() const;
    // How long after the last event or the stop playback's clean-up is due, in counter units.
    std::int64_t CleanupDelay() const;
    std::int64_t Frequency() const;
    void WakeForNextBeat(int timerId);
    void RecordBeat();
    // One control change, value 0, on all sixteen channels.
    void SendAll(std::uint32_t controller, std::int64_t due);
    // Playback's events that are due, then what comes after the last one.
    void SendDueEvents(std::int64_t now);
    void EndPlayback(std::int64_t now);
    void ScheduleCleanup(std::int64_t due);
    void SendCleanup(std::int64_t due);
    // A clean-up still to come goes out now, before whatever the caller sends next.
    void CompleteCleanup();
    void ToIdle(int timerId);
    // A message of the count-in seen after the take began.
    void RecordLateCountIn(std::uint32_t message, std::int64_t counter);
    // The note-off of the click that sounds now, if one does; clicks handed over ahead and
    // dropped never sounded.
    void EndSoundingClick(std::int64_t now);

    RecordSettings& m_settings;
    CRecordBuffer& m_buffer;
    const CClock& m_clock;
    CScheduledPort& m_port;
    CTransportTimer& m_timer;
    CTransportListener& m_listener;

    int m_mode = kTransportIdle;
    std::int64_t m_lookahead = 0;
    std::int64_t m_playbackDelay = 0;
    CBeatGrid m_beats;
    CPlaybackSchedule m_playback;
    // Playback has not yet reached its last event's instant, nor been stopped.
    bool m_playbackRunning = false;
    CleanupState m_cleanup = CleanupState::kNone;
    std::int64_t m_cleanupDue = 0;
    // The notes held in the count-in and in the take.
    CTakeNotes m_takeNotes;
    // What was played after the downbeat's instant and seen before its wake-up began the take.
    struct TimedMessage {
        std::uint32_t message = 0;
        std::int64_t counter = 0;
    };
    std::vector<TimedMessage> m_afterDownbeat;
    // The last two clicks handed over, the later one last: their note and due instant.
    struct Click {
        int note = -1;
        std::int64_t due = 0;
    };
    Click m_clicks[2];
};
