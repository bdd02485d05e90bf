#include "midi/JackMidiClient.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr const char* kClientName = "Plinkor";
constexpr const char* kOutPortName = "out";
constexpr const char* kAudioPortNames[2] = {"left", "right"};
// Room for the messages on their way to the process thread, and for those it holds until due.
constexpr std::size_t kQueueEvents = 4096;
constexpr std::size_t kPendingEvents = 4096;
// How long a departing device waits for what it queued to go out.
constexpr auto kDrainTimeout = std::chrono::milliseconds(500);
// Time for the timer that hands over scheduled messages to wake late, on top of two periods.
constexpr auto kLeadMargin = std::chrono::milliseconds(10);
// How far past the instant of a drop a message may be due and still count as due by then: the
// two clocks are mapped onto each other to within a few microseconds.
constexpr std::uint64_t kDropSlackUs = 500;

// How often the offset between the steady clock and JACK's is read again.
constexpr auto kOffsetRefresh = std::chrono::seconds(1);

constexpr std::uint8_t kMessage = 0;
constexpr std::uint8_t kDrop = 1;

int ProcessCallback(jack_nframes_t frames, void* self)
{
    return static_cast<CJackMidiClient*>(self)->Process(frames);
}

void ShutdownCallback(void* self)
{
    static_cast<CJackMidiClient*>(self)->OnShutdown();
}

} // namespace

CJackMidiClient::CJackMidiClient()
    : m_queue(jack_ringbuffer_create(kQueueEvents * sizeof(Event))), m_pending(kPendingEvents)
{
    if (m_queue) jack_ringbuffer_mlock(m_queue);
}

CJackMidiClient::~CJackMidiClient()
{
    Close();
    if (m_queue) jack_ringbuffer_free(m_queue);
}

bool CJackMidiClient::Open()
{
    if (m_client && m_dead.load(std::memory_order_acquire)) Close();
    if (m_client) return true;
    if (!m_queue) return false;
    jack_status_t status{};
    m_client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (!m_client) return false;
    m_port =
        jack_port_register(m_client, kOutPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!m_port || jack_set_process_callback(m_client, &ProcessCallback, this) != 0) {
        Close();
        return false;
    }
    jack_on_shutdown(m_client, &ShutdownCallback, this);
    return true;
}

std::int64_t CJackCycle::FrameOf(std::uint64_t jackUs) const
{
    return static_cast<std::int32_t>(jack_time_to_frames(m_client, jackUs) - m_start);
}

void CJackMidiClient::Close()
{
    if (!m_client) return;
    DetachAudio();
    // A client whose server died is closed too; libjack then only frees what it holds.
    jack_client_close(m_client);
    m_client = nullptr;
    m_port = nullptr;
    m_active = false;
    m_dead.store(false, std::memory_order_release);
    m_offsetRead = {};
    jack_ringbuffer_reset(m_queue);
    m_pendingCount = 0;
    m_queued = 0;
    m_written.store(0, std::memory_order_relaxed);
}

std::vector<std::string> CJackMidiClient::InputPortNames()
{
    std::vector<std::string> names;
    if (!Usable()) return names;
    const char** ports = jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (!ports) return names;
    for (const char** port = ports; *port; ++port)
        names.emplace_back(*port);
    jack_free(ports);
    std::sort(names.begin(), names.end());
    return names;
}

bool CJackMidiClient::Connect(const std::string& destination)
{
    if (!Usable()) return false;
    if (!m_active) {
        if (jack_activate(m_client) != 0) return false;
        m_active = true;
    }
    jack_port_disconnect(m_client, m_port);
    const int result = jack_connect(m_client, jack_port_name(m_port), destination.c_str());
    if (result != 0 && result != EEXIST) {
        Disconnect();
        return false;
    }
    return true;
}

void CJackMidiClient::Disconnect()
{
    if (!m_active) return;
    if (Usable()) {
        // Whatever was queued (a reset, say) goes out in a cycle that then runs to its end.
        const auto until = std::chrono::steady_clock::now() + kDrainTimeout;
        while (m_written.load(std::memory_order_acquire) < m_queued &&
               std::chrono::steady_clock::now() < until && IsUsable())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint64_t cycle = m_cycles.load(std::memory_order_acquire);
        while (m_cycles.load(std::memory_order_acquire) < cycle + 2 &&
               std::chrono::steady_clock::now() < until && IsUsable())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        jack_deactivate(m_client);
    }
    m_active = false;
    // The process thread has stopped: what it left behind goes.
    jack_ringbuffer_reset(m_queue);
    m_pendingCount = 0;
    m_queued = 0;
    m_written.store(0, std::memory_order_relaxed);
}

