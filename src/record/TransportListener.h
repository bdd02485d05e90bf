#pragma once

#include "record/TakeVoice.h"

// What the transport asks of the window that shows it.
class CTransportListener {
public:
    // The record, play and save buttons are to be enabled (true) or disabled; the stop button
    // is always enabled.
    virtual void OnTransportButtons(bool record, bool play, bool save) = 0;
    // What the LCD panel shows (the mode, tempo, bar and beat) may have changed: repaint it.
    virtual void OnTransportDisplay() = 0;
    // Playback's clean-up has silenced every channel: no key shows as held any more.
    virtual void OnPlaybackSilenced() = 0;
    // The voice the take that begins now starts with.
    virtual TakeVoice VoiceForTake() const = 0;

protected:
    ~CTransportListener() = default;
};
