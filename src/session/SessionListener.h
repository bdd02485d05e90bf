#pragma once

// What in the session has changed, for whoever shows it.
enum class SessionChange {
    kHeldKeys,         // the held-key flags: the keyboard picture
    kDisplay,          // what the LCD panel shows: the voice, the mode, tempo, bar and beat
    kOctave,           // the octave: its buttons
    kTransportButtons, // whether record, play and save can be used
};

// Who shows the session: the main window. The session tells it of every change it makes by
// itself (from a key, a timer, the transport), and asks it for the velocity setting, which the
// player reads from its control at each press.
class CSessionListener {
public:
    virtual void SessionChanged(SessionChange what) = 0;
    // The velocity setting at this moment, 0 to 127.
    virtual int VelocitySetting() const = 0;

protected:
    ~CSessionListener() = default;
};