bool CJackMidiClient::Usable()
{
    if (IsUsable()) return true;
    if (m_client) {
        // Once, and only from the user's side: the device now behaves as a closed one.
        std::fputs("Plinkor: the JACK server has shut down; MIDI output to it has stopped.\n",
                   stderr);
        Close();
    }
    return false;
}

int CJackMidiClient::Queue(Event event)
{
    if (!m_active || !Usable()) return 1;
    if (jack_ringbuffer_write_space(m_queue) < sizeof event) return 1;
    jack_ringbuffer_write(m_queue, reinterpret_cast<const char*>(&event), sizeof event);
    ++m_queued;
    return 0;
}

int CJackMidiClient::Send(const unsigned char* bytes, std::size_t length)
{
    if (length == 0 || length > 3) return 1;
    Event event;
    event.kind = kMessage;
    event.length = static_cast<std::uint8_t>(length);
    std::memcpy(event.bytes, bytes, length);
    return Queue(event);
}

int CJackMidiClient::SendAt(const unsigned char* bytes, std::size_t length, TimePoint due)
{
    if (length == 0 || length > 3 || !Usable()) return 1;
    Event event;
    event.due = JackTime(due);
    event.kind = kMessage;
    event.length = static_cast<std::uint8_t>(length);
    std::memcpy(event.bytes, bytes, length);
    return Queue(event);
}

std::uint64_t CJackMidiClient::JackTime(TimePoint due)
{
    return static_cast<std::uint64_t>(std::max<std::int64_t>(1, ToJackTime(due)));
}

bool CJackMidiClient::AttachAudio(CJackAudioSource& source)
{
    if (!Usable()) return false;
    for (int i = 0; i < 2; ++i) {
        if (!m_audioPorts[i])
            m_audioPorts[i] = jack_port_register(m_client, kAudioPortNames[i],
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!m_audioPorts[i]) {
            DetachAudio();
            return false;
        }
    }
    m_audio.store(&source, std::memory_order_release);
    if (!m_active) {
        if (jack_activate(m_client) != 0) {
            DetachAudio();
            return false;
        }
        m_active = true;
    }
    // As a JACK user expects a synth: heard at once, through the first two playback ports.
    if (const char** playback = jack_get_ports(m_client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | JackPortIsInput)) {
        for (int i = 0; i < 2 && playback[i]; ++i)
            jack_connect(m_client, jack_port_name(m_audioPorts[i]), playback[i]);
        jack_free(playback);
    }
    return true;
}

