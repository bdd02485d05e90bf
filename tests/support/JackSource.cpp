/*
 * Sends bursts of MIDI messages from a JACK client in the caller's process and reports the frame
 * their cycle began on. The sending thread hands a burst over under a lock and raises a flag;
 * JACK's process thread writes the burst, stores the frame and lowers the flag, which the sender
 * polls for. A client must be open before it can connect or send.
 */
#include "support/JackSource.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <chrono>
#include <thread>

namespace {

int ProcessCallback(jack_nframes_t frames, void* self)
{
    return static_cast<CJackSource*>(self)->Process(frames);
}

} // namespace

CJackSource::CJackSource(std::string name) : m_name(std::move(name)) {}

CJackSource::~CJackSource()
{
    Close();
}

bool CJackSource::Open()
{
    if (m_client) return true;
    m_client = jack_client_open(m_name.c_str(), JackNoStartServer, nullptr);
    if (!m_client) return false;
    m_port = jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // The callback has to be set before activation, as JACK refuses it on an active client.
    if (!m_port || jack_set_process_callback(m_client, &ProcessCallback, this) != 0 ||
        jack_activate(m_client) != 0) {
        Close();
        return false;
    }
    return true;
}

void CJackSource::Close()
{
    if (!m_client) return;
    // Closing ends the callbacks, which use both pointers, so these are cleared only afterwards.
    jack_client_close(m_client);
    m_client = nullptr;
    m_port = nullptr;
}

bool CJackSource::ConnectTo(const std::string& destination)
{
    if (!m_client) return false;
    const int result = jack_connect(m_client, jack_port_name(m_port), destination.c_str());
    // A connection that already exists counts as success.
    return result == 0 || result == EEXIST;
}

std::uint32_t CJackSource::Period() const
{
    return m_client ? jack_get_buffer_size(m_client) : 0;
}

long long CJackSource::SendInOneCycle(const std::vector<Message>& messages)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_burst = messages;
        // Reset before the flag goes up, so a time-out gives -1, not the frame of an earlier
        // burst.
        m_sentFrame.store(-1);
        m_ready.store(true, std::memory_order_release);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (m_ready.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return m_sentFrame.load();
}

int CJackSource::Process(std::uint32_t frames)
{
    void* buffer = jack_port_get_buffer(m_port, frames);
    // Needed in every cycle, even an idle one, or old events could go out again.
    jack_midi_clear_buffer(buffer);
    if (!m_ready.load(std::memory_order_acquire)) return 0;
    std::unique_lock<std::mutex> hold(m_lock, std::try_to_lock);
    // Never waits on the process thread; the flag stays up, so a later cycle takes the burst.
    if (!hold.owns_lock()) return 0;
    // JACK takes events only in ascending offset order and below the period: at 256 frames, 255 is
    // the last.
    for (const Message& message : m_burst)
        jack_midi_event_write(buffer, message.offset, message.bytes.data(), message.bytes.size());
    // Stored before the flag drops, so the sender reads this cycle's frame. With 48000 here,
    // offset 10 falls on frame 48010.
    m_sentFrame.store(jack_last_frame_time(m_client));
    m_ready.store(false, std::memory_order_release);
    return 0;
}
