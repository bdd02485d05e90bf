// The computer keyboard as a MIDI keyboard: the main window's pre-translation hook, the note
// it plays, the octave buttons and the all-notes-off command.
#include "app/MainDlg.h"

#include "panels/KeyWnd.h"
#include "platform/ButtonBar.h"
#include "platform/QtKeys.h"
#include "platform/UpDown.h"
#include "play/KeyTable.h"
#include "record/TransportMode.h"
#include "res/DialogTemplates.h"

#include <QApplication>
#include <QKeyEvent>

bool CMainDlg::IsOwnKeyEvent(QObject* watched) const
{
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != this && !isAncestorOf(widget)) return false;
    // Only the first delivery: Qt hands an unused key on to the parents, and the hook must see
    // each key message once.
    QWidget* focus = QApplication::focusWidget();
    return focus ? widget == focus : widget == this;
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && IsOwnKeyEvent(watched) &&
        GetTransportMode() != kTransportPlaying) {
        // While a take plays, keys go straight to the control with the focus.
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key repeats on X11 as release and press pairs; the releases are not real.
        if (type == QEvent::KeyRelease && key->isAutoRepeat()) return true;
        const KeyMessage message = KeyMessageOf(*key);
        if (m_pendingRelease.message != 0) {
            // A press of the key just released, at the very same time, is the other half of a
            // repeat pair that Qt could not see as one: neither half is real.
            if (type == QEvent::KeyPress && message.keyCode == m_pendingRelease.keyCode &&
                key->timestamp() == m_pendingReleaseTime) {
                m_pendingRelease = KeyMessage();
                m_pendingReleaseTimer.stop();
                return true;
            }
            FlushPendingRelease();
        }
        if (type == QEvent::KeyRelease && key->spontaneous() && m_holdX11Releases &&
            message.message == KeyMessage::kKeyUp && FindPlayingKey(message.keyCode)) {
            m_pendingRelease = message;
            m_pendingReleaseTime = key->timestamp();
            m_pendingReleaseCounter = m_clock.Counter();
            m_pendingReleaseTimer.start();
            return true;
        }
        return PreTranslateMessage(message) != 0;
    }
    return QDialog::eventFilter(watched, event);
}

void CMainDlg::FlushPendingRelease()
{
    m_pendingReleaseTimer.stop();
    const KeyMessage release = m_pendingRelease;
    m_pendingRelease = KeyMessage();
    if (release.message == 0) return;
    m_keyEventCounter = m_pendingReleaseCounter;
    PreTranslateMessage(release);
    m_keyEventCounter = 0;
}

int CMainDlg::PreTranslateMessage(const KeyMessage& message)
{
    const int code = message.keyCode;
    if (message.message == KeyMessage::kKeyDown) {
        if (message.IsRepeat()) return 1;
        if (const PlayingKey* key = FindPlayingKey(code)) {
            const int note = PlayNote(key->baseNote, 1);
            m_heldNote[static_cast<std::size_t>(code)] = static_cast<std::int16_t>(note);
            m_keyState.keys[key->slot] = 1;
            InvalidateKeyWnd();
            return 1;
        }
        if (IsGapKey(code) || code == kVkReturn || code == kVkEscape) return 1;
        switch (code) {
        case kVkAdd:
            if (m_octave > 0) {
                --m_octave;
                m_midiOut.AllSoundOff(m_voice.channel);
                UpdateData(false);
            }
            return 1;
        case kVkSubtract:
            if (m_octave < 4) {
                ++m_octave;
                m_midiOut.AllSoundOff(m_voice.channel);
                UpdateData(false);
            }
            return 1;
        case kVkF5:
            if (m_wndToolBar && m_wndToolBar->IsButtonEnabled(kIdPlay)) OnPlay();
            return 1;
        case kVkF6:
            if (m_wndToolBar && m_wndToolBar->IsButtonEnabled(kIdRecord)) OnRecord();
            return 1;
        case kVkF7:
            OnStop();
            return 1;
        default:
            return 0;
        }
    }
    if (message.message == KeyMessage::kKeyUp) {
        if (const PlayingKey* key = FindPlayingKey(code)) {
            // The release ends the note this key started, whatever the octave or shift is now.
            std::int16_t& held = m_heldNote[static_cast<std::size_t>(code)];
            if (held >= 0) SendNote(held, 0);
            held = -1;
            m_keyState.keys[key->slot] = 0;
            InvalidateKeyWnd();
            return 1;
        }
        if (IsGapKey(code)) return 1;
        return 0;
    }
    return 0; // system keys (Alt held) and everything else take their usual way
}

int CMainDlg::PlayNote(int baseNote, int press)
{
    const int note = baseNote + m_voice.keyShift + (2 - m_octave) * 12;
    SendNote(note, press);
    return note;
}

void CMainDlg::SendNote(int note, int press)
{
    m_voice.velocity =
        press ? static_cast<std::int8_t>(m_velocitySpin->GetPos() & 0xFF) : std::int8_t{0};
    m_midiOut.NoteOn(note, m_voice.velocity, m_voice.channel);
    RecordStep(static_cast<std::uint8_t>(0x90 + m_voice.channel - 1),
               static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(m_voice.velocity));
}

void CMainDlg::ReleaseHeldKeys()
{
    FlushPendingRelease();
    bool released = false;
    for (int code = 0; code < static_cast<int>(m_heldNote.size()); ++code) {
        std::int16_t& held = m_heldNote[static_cast<std::size_t>(code)];
        if (held < 0) continue;
        SendNote(held, 0);
        held = -1;
        if (const PlayingKey* key = FindPlayingKey(code)) m_keyState.keys[key->slot] = 0;
        released = true;
    }
    if (released) InvalidateKeyWnd();
}

void CMainDlg::changeEvent(QEvent* event)
{
    // Keys still held when the window loses the keyboard never send their release here, so
    // they are released now.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) ReleaseHeldKeys();
    QDialog::changeEvent(event);
}

void CMainDlg::OnOctave()
{
    UpdateData(true);
    m_midiOut.AllSoundOff(m_voice.channel);
}

void CMainDlg::OnAllNotesOff()
{
    for (int channel = 1; channel <= 16; ++channel) m_midiOut.AllSoundOff(channel);
    m_keyState.Clear();
    InvalidateKeyWnd();
}

void CMainDlg::InvalidateKeyWnd()
{
    if (m_pKeyWnd) m_pKeyWnd->update();
}
