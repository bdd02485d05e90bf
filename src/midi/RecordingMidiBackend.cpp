/*
 * Imitates a MIDI output by appending each successful call to m_calls and sounding nothing. Open
 * makes one device current in m_open; ShortMsg, Reset and Close then accept only the handle
 * derived from that id, and otherwise return 1 and record nothing. Close makes room for the next
 * Open.
 */
#include "midi/RecordingMidiBackend.h"

namespace {
// Handles are the device id shifted past 0, so that the mapper (-1) gets a non-zero handle.
MidiHandle HandleOf(int id)
{
    return static_cast<MidiHandle>(id + 2);
}
int IdOf(MidiHandle handle)
{
    return static_cast<int>(handle) - 2;
}
} // namespace

CRecordingMidiBackend::CRecordingMidiBackend(std::vector<std::string> deviceNames)
    : m_deviceNames(std::move(deviceNames))
{
    m_calls.reserve(1 << 16);
}

int CRecordingMidiBackend::GetNumDevs()
{
    return static_cast<int>(m_deviceNames.size());
}

std::string CRecordingMidiBackend::GetDevName(int id)
{
    if (id < 0 || id >= GetNumDevs()) return {};
    return m_deviceNames[static_cast<std::size_t>(id)];
}

int CRecordingMidiBackend::Open(int id, MidiHandle* handle)
{
    // Tested first, so a listed id gives m_failingResult even when it is out of range or another
    // device is open.
    if (m_failingIds.count(id)) return m_failingResult;
    if (id < -1 || id >= GetNumDevs() || m_open != kNone) return 1;
    m_open = id;
    *handle = HandleOf(id);
    m_calls.push_back({Call::Open, id, 0});
    return 0;
}

int CRecordingMidiBackend::ShortMsg(MidiHandle handle, std::uint32_t message)
{
    // Handle 0 decodes to -2, which equals kNone, so without the zero test it would be accepted
    // while nothing is open.
    if (handle == 0 || IdOf(handle) != m_open) return 1;
    m_calls.push_back({Call::ShortMsg, m_open, message});
    return 0;
}

int CRecordingMidiBackend::Reset(MidiHandle handle)
{
    if (handle == 0 || IdOf(handle) != m_open) return 1;
    m_calls.push_back({Call::Reset, m_open, 0});
    return 0;
}

int CRecordingMidiBackend::Close(MidiHandle handle)
{
    if (handle == 0 || IdOf(handle) != m_open) return 1;
    m_calls.push_back({Call::Close, m_open, 0});
    m_open = kNone;
    return 0;
}

std::vector<std::uint32_t> CRecordingMidiBackend::Messages() const
{
    std::vector<std::uint32_t> messages;
    for (const Call& call : m_calls)
        if (call.kind == Call::ShortMsg) messages.push_back(call.message);
    return messages;
}

int CRecordingMidiBackend::OpenDevice() const
{
    return m_open;
}
