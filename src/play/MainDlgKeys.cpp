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
#include <QComboBox>
#include <QKeyEvent>

CMainDlg::KeyRoute CMainDlg::KeyRouteOf(QObject* watched) const
{
    if (!watched->isWidgetType()) return KeyRoute::kNone;
    auto* widget = static_cast<QWidget*>(watched);
    // Only the first delivery: Qt hands an unused key on to the parents, and the hook must see
    // each key message once.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        // An open popup has the keys, first for its own focus widget.
        QWidget* first = popup->focusWidget() ? popup->focusWidget() : popup;
        if (widget != first) return KeyRoute::kNone;
        // A list's drop-down leaves the keyboard with its list control, a child of this window.
        const auto* list = qobject_cast<const QComboBox*>(popup->parentWidget());
        if (list && isAncestorOf(list)) return KeyRoute::kHook;
        // Any other popup (the right-button menu among them) takes its keys as menus do; only
        // the release of a key that was held when it opened still ends its note.
        return KeyRoute::kReleasesOnly;
    }
    if (widget != this && !isAncestorOf(widget)) return KeyRoute::kNone;
    QWidget* focus = QApplication::focusWidget();
    const bool first = focus ? widget == focus : widget == this;
    return first ? KeyRoute::kHook : KeyRoute::kNone;
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QDialog::eventFilter(watched, event);
    const KeyRoute route = KeyRouteOf(watched);
    if (route == KeyRoute::kNone) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Without detectable auto-repeat a held key repeats as release and press pairs, which Qt
    // marks where it can; those releases are not real.
    if (type == QEvent::KeyRelease && key->isAutoRepeat()) return route == KeyRoute::kHook;
    const KeyMessage message = m_keyReader.Read(*key);
    const bool release =
        message.message == KeyMessage::kKeyUp || message.message == KeyMessage::kSysKeyUp;
    if (route == KeyRoute::kReleasesOnly) return release && ReleaseHeldKey(message.keyCode);
    if (GetTransportMode() == kTransportPlaying) {
        // While a take plays, keys go to the control with the focus and play nothing; a held
        // key's release still ends its note. Enter and Esc do nothing at all: the window is
        // never closed by them.
        if (release && ReleaseHeldKey(message.keyCode)) return true;
        return message.keyCode == kVkReturn || message.keyCode == kVkEscape;
    }
    return PreTranslateMessage(message) != 0;
}

int CMainDlg::PreTranslateMessage(const KeyMessage& message)
{
    const int code = message.keyCode;
    const bool fromPicture = message.IsFromPicture();
    if (message.message == KeyMessage::kKeyDown) {
        if (message.IsRepeat()) return 1;
        if (const PlayingKey* key = FindPlayingKey(code)) {
            const int note = PlayNote(key->baseNote, 1);
            if (fromPicture) {
                // The picture plays one note at a time: a press without a release between
                // (the pointer lost on the way) ends the one before.
                if (m_mouseNote >= 0 && m_mouseNote != note) SendNote(m_mouseNote, 0);
                m_mouseNote = static_cast<std::int16_t>(note);
                m_mouseSlot = key->slot;
            } else {
                m_heldNote[static_cast<std::size_t>(code)] = static_cast<std::int16_t>(note);
            }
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
            // The release ends the note its press started, whatever the octave or shift is now.
            std::int16_t& held =
                fromPicture ? m_mouseNote : m_heldNote[static_cast<std::size_t>(code)];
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

bool CMainDlg::ReleaseHeldKey(int keyCode)
{
    const PlayingKey* key = FindPlayingKey(keyCode);
    if (key == nullptr) return false;
    std::int16_t& held = m_heldNote[static_cast<std::size_t>(keyCode)];
    if (held < 0) return false;
    SendNote(held, 0);
    held = -1;
    m_keyState.keys[key->slot] = 0;
    InvalidateKeyWnd();
    return true;
}

void CMainDlg::ReleaseHeldKeys()
{
    m_keyReader.ForgetKeys();
    bool released = false;
    for (int code = 0; code < static_cast<int>(m_heldNote.size()); ++code) {
        std::int16_t& held = m_heldNote[static_cast<std::size_t>(code)];
        if (held < 0) continue;
        SendNote(held, 0);
        held = -1;
        if (const PlayingKey* key = FindPlayingKey(code)) m_keyState.keys[key->slot] = 0;
        released = true;
    }
    if (m_mouseNote >= 0) {
        SendNote(m_mouseNote, 0);
        m_mouseNote = -1;
        m_keyState.keys[m_mouseSlot] = 0;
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
    for (int channel = 1; channel <= 16; ++channel)
        m_midiOut.AllSoundOff(channel);
    m_keyState.Clear();
    InvalidateKeyWnd();
}

void CMainDlg::InvalidateKeyWnd()
{
    if (m_pKeyWnd) m_pKeyWnd->update();
}
