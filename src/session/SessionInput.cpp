// The session's MIDI input: what came in plays on the device when the input could not reach the
// device itself, is recorded at the instant it came in and shows on the piano picture; the
// ports connected to the input are remembered in the settings file. And the device list, read
// again as ports come and go.
#include "session/Session.h"

#include "midi/MidiInput.h"
#include "midi/ShortMessage.h"
#include "platform/Clock.h"
#include "record/TakeNotes.h"
#include "record/TransportMode.h"
#include "settings/InputPorts.h"
#include "settings/SettingsFile.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace {

// What a take keeps of the input: notes, sustain and pitch bend.
bool Recordable(std::uint32_t message)
{
    const std::uint8_t kind = ShortMessageStatus(message) & 0xF0;
    return kind == 0x80 || kind == 0x90 || kind == 0xE0 ||
           (kind == 0xB0 && ShortMessageData1(message) == 64);
}

bool Holds(const std::vector<std::string>& ports, const std::string& port)
{
    return std::find(ports.begin(), ports.end(), port) != ports.end();
}

} // namespace

void CSession::StartInput(CMidiInput& input)
{
    m_input = &input;
    m_input->Open();
    InputFollowsVoice();
    m_rememberedInputs = LoadInputPorts(m_iniPath);
    ConnectRemembered();
}

void CSession::InputWoke()
{
    if (!m_input) return;
    MidiInputMessage batch[256];
    const std::size_t taken = m_input->Take(batch, std::size(batch));
    for (std::size_t i = 0; i < taken; ++i)
        InputMessage(batch[i]);
    if (m_input->TakePortsChanged()) ConnectRemembered();
}

void CSession::InputMessage(const MidiInputMessage& message)
{
    if (!message.played) m_midiOut.SendShort(message.message);
    if (Recordable(message.message)) {
        // Recorded at the instant it came in, not when the session saw it: the counter reading
        // of that instant, found from how long ago it was.
        // On the device's clock, its frame gives that instant exactly.
        const auto age = std::chrono::steady_clock::now() - message.instant;
        const auto ageNs = std::chrono::duration_cast<std::chrono::nanoseconds>(age).count();
        const auto counts = static_cast<std::int64_t>(
            static_cast<long double>(std::max<std::int64_t>(0, ageNs)) * m_deviceClock.Frequency() /
            1e9L);
        const std::int64_t at = m_deviceClock.OnDevice() && message.deviceNs >= 0
                                    ? m_deviceClock.FromDeviceTime(message.deviceNs)
                                    : m_deviceClock.Counter() - counts;
        // A key release is kept as a note-on of velocity 0, as the computer keys' are.
        std::uint8_t status = ShortMessageStatus(message.message);
        std::uint8_t data2 = ShortMessageData2(message.message);
        if ((status & 0xF0) == 0x80) {
            status = static_cast<std::uint8_t>(0x90 | (status & 0x0F));
            data2 = 0;
        }
        m_transport.Record(status, ShortMessageData1(message.message), data2, at);
        // Outside a take it is kept with what the keys played, at the same instant.
        if (m_transport.Mode() == kTransportIdle)
            m_history.Add(PackShortMessage(status, ShortMessageData1(message.message), data2), at,
                          VoiceForTake());
        // The pedal held when a recording starts is held in its count-in.
        if (IsSustain(message.message)) m_inputPedal[status & 0x0F] = data2;
    }
    if (m_inputKeys.Follow(message.message, m_voice.keyShift, m_octave, m_keyState))
        Changed(SessionChange::kHeldKeys);
}

void CSession::InputPedalIntoCountIn()
{
    const std::int64_t now = m_deviceClock.Counter();
    for (int channel0 = 0; channel0 < 16; ++channel0)
        if (m_inputPedal[channel0] >= 64)
            m_transport.Record(static_cast<std::uint8_t>(0xB0 | channel0), 64,
                               m_inputPedal[channel0], now);
}

void CSession::ReopenInput()
{
    if (!m_input || m_input->IsOpen()) return;
    // What was connected when the server went is connected again on the new one.
    if (m_input->Open()) ConnectRemembered();
}

void CSession::CloseInput()
{
    if (!m_input) return;
    // Without JACK now, the ports remembered stay as they are.
    if (m_input->IsOpen()) {
        // The ports connected now, and those remembered that are not there (their program is
        // not running): they were not taken away, so they stay remembered. A port that is there
        // and was disconnected by hand is forgotten.
        std::vector<std::string> ports = m_input->Connections();
        for (const std::string& port : m_rememberedInputs)
            if (!Holds(ports, port) && !m_input->HasPort(port)) ports.push_back(port);
        SaveInputPorts(m_iniPath, ports);
    }
    // The notes it holds end before its ports close; while JACK's output stays open, the next
    // cycle ends them, before the device's own reset.
    m_input->Release();
    m_inputKeys.Clear(m_keyState);
    m_inputPedal.fill(0);
    m_input->Close();
    m_input = nullptr;
}

void CSession::InputFollowsVoice()
{
    if (m_input) m_input->SetVoice(m_voice.channel, m_voice.keyShift);
}

void CSession::ConnectRemembered()
{
    // A port connected by hand meanwhile is remembered too, so it comes back like the others.
    for (std::string& port : m_input->Connections())
        if (!Holds(m_rememberedInputs, port)) m_rememberedInputs.push_back(std::move(port));
    for (const std::string& port : m_rememberedInputs)
        m_input->ConnectFrom(port);
}

bool CSession::RefreshDevices(SessionResult& opened)
{
    const std::string chosen = m_midiOut.DeviceName(m_deviceIndex);
    if (!m_midiOut.RefreshDevices()) return false;
    int position = -1;
    for (int i = 0; i <= m_midiOut.DeviceCount() && position < 0; ++i)
        if (m_midiOut.DeviceName(i) == chosen) position = i;
    if (position < 0) {
        // The chosen device went: the mapper takes its place, as at start-up.
        opened = ChooseDevice(0);
        return true;
    }
    // The settings name the device by its place in the list, which may have moved.
    if (position != m_deviceIndex) {
        m_deviceIndex = position;
        SaveDeviceIndex(m_iniPath, m_deviceIndex);
    }
    return true;
}
