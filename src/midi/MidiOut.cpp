/*
 * Turns musical requests into short messages for the one open device and keeps the table of device
 * names. Note and controller calls build a status byte from the 1-based channel and go through
 * Send and SendShort to the back end; scheduled sends take messages already packed. ListDevices
 * relies on the count that CountDevices stored, so that call comes first, while RefreshDevices
 * does both. With no device open, sends return 1 and the other device calls do nothing or give an
 * empty answer.
 */
#include "midi/MidiOut.h"

#include "midi/OpenFailure.h"
#include "midi/ShortMessage.h"

namespace {

constexpr const char* kMapperName = "MIDI Mapper";

// Cuts a UTF-8 text to at most max bytes without splitting a character.
std::string CutToBytes(std::string text, std::size_t max)
{
    if (text.size() <= max) return text;
    std::size_t end = max;
    // text[end] is the first byte to be cut; while it is a continuation byte, the cut moves back
    // to the character's lead byte. With max 255 and a three-byte character at 254 to 256, the
    // result is 254 bytes long.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

} // namespace

CMidiOut::CMidiOut(CMidiBackend& backend) : m_backend(backend), m_deviceNames{kMapperName} {}

int CMidiOut::CountDevices()
{
    // The result only says whether there is a device; the number itself is kept in m_deviceCount,
    // a negative one as 0.
    const int count = m_backend.GetNumDevs();
    m_deviceCount = count > 0 ? count : 0;
    return m_deviceCount == 0 ? 0 : 1;
}

void CMidiOut::ListDevices()
{
    // The table grows to hold every device, so each position from 0 to the count names one.
    m_deviceNames.assign(static_cast<std::size_t>(m_deviceCount) + 1, std::string());
    // Device i goes to slot i + 1, so three devices fill slots 1 to 3 of four.
    for (int i = 0; i < m_deviceCount; ++i)
        m_deviceNames[static_cast<std::size_t>(i) + 1] =
            CutToBytes(m_backend.GetDevName(i), kNameBytes);
    m_deviceNames[0] = kMapperName;
}

bool CMidiOut::RefreshDevices()
{
    const std::vector<std::string> before = m_deviceNames;
    const int count = m_backend.GetNumDevs();
    m_deviceCount = count > 0 ? count : 0;
    ListDevices();
    // Order and length count too: a device that moved to another position is a change, as
    // positions are what Open takes.
    return m_deviceNames != before;
}

// The reference points into the table and holds only until the names are next listed.
const std::string& CMidiOut::DeviceName(int position) const
{
    static const std::string none;
    if (position < 0 || static_cast<std::size_t>(position) >= m_deviceNames.size()) return none;
    return m_deviceNames[static_cast<std::size_t>(position)];
}

int CMidiOut::Open(int position)
{
    // A position the list does not hold is refused before the back end is asked.
    m_lastOpenResult = 0;
    // Tested before the close below, so a refused position leaves the current device open. A
    // failed open does not: the old device is closed by then.
    if (position > m_deviceCount) return 0;
    if (m_hDevice != 0) Close();

    MidiHandle handle = 0;
    // Position 0 becomes -1, the mapper, and position 3 becomes device 2.
    const int result = m_backend.Open(position - 1, &handle);
    // A zero result without a handle is a failure too, reported as kOpenFailed.
    if (result != 0 || handle == 0) {
        m_hDevice = 0;
        m_lastOpenResult = result != 0 ? result : kOpenFailed;
        return 0;
    }
    m_hDevice = handle;
    m_lastOpenResult = 0;
    return 1;
}

void CMidiOut::Close()
{
    if (m_hDevice == 0) return;
    // Reset needs the handle still open; it silences sounding notes that would otherwise be left
    // hanging.
    m_backend.Reset(m_hDevice);
    m_backend.Close(m_hDevice);
    m_hDevice = 0;
}

int CMidiOut::Send(int status, int data1, int data2)
{
    return SendShort(PackShortMessage(status, data1, data2));
}

int CMidiOut::SendShort(std::uint32_t message)
{
    // A send with no device open is refused, as the platform refuses an invalid handle.
    if (m_hDevice == 0) return 1;
    return m_backend.ShortMsg(m_hDevice, message);
}

int CMidiOut::SendShortAt(std::uint32_t message, std::chrono::steady_clock::time_point due)
{
    if (m_hDevice == 0) return 1;
    return m_backend.ShortMsgAt(m_hDevice, message, due);
}

void CMidiOut::DropScheduled()
{
    if (m_hDevice != 0) m_backend.DropScheduled(m_hDevice);
}

void CMidiOut::PrepareProgram(int channel, int program, int bankMsb)
{
    if (m_hDevice != 0) m_backend.PrepareProgram(m_hDevice, channel, program, bankMsb);
}

std::chrono::nanoseconds CMidiOut::ScheduleLead() const
{
    return m_hDevice != 0 ? m_backend.ScheduleLead(m_hDevice) : std::chrono::nanoseconds{};
}

bool CMidiOut::ReadDeviceTime(CMidiBackend::DeviceTime& time) const
{
    return m_hDevice != 0 && m_backend.ReadDeviceTime(m_hDevice, time);
}

int CMidiOut::SendShortAtDeviceTime(std::uint32_t message, std::int64_t dueNs)
{
    if (m_hDevice == 0) return 1;
    return m_backend.ShortMsgAtDeviceTime(m_hDevice, message, dueNs);
}

int CMidiOut::NoteOn(int note, int velocity, int channel)
{
    // Channel 10 gives status 0x99. Nothing is checked, so the caller keeps channel within 1 to
    // 16; 17 would give 0xA0, a different kind of message.
    return Send(0x90 + channel - 1, note, velocity);
}

int CMidiOut::NoteOff(int note, int channel)
{
    return Send(0x80 + channel - 1, note, 0);
}

void CMidiOut::SelectVoice(int program, int bankMsb, int bankLsb, int channel)
{
    // Checked before the first send, so that a refused request does not leave a bank selected
    // without its program.
    if (program > 128 || channel > 16 || bankMsb > 127 || bankLsb > 127) return;
    // Both bank halves (controllers 0 and 32) precede the program change, because a bank select
    // takes effect only with the next program change.
    Send(0xB0 + channel - 1, 0, bankMsb);
    Send(0xB0 + channel - 1, 32, bankLsb);
    Send(0xC0 + channel - 1, program - 1, 0);
}

void CMidiOut::ProgramChange(int program, int channel)
{
    if (program > 128 || channel > 16) return;
    // Sends no bank, so the program comes from the bank already in force on the channel.
    Send(0xC0 + channel - 1, program - 1, 0);
}

void CMidiOut::SetVolume(int value, int channel)
{
    if (value > 127 || channel > 16) return;
    Send(0xB0 + channel - 1, 7, value);
}

void CMidiOut::PitchBend(int value, int channel)
{
    if (value > 16383 || channel > 16) return;
    // The 14-bit value goes out as two 7-bit halves, low first: the centre, 8192, becomes 0 and
    // 64, and 16383 becomes 127 and 127.
    Send(0xE0 + channel - 1, value & 0x7F, (value >> 7) & 0x7F);
}

void CMidiOut::SetReverb(int value, int channel)
{
    if (value > 127 || channel > 16) return;
    Send(0xB0 + channel - 1, 91, value);
}

void CMidiOut::SetChorus(int value, int channel)
{
    if (value > 127 || channel > 16) return;
    Send(0xB0 + channel - 1, 93, value);
}

void CMidiOut::SetPan(int value, int channel)
{
    if (value > 127 || channel > 16) return;
    Send(0xB0 + channel - 1, 10, value);
}

void CMidiOut::AllSoundOff(int channel)
{
    if (channel > 16) return;
    // Controller 120 cuts the sound at once, release tails included, unlike a note-off.
    Send(0xB0 + channel - 1, 120, 0);
}

void CMidiOut::ResetControllers(int channel)
{
    if (channel > 16) return;
    Send(0xB0 + channel - 1, 121, 0);
}