void CJackMidiClient::DetachAudio()
{
    if (!m_client) return;
    if (m_audio.exchange(nullptr, std::memory_order_acq_rel) && m_active && IsUsable()) {
        // A cycle that began before the exchange may still render the source: two more cycles
        // and it has ended.
        const auto until = std::chrono::steady_clock::now() + kDrainTimeout;
        const std::uint64_t cycle = m_cycles.load(std::memory_order_acquire);
        while (m_cycles.load(std::memory_order_acquire) < cycle + 2 &&
               std::chrono::steady_clock::now() < until && IsUsable())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (_jack_port*& port : m_audioPorts) {
        if (port && IsUsable()) jack_port_unregister(m_client, port);
        port = nullptr;
    }
}

std::int64_t CJackMidiClient::ToJackTime(TimePoint due)
{
    // JACK keeps its own clock: the raw monotonic clock on Debian, where the steady clock is
    // the adjusted one. The two are read side by side now and then (the pair read closest
    // together wins); in between, one offset maps every instant, so equal instants stay equal.
    const TimePoint now = std::chrono::steady_clock::now();
    if (m_offsetRead == TimePoint{} || now - m_offsetRead > kOffsetRefresh) {
        auto best = std::chrono::nanoseconds::max();
        for (int i = 0; i < 3; ++i) {
            const TimePoint before = std::chrono::steady_clock::now();
            const jack_time_t jack = jack_get_time();
            const TimePoint after = std::chrono::steady_clock::now();
            if (after - before >= best) continue;
            best = after - before;
            const auto mid = std::chrono::duration_cast<std::chrono::microseconds>(
                (before + (after - before) / 2).time_since_epoch());
            m_offsetUs = static_cast<std::int64_t>(jack) - mid.count();
        }
        m_offsetRead = now;
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(due.time_since_epoch()).count() +
           m_offsetUs;
}

int CJackMidiClient::DropScheduled()
{
    if (!m_active || !Usable()) return 1;
    Event event;
    event.kind = kDrop;
    // What has fallen due by now stays, to go out in the next cycle: a message handed over for
    // this instant (a stop's last note-off, say) is not dropped by a reset that follows it.
    event.due = jack_get_time() + kDropSlackUs;
    return Queue(event);
}

std::chrono::nanoseconds CJackMidiClient::Lead() const
{
    if (!IsUsable()) return kLeadMargin;
    const double rate = std::max<double>(1, jack_get_sample_rate(m_client));
    const double period = static_cast<double>(jack_get_buffer_size(m_client)) / rate;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(2 * period * 1e9)) + kLeadMargin;
}

int CJackMidiClient::Process(std::uint32_t frames)
{
    void* buffer = jack_port_get_buffer(m_port, frames);
    jack_midi_clear_buffer(buffer);
    if (CJackAudioSource* audio = m_audio.load(std::memory_order_acquire)) {
        auto* left = static_cast<float*>(jack_port_get_buffer(m_audioPorts[0], frames));
        auto* right = static_cast<float*>(jack_port_get_buffer(m_audioPorts[1], frames));
        const CJackCycle cycle(m_client, jack_last_frame_time(m_client));
        audio->RenderCycle(left, right, frames, cycle);
    }
    m_cycles.fetch_add(1, std::memory_order_release);
    // Idle, as most cycles are: nothing held, nothing queued.
    if (m_pendingCount == 0 && jack_ringbuffer_read_space(m_queue) < sizeof(Event)) return 0;
    jack_nframes_t start = 0;
    jack_time_t now = 0, next = 0;
    float period = 0;
    if (jack_get_cycle_times(m_client, &start, &now, &next, &period) != 0)
        start = jack_last_frame_time(m_client);

    // Take in what was queued, keeping the held messages in order of their due instants.
    std::uint64_t done = 0;
    Event event;
    while (m_pendingCount < m_pending.size() &&
           jack_ringbuffer_read(m_queue, reinterpret_cast<char*>(&event), sizeof event) ==
               sizeof event) {
        if (event.kind == kDrop) {
            const auto end = m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingCount);
            const std::uint64_t cut = event.due;
            const auto kept = std::remove_if(m_pending.begin(), end, [cut](const Event& e) {
                return e.due != 0 && e.due > cut;
            });
            done += 1 + static_cast<std::uint64_t>(end - kept);
            m_pendingCount = static_cast<std::size_t>(kept - m_pending.begin());
            continue;
        }
        // Equal due instants keep the order in which they were queued.
        std::size_t at = m_pendingCount;
        while (at > 0 && m_pending[at - 1].due > event.due) {
            m_pending[at] = m_pending[at - 1];
            --at;
        }
        m_pending[at] = event;
        ++m_pendingCount;
    }

    // Write what falls due in this cycle, each on its frame; what is late goes first.
    std::size_t sent = 0;
    jack_nframes_t last = 0;
    for (; sent < m_pendingCount; ++sent) {
        const Event& e = m_pending[sent];
        jack_nframes_t offset = 0;
        if (e.due != 0) {
            const auto ahead =
                static_cast<std::int32_t>(jack_time_to_frames(m_client, e.due) - start);
            if (ahead >= static_cast<std::int32_t>(frames)) break;
            offset = ahead > 0 ? static_cast<jack_nframes_t>(ahead) : 0;
        }
        offset = std::max(offset, last);
        last = offset;
        jack_midi_event_write(buffer, offset, e.bytes, e.length);
    }
    if (sent > 0) {
        std::copy(m_pending.begin() + static_cast<std::ptrdiff_t>(sent),
                  m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingCount),
                  m_pending.begin());
        m_pendingCount -= sent;
    }
    m_written.fetch_add(done + sent, std::memory_order_release);
    return 0;
}

void CJackMidiClient::OnShutdown()
{
    m_dead.store(true, std::memory_order_release);
}
