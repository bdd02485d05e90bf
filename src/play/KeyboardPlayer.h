#pragma once

#include "platform/KeyMessage.h"
#include "play/KeyStateTable.h"
#include "play/VoiceSettings.h"

#include <array>
#include <cstdint>

class CKeyboardPlayerOwner;
class CMidiOut;
class CSentNoteSink;

// What the window does with a key message after the player has had it.
enum class KeyOutcome {
    kPassOn,        // not the player's: the key takes its usual way
    kSwallowed,     // taken (a note, a gap key, Enter, Esc, a repeat), nothing more to do
    kOctaveShown,   // taken; the octave has changed and the window shows it
    kPlayCommand,   // F5: play, if the play command is enabled
    kRecordCommand, // F6: record, if the record command is enabled
    kStopCommand,   // F7: stop
    kKeepCommand,   // F8: keep what was just played as the take
};

// The computer keyboard and the keyboard picture as a MIDI keyboard. It looks keys up in the
// key table, plays their notes with the key shift of the voice and its own octave, keeps the
// note each held key started (the computer keyboard's per key, the picture's mouse note apart)
// so that a release ends that note whatever the octave or shift is by then, swallows repeated
// presses, and releases everything that is held when asked. Every note goes out through the
// port first and is then handed to the sink for the take.
//
// The voice (its channel and key shift are read, its velocity field holds the velocity of the
// last note sent), the octave index (0 to 4 for +2 to -2 octaves) and the held-key flags are
// the window's members, which its controls and panels show; the player works on them.
class CKeyboardPlayer {
public:
    CKeyboardPlayer(CMidiOut& port, VoiceSettings& voice, int& octave, KeyStateTable& keys,
                    CSentNoteSink& sink, CKeyboardPlayerOwner& owner);

    // A key message of the computer keyboard.
    KeyOutcome Key(const KeyMessage& message);
    // A press (key-down) or release (key-up) with the mouse on the keyboard picture, as the
    // picture hands it: the key code of the key under the pointer at the press.
    KeyOutcome PictureKey(const KeyMessage& message);
    // A key message while a take plays: keys play nothing, Enter and Esc do nothing at all, and
    // a held key's release still ends its note. True when the message is taken.
    bool KeyWhilePlaying(const KeyMessage& message);
    // A key message while a popup has the keys: only a held key's release is taken, ending its
    // note.
    bool KeyUnderPopup(const KeyMessage& message);

    // Ends every held note, the computer keyboard's and the mouse's.
    void ReleaseAll();
    // The octave was chosen with its buttons: All Sound Off on the voice's channel.
    void OctaveChosen();
    // All Sound Off on every channel; every held-key flag cleared.
    void AllNotesOff();

private:
    // Sends the note of a base note with the key shift and the octave (a release is a note-on
    // with velocity 0) and hands it to the sink; returns the note, or -1 when the port did not
    // take it.
    int PlayNote(int baseNote, int press);
    KeyOutcome Press(int keyCode, std::int16_t* heldNote);
    bool Release(int keyCode, std::int16_t& heldNote);
    std::int16_t& HeldNote(int keyCode)
    {
        return m_heldNote[static_cast<std::size_t>(keyCode & 0xFF)];
    }
    // Sends a note (velocity 0 for a release) and, once the port has taken it, hands it to the
    // sink; false when the port did not take it.
    bool SendNote(int note, int press);
    KeyOutcome ShiftOctave(int step);

    CMidiOut& m_port;
    VoiceSettings& m_voice;
    int& m_octave;
    KeyStateTable& m_keys;
    CSentNoteSink& m_sink;
    CKeyboardPlayerOwner& m_owner;
    // The note each computer key started, by key code; -1 while it holds none.
    std::array<std::int16_t, 256> m_heldNote;
    // The picture's note and its slot; -1 while the mouse holds none.
    std::int16_t m_mouseNote = -1;
    int m_mouseSlot = -1;
};
