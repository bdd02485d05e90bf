#pragma once

#include <cstdint>

// The transport's timers: beat timer 1 runs while recording (count-in included), beat timer 2
// while playing, and the playback timer wakes playback for its next event and its clean-up.
enum TransportTimerId : int { kRecordBeatTimer = 1, kPlayBeatTimer = 2, kPlaybackTimer = 3 };

// Wake-ups at a due instant, a reading of the program's clock counter. The owner of the timer
// hands each wake-up back to the transport (OnBeatTimer with the beat timer's id, or
// OnPlaybackTimer). A wake-up may come early (a long wait is taken in steps) or late; the
// transport looks at the clock itself.
class CTransportTimer {
public:
    // One wake-up of the timer when the counter reaches due; it replaces any wake-up that timer
    // had been asked for. A due instant already past wakes at once.
    virtual void WakeAt(int timerId, std::int64_t due) = 0;
    virtual void Cancel(int timerId) = 0;

protected:
    ~CTransportTimer() = default;
};
