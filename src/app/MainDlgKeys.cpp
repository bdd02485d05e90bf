// The main window's side of the keyboard: which key events reach the pre-translation hook, the
// hook itself, the note, octave and all-notes-off handlers, all handing their work to the
// keyboard player.
#include "app/MainDlg.h"

#include "panels/KeyWnd.h"
#include "platform/ButtonBar.h"
#include "platform/UpDown.h"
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
        // A popup of another window (a dialog's list, say) is none of this window's business.
        if (!isActiveWindow()) return KeyRoute::kNone;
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
    if (route == KeyRoute::kReleasesOnly) return m_player.KeyUnderPopup(message);
    if (GetTransportMode() == kTransportPlaying) return m_player.KeyWhilePlaying(message);
    return PreTranslateMessage(message) != 0;
}

int CMainDlg::PreTranslateMessage(const KeyMessage& message)
{
    const KeyOutcome outcome =
        message.IsFromPicture() ? m_player.PictureKey(message) : m_player.Key(message);
    switch (outcome) {
    case KeyOutcome::kPassOn:
        return 0;
    case KeyOutcome::kSwallowed:
        break;
    case KeyOutcome::kOctaveShown:
        UpdateData(false);
        break;
    case KeyOutcome::kPlayCommand:
        if (m_wndToolBar && m_wndToolBar->IsButtonEnabled(kIdPlay)) OnPlay();
        break;
    case KeyOutcome::kRecordCommand:
        if (m_wndToolBar && m_wndToolBar->IsButtonEnabled(kIdRecord)) OnRecord();
        break;
    case KeyOutcome::kStopCommand:
        OnStop();
        break;
    case KeyOutcome::kKeepCommand:
        OnKeep();
        break;
    }
    return 1;
}

void CMainDlg::changeEvent(QEvent* event)
{
    // Keys still held when the window loses the keyboard never send their release here, so
    // they are released now, and forgotten.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        m_keyReader.ForgetKeys();
        m_player.ReleaseAll();
    }
    QDialog::changeEvent(event);
}

void CMainDlg::OnOctave()
{
    UpdateData(true);
    m_player.OctaveChosen();
}

void CMainDlg::OnAllNotesOff()
{
    m_player.AllNotesOff();
}

int CMainDlg::VelocitySetting() const
{
    return m_velocitySpin->GetPos();
}

void CMainDlg::HeldKeysChanged()
{
    InvalidateKeyWnd();
}

void CMainDlg::NoteSent(std::uint8_t status, std::uint8_t note, std::uint8_t velocity)
{
    RecordStep(status, note, velocity);
}

void CMainDlg::InvalidateKeyWnd()
{
    if (m_pKeyWnd) m_pKeyWnd->update();
}
