// The session's end when nobody asked for it (a signal, the display gone): every note ends and
// an unsaved take is kept in the recovery folder.
#include "session/Session.h"

#include "record/TransportMode.h"
#include "recovery/TakeRecovery.h"

#include <ctime>

std::optional<RecoveryWrite> CSession::EndUnattended()
{
    if (m_endedUnattended) return std::nullopt;
    m_endedUnattended = true;
    // Held keys end their notes (into the take while one records), the transport stops with
    // its metronome and playback's clean-up goes out.
    m_player.ReleaseAll();
    // The input's held notes end too and its connections are remembered, as on a close: a
    // lost display ends the program without coming back to the window's closing.
    CloseInput();
    if (Mode() != kTransportIdle) m_transport.Stop();
    std::optional<RecoveryWrite> written;
    if (m_recBuffer.Unsaved()) written = WriteRecoveredTake(m_recBuffer, std::time(nullptr));
    // The reset ends with a note-off whatever still sounds, playback's notes among them, before
    // any clean-up could make the device forget them; then the port is closed.
    m_midiOut.Close();
    m_transport.Close();
    return written;
}
