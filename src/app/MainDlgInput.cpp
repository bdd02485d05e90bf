// The main window's side of the MIDI input: what came in plays on the device when the input
// could not reach the device itself, and shows on the piano picture.
#include "app/MainDlg.h"

void CMainDlg::OnInputMessage(const MidiInputMessage& message)
{
    if (!message.played) m_midiOut.SendShort(message.message);
    if (m_inputKeys.Follow(message.message, m_voice.keyShift, m_octave, m_keyState))
        InvalidateKeyWnd();
}

void CMainDlg::OnInputReleased()
{
    if (m_inputKeys.Clear(m_keyState)) InvalidateKeyWnd();
}
