/*
 * Turns key messages into MIDI notes and tells the caller what is left to do with each key. Key()
 * and PictureKey() share Press() and Release(), but the computer keyboard remembers a note per key
 * code while the picture remembers a single one. Every note, pressed or released, passes through
 * SendNote(), which hands it to the sink only after the port has taken it. The remembered note,
 * not the current shift or octave, decides what a release sends.
 */
#include "play/KeyboardPlayer.h"

#include "midi/MidiOut.h"
#include "play/KeyTable.h"
#include "play/KeyboardPlayerOwner.h"
#include "play/SentNoteSink.h"

namespace {

// The index runs against the pitch: 0 is the highest octave setting and 4 the lowest.
constexpr int kHighestOctave = 0; // "+2"
constexpr int kLowestOctave = 4;  // "-2"

bool IsKeyUp(const KeyMessage& message)
{
    return message.message == KeyMessage::kKeyUp || message.message == KeyMessage::kSysKeyUp;
}

} // namespace

CKeyboardPlayer::CKeyboardPlayer(CMidiOut& port, VoiceSettings& voice, int& octave,
                                 KeyStateTable& keys, CSentNoteSink& sink,
                                 CKeyboardPlayerOwner& owner)
    : m_port(port), m_voice(voice), m_octave(octave), m_keys(keys), m_sink(sink), m_owner(owner)
{
    // 0 is a valid MIDI note, so an idle key is marked with -1.
    m_heldNote.fill(-1);
}

KeyOutcome CKeyboardPlayer::Key(const KeyMessage& message)
{
    const int code = message.keyCode;
    if (message.message == KeyMessage::kKeyDown) {
        // A repeat does nothing, whatever the key.
        if (message.IsRepeat()) return KeyOutcome::kSwallowed;
        if (FindPlayingKey(code)) return Press(code, &HeldNote(code));
        if (IsGapKey(code) || code == kVkReturn || code == kVkEscape) return KeyOutcome::kSwallowed;
        switch (code) {
        case kVkAdd:
            // Keypad + lowers the index, which raises the pitch.
            return ShiftOctave(-1);
        case kVkSubtract:
            return ShiftOctave(+1);
        case kVkF5:
            return KeyOutcome::kPlayCommand;
        case kVkF6:
            return KeyOutcome::kRecordCommand;
        case kVkF7:
            return KeyOutcome::kStopCommand;
        case kVkF8:
            return KeyOutcome::kKeepCommand;
        default:
            return KeyOutcome::kPassOn;
        }
    }
    if (message.message == KeyMessage::kKeyUp) {
        if (FindPlayingKey(code)) {
            Release(code, HeldNote(code));
            return KeyOutcome::kSwallowed;
        }
        return IsGapKey(code) ? KeyOutcome::kSwallowed : KeyOutcome::kPassOn;
    }
    return KeyOutcome::kPassOn; // system keys (Alt held) take their usual way
}

KeyOutcome CKeyboardPlayer::PictureKey(const KeyMessage& message)
{
    if (!FindPlayingKey(message.keyCode)) return KeyOutcome::kPassOn;
    if (message.message == KeyMessage::kKeyDown) {
        // The picture plays one note at a time; one still held (its release lost on the way)
        // ends once the new note has gone out.
        const std::int16_t before = m_mouseNote;
        // Press() overwrites both mouse members, so the old values are saved first.
        const int slotBefore = m_mouseSlot;
        const KeyOutcome outcome = Press(message.keyCode, nullptr);
        // When the new press gives the same note, no release goes out, as it would cut off the
        // note just started.
        if (before >= 0 && before != m_mouseNote) SendNote(before, 0);
        if (slotBefore >= 0 && slotBefore != m_mouseSlot) m_keys.keys[slotBefore] = 0;
        return outcome;
    }
    if (message.message == KeyMessage::kKeyUp) {
        Release(message.keyCode, m_mouseNote);
        m_mouseSlot = -1;
        return KeyOutcome::kSwallowed;
    }
    return KeyOutcome::kPassOn;
}

bool CKeyboardPlayer::KeyWhilePlaying(const KeyMessage& message)
{
    if (KeyUnderPopup(message)) return true;
    return message.keyCode == kVkReturn || message.keyCode == kVkEscape;
}

