// The main window's side of the MIDI input: what came in plays on the device when the input
// could not reach the device itself, and shows on the piano picture.
#include "app/MainDlg.h"

#include "midi/ShortMessage.h"

#include <algorithm>

namespace {

// What a take keeps of the input: notes, sustain and pitch bend.
bool Recordable(std::uint32_t message)
{
    const std::uint8_t kind = ShortMessageStatus(message) & 0xF0;
    return kind == 0x80 || kind == 0x90 || kind == 0xE0 ||
           (kind == 0xB0 && ShortMessageData1(message) == 64);
}

} // namespace

void CMainDlg::OnInputMessage(const MidiInputMessage& message)
{
    if (!message.played) m_midiOut.SendShort(message.message);
    if (Recordable(message.message)) {
        // Recorded at the instant it came in, not when the window saw it: the counter reading
        // of that instant, found from how long ago it was.
        const auto age = std::chrono::steady_clock::now() - message.instant;
        const auto ageNs = std::chrono::duration_cast<std::chrono::nanoseconds>(age).count();
        const auto counts = static_cast<std::int64_t>(
            static_cast<long double>(std::max<std::int64_t>(0, ageNs)) * m_clock.Frequency() /
            1e9L);
        // A key release is kept as a note-on of velocity 0, as the computer keys' are.
        std::uint8_t status = ShortMessageStatus(message.message);
        std::uint8_t data2 = ShortMessageData2(message.message);
        if ((status & 0xF0) == 0x80) {
            status = static_cast<std::uint8_t>(0x90 | (status & 0x0F));
            data2 = 0;
        }
        m_transport.Record(status, ShortMessageData1(message.message), data2,
                           m_clock.Counter() - counts);
    }
    if (m_inputKeys.Follow(message.message, m_voice.keyShift, m_octave, m_keyState))
        InvalidateKeyWnd();
}

void CMainDlg::OnInputReleased()
{
    if (m_inputKeys.Clear(m_keyState)) InvalidateKeyWnd();
}