bool CKeyboardPlayer::KeyUnderPopup(const KeyMessage& message)
{
    // System key-ups count here too, so a key let go while Alt is down still ends its note.
    if (!IsKeyUp(message) || !FindPlayingKey(message.keyCode)) return false;
    std::int16_t& held = HeldNote(message.keyCode);
    if (held < 0) return false;
    Release(message.keyCode, held);
    return true;
}

KeyOutcome CKeyboardPlayer::Press(int keyCode, std::int16_t* heldNote)
{
    // The callers have already looked the code up, so the result is used without a null check; a
    // new caller must do the same.
    const PlayingKey* key = FindPlayingKey(keyCode);
    // The note goes out first; the flags and the picture follow. A note the port did not take
    // is not held, so that no release goes out for it.
    const int note = PlayNote(key->baseNote, 1);
    // A null heldNote marks a press on the picture, whose note and slot have members of their own.
    if (heldNote) {
        *heldNote = static_cast<std::int16_t>(note);
    } else {
        m_mouseNote = static_cast<std::int16_t>(note);
        m_mouseSlot = key->slot;
    }
    m_keys.keys[key->slot] = 1;
    m_owner.HeldKeysChanged();
    return KeyOutcome::kSwallowed;
}

bool CKeyboardPlayer::Release(int keyCode, std::int16_t& heldNote)
{
    // The release ends the note its press started, whatever the octave or shift is now.
    const bool held = heldNote >= 0;
    // With no note held, nothing is sent, but the key's flag is still cleared and the owner told.
    if (held) SendNote(heldNote, 0);
    heldNote = -1;
    m_keys.keys[FindPlayingKey(keyCode)->slot] = 0;
    m_owner.HeldKeysChanged();
    return held;
}

int CKeyboardPlayer::PlayNote(int baseNote, int press)
{
    // Base note 60 with no shift plays 72 at index 1, 60 at index 2 and 36 at index 4.
    const int note = baseNote + m_voice.keyShift + (2 - m_octave) * 12;
    return SendNote(note, press) ? note : -1;
}

bool CKeyboardPlayer::SendNote(int note, int press)
{
    // The shared voice is changed on each send, so after a release its velocity reads 0.
    m_voice.velocity =
        press ? static_cast<std::int8_t>(m_owner.VelocitySetting() & 0xFF) : std::int8_t{0};
    // A result other than 0 means the port did not take the note, and the sink must not get it.
    if (m_port.NoteOn(note, m_voice.velocity, m_voice.channel) != 0) return false;
    // Channels count from 1, so channel 10 gives status 0x99. A release is handed on as this same
    // note-on status with velocity 0.
    m_sink.NoteSent(static_cast<std::uint8_t>(0x90 + m_voice.channel - 1),
                    static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(m_voice.velocity));
    return true;
}

void CKeyboardPlayer::ReleaseAll()
{
    bool released = false;
    for (int code = 0; code < static_cast<int>(m_heldNote.size()); ++code) {
        std::int16_t& held = HeldNote(code);
        if (held < 0) continue;
        SendNote(held, 0);
        held = -1;
        if (const PlayingKey* key = FindPlayingKey(code)) m_keys.keys[key->slot] = 0;
        released = true;
    }
    if (m_mouseNote >= 0) {
        SendNote(m_mouseNote, 0);
        // Cleared along with the slot, so a later picture key-up finds no note and sends no second
        // release.
        m_mouseNote = -1;
        m_keys.keys[m_mouseSlot] = 0;
        m_mouseSlot = -1;
        released = true;
    }
    // One notice covers all the keys released above, and none goes out when nothing was held.
    if (released) m_owner.HeldKeysChanged();
}

KeyOutcome CKeyboardPlayer::ShiftOctave(int step)
{
    const int octave = m_octave + step;
    // At either end the key is taken and changes nothing.
    if (octave < kHighestOctave || octave > kLowestOctave) return KeyOutcome::kSwallowed;
    m_octave = octave;
    // Notes of keys still down fall silent but stay remembered, so their key-up still sends a
    // release.
    m_port.AllSoundOff(m_voice.channel);
    return KeyOutcome::kOctaveShown;
}

void CKeyboardPlayer::OctaveChosen()
{
    m_port.AllSoundOff(m_voice.channel);
}

void CKeyboardPlayer::AllNotesOff()
{
    for (int channel = 1; channel <= 16; ++channel)
        m_port.AllSoundOff(channel);
    // This clears only the flags; the notes remembered for held keys stay until their release or
    // ReleaseAll().
    m_keys.Clear();
    m_owner.HeldKeysChanged();
}
