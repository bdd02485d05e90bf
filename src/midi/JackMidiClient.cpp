#include "midi/JackMidiClient.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr const char* kClientName = "Plinkor";
constexpr const char* kOutPortName = "out";
constexpr const char* kInPortName = "in";
constexpr const char* kAudioPortNames[2] = {"left", "right"};
// Room for a cycle's played-through messages, and for those on their way to the user's side.
constexpr std::size_t kThroughEvents = 2048;
constexpr std::size_t kIncomingEvents = 8192;
// Room for the messages on their way to the process thread, and for those it holds until due.
constexpr std::size_t kQueueEvents = 4096;
constexpr std::size_t kPendingEvents = 4096;
// How long a departing device waits for what it queued to go out.
constexpr auto kDrainTimeout = std::chrono::milliseconds(500);
// The cycles in a row whose graph must hold a new connection before it counts as carrying:
// on PipeWire's JACK the link is complete a moment before its buffers are handed over.
constexpr int kCarryingCycles = 2;
// Time for the timer that hands over scheduled messages to wake late, on top of two periods.
constexpr auto kLeadMargin = std::chrono::milliseconds(10);
// How far past the instant of a drop a message may be due and still count as due by then: the
// two clocks are mapped onto each other to within a few microseconds.
constexpr std::uint64_t kDropSlackUs = 500;

// The shortest time over which the pace of JACK's frames against the steady clock is taken.
constexpr auto kShortestPaceBaseline = std::chrono::seconds(1);
// How often the reading the pace is taken from moves on.
constexpr auto kPaceBaseline = std::chrono::seconds(10);

// How often the offset between the steady clock and JACK's is read again.
constexpr auto kOffsetRefresh = std::chrono::seconds(1);

constexpr std::uint8_t kMessage = 0;
constexpr std::uint8_t kDrop = 1;
constexpr std::uint8_t kAtFrame = 2;
// A scheduled message a drop kept, as due by then: on its frame still, but nothing sent after
// the drop goes out before it (the stop's note-off for a click that fell due just before).
constexpr std::uint8_t kKept = 3;

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// Whether a held message waits for its instant (a due instant of JACK's clock, or a frame).
bool Scheduled(const CJackMidiClient::Event& e)
{
    return e.kind == kAtFrame || e.kind == kKept || (e.kind == kMessage && e.due != 0);
}

// Whether a held message goes out after another: one sent at once before every scheduled one,
// scheduled ones by their frames (which wrap: compared by their difference).
bool Later(const CJackMidiClient::Event& a, const CJackMidiClient::Event& b)
{
    if (!Scheduled(b)) return Scheduled(a) && a.kind != kKept;
    if (!Scheduled(a)) return false;
    return static_cast<std::int32_t>(a.frame - b.frame) > 0;
}

int ProcessCallback(jack_nframes_t frames, void* self)
{
    return static_cast<CJackMidiClient*>(self)->Process(frames);
}

void ShutdownCallback(void* self)
{
    static_cast<CJackMidiClient*>(self)->OnShutdown();
}

void PortRegistrationCallback(jack_port_id_t, int, void* self)
{
    static_cast<CJackMidiClient*>(self)->OnPortRegistration();
}

void PortConnectCallback(jack_port_id_t a, jack_port_id_t b, int connect, void* self)
{
    auto* client = static_cast<CJackMidiClient*>(self);
    if (!connect) client->OnDisconnected(a, b);
    // The user's side learns of it as of a port that came or went: it remembers what is
    // connected to the input.
    client->OnPortRegistration();
}

} // namespace

CJackMidiClient::CJackMidiClient()
    : m_queue(jack_ringbuffer_create(kQueueEvents * sizeof(Event))),
      m_goneFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_incoming(jack_ringbuffer_create(kIncomingEvents * sizeof(Incoming))),
      m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_throughOut(kThroughEvents),
      m_live(kThroughEvents), m_pending(kPendingEvents)
{
    if (m_queue) jack_ringbuffer_mlock(m_queue);
    if (m_incoming) jack_ringbuffer_mlock(m_incoming);
}

CJackMidiClient::~CJackMidiClient()
{
    Close();
    if (m_queue) jack_ringbuffer_free(m_queue);
    if (m_incoming) jack_ringbuffer_free(m_incoming);
    if (m_goneFd >= 0) close(m_goneFd);
    if (m_wakeFd >= 0) close(m_wakeFd);
}

bool CJackMidiClient::Open()
{
    if (m_client && m_dead.load(std::memory_order_acquire)) Close();
    if (m_client) return true;
    if (!m_queue || !m_incoming) return false;
    jack_status_t status{};
    m_client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (!m_client) return false;
    m_port =
        jack_port_register(m_client, kOutPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    m_inPort =
        jack_port_register(m_client, kInPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!m_port || !m_inPort ||
        jack_set_process_callback(m_client, &ProcessCallback, this) != 0 ||
        jack_set_port_registration_callback(m_client, &PortRegistrationCallback, this) != 0 ||
        jack_set_port_connect_callback(m_client, &PortConnectCallback, this) != 0) {
        Close();
        return false;
    }
    jack_on_shutdown(m_client, &ShutdownCallback, this);
    m_rate = std::max<jack_nframes_t>(1, jack_get_sample_rate(m_client));
    m_lastFrame = -1;
    m_paceBase = m_paceNext = {};
    return true;
}

void CJackMidiClient::Close()
{
    if (!m_client) return;
    DetachAudio();
    // A client whose server died is closed too; libjack then only frees what it holds.
    jack_client_close(m_client);
    m_client = nullptr;
    m_port = nullptr;
    m_inPort = nullptr;
    m_active = false;
    m_inputOpen = false;
    m_outConnected.store(false, std::memory_order_release);
    m_awaitingConnection.store(false, std::memory_order_release);
    m_dead.store(false, std::memory_order_release);
    m_offsetRead = {};
    jack_ringbuffer_reset(m_queue);
    m_pendingCount = 0;
    m_queued = 0;
    m_written.store(0, std::memory_order_relaxed);
    // What the input held went with the client; its messages that were not taken go too.
    m_through.Forget();
    jack_ringbuffer_reset(m_incoming);
    m_throughCount = m_throughWritten = m_liveCount = 0;
}

bool CJackMidiClient::OpenInput()
{
    if (!Open()) return false;
    if (!m_active) {
        if (jack_activate(m_client) != 0) return false;
        m_active = true;
    }
    m_inputOpen = true;
    return true;
}

void CJackMidiClient::CloseInput()
{
    if (!m_inputOpen) return;
    m_inputOpen = false;
    // A device on the client keeps it: what the input held ends there in the next cycle.
    if (!m_outConnected.load(std::memory_order_acquire) &&
        !m_audio.load(std::memory_order_acquire))
        Close();
}

void CJackMidiClient::CloseUnlessInput()
{
    if (!m_inputOpen) Close();
}

std::vector<std::string> CJackMidiClient::InputConnections()
{
    std::vector<std::string> names;
    if (!Usable() || !m_inPort) return names;
    const char** ports = jack_port_get_all_connections(m_client, m_inPort);
    if (!ports) return names;
    for (const char** port = ports; *port; ++port)
        names.emplace_back(*port);
    jack_free(ports);
    return names;
}

bool CJackMidiClient::HasPort(const std::string& name)
{
    return Usable() && jack_port_by_name(m_client, name.c_str()) != nullptr;
}

bool CJackMidiClient::ConnectToInput(const std::string& source)
{
    if (!Usable() || !m_inPort || !m_active) return false;
    if (!jack_port_by_name(m_client, source.c_str())) return false;
    const int result = jack_connect(m_client, source.c_str(), jack_port_name(m_inPort));
    return result == 0 || result == EEXIST;
}

std::size_t CJackMidiClient::TakeIncoming(Incoming* out, std::size_t max)
{
    if (m_wakeFd >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(m_wakeFd, &count, sizeof count);
    }
    std::size_t taken = 0;
    while (taken < max && jack_ringbuffer_read_space(m_incoming) >= sizeof(Incoming)) {
        jack_ringbuffer_read(m_incoming, reinterpret_cast<char*>(&out[taken]), sizeof(Incoming));
        ++taken;
    }
    // More than fitted: the descriptor stays readable for the rest.
    if (taken == max && jack_ringbuffer_read_space(m_incoming) >= sizeof(Incoming)) Wake();
    return taken;
}

CJackMidiClient::TimePoint CJackMidiClient::SteadyInstant(std::uint64_t jackUs)
{
    if (!IsUsable() || jackUs == 0) return std::chrono::steady_clock::now();
    // The same offset maps both ways (ToJackTime reads it afresh when it is old).
    ToJackTime(std::chrono::steady_clock::now());
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::microseconds(static_cast<std::int64_t>(jackUs) - m_offsetUs)));
}

void CJackMidiClient::Wake()
{
    if (m_wakeFd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = write(m_wakeFd, &one, sizeof one);
}

void CJackMidiClient::OnDisconnected(std::uint32_t a, std::uint32_t b)
{
    // A keyboard that went (its client ended, or a patchbay took it away) sends no note-offs
    // for what it held: the input ends its notes itself.
    jack_port_t* in = m_inPort;
    if (!m_client || !in) return;
    if (jack_port_by_id(m_client, a) == in || jack_port_by_id(m_client, b) == in)
        m_through.RequestRelease();
}

void CJackMidiClient::OnPortRegistration()
{
    m_portsChanged.store(true, std::memory_order_release);
    Wake();
}

std::vector<std::string> CJackMidiClient::InputPortNames()
{
    std::vector<std::string> names;
    if (!Usable()) return names;
    const char** ports = jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (!ports) return names;
    // The program's own input is no device to play to.
    const std::string own = std::string(jack_get_client_name(m_client)) + ":";
    for (const char** port = ports; *port; ++port)
        if (std::string_view(*port).substr(0, own.size()) != own) names.emplace_back(*port);
    jack_free(ports);
    std::sort(names.begin(), names.end());
    return names;
}

bool CJackMidiClient::Connect(const std::string& destination)
{
    // No JACK port has a name that long.
    if (destination.size() >= m_destination.size()) return false;
    if (!Usable()) return false;
    if (!m_active) {
        if (jack_activate(m_client) != 0) return false;
        m_active = true;
    }
    jack_port_disconnect(m_client, m_port);
    // What is sent from now on waits for the graph to carry the connection.
    StopAwaiting();
    std::copy(destination.begin(), destination.end(), m_destination.begin());
    m_destination[destination.size()] = '\0';
    m_carryingCycles = 0;
    m_awaitingConnection.store(true, std::memory_order_release);
    const int result = jack_connect(m_client, jack_port_name(m_port), destination.c_str());
    if (result != 0 && result != EEXIST) {
        Disconnect();
        return false;
    }
    m_outConnected.store(true, std::memory_order_release);
    return true;
}

void CJackMidiClient::Disconnect()
{
    if (!m_active) return;
    // What the input holds ends on the device it sounds on, before the device goes.
    m_through.RequestRelease();
    if (Usable()) {
        // Whatever was queued (a reset, say) goes out in a cycle that then runs to its end.
        const auto until = std::chrono::steady_clock::now() + kDrainTimeout;
        while (m_written.load(std::memory_order_acquire) < m_queued &&
               std::chrono::steady_clock::now() < until && IsUsable())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A connection that never carried lets its queue go: the cycles below end it.
        m_awaitingConnection.store(false, std::memory_order_release);
        const std::uint64_t cycle = m_cycles.load(std::memory_order_acquire);
        while (m_cycles.load(std::memory_order_acquire) < cycle + 2 &&
               std::chrono::steady_clock::now() < until && IsUsable())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_outConnected.store(false, std::memory_order_release);
        if (m_inputOpen) {
            // The input keeps the client running; only the device goes.
            jack_port_disconnect(m_client, m_port);
            return;
        }
        jack_deactivate(m_client);
    }
    m_outConnected.store(false, std::memory_order_release);
    m_awaitingConnection.store(false, std::memory_order_release);
    m_active = false;
    m_through.Forget();
    // The process thread has stopped: what it left behind goes.
    jack_ringbuffer_reset(m_queue);
    m_pendingCount = 0;
    m_queued = 0;
    m_written.store(0, std::memory_order_relaxed);
}

void CJackMidiClient::StopAwaiting()
{
    if (!m_awaitingConnection.exchange(false, std::memory_order_acq_rel) || !m_active) return;
    // A cycle that saw the wait on may still read the awaited name: the next cycle has not.
    const auto until = std::chrono::steady_clock::now() + kDrainTimeout;
    const std::uint64_t cycle = m_cycles.load(std::memory_order_acquire);
    while (m_cycles.load(std::memory_order_acquire) < cycle + 2 &&
           std::chrono::steady_clock::now() < until && IsUsable())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool CJackMidiClient::OutCarries()
{
    if (!m_awaitingConnection.load(std::memory_order_acquire)) return true;
    // The graph this cycle runs: JACK's own server reads it without waiting on this thread.
    if (jack_port_connected_to(m_port, m_destination.data()) <= 0) {
        m_carryingCycles = 0;
        return false;
    }
    if (++m_carryingCycles < kCarryingCycles) return false;
    m_awaitingConnection.store(false, std::memory_order_release);
    return true;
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

int CJackMidiClient::SendAtFrameTime(const unsigned char* bytes, std::size_t length,
                                     std::int64_t frameNs)
{
    if (length == 0 || length > 3 || frameNs < 0) return 1;
    Event event;
    event.due = static_cast<std::uint64_t>(FrameOfFrameTime(frameNs));
    event.kind = kAtFrame;
    event.length = static_cast<std::uint8_t>(length);
    std::memcpy(event.bytes, bytes, length);
    return Queue(event);
}

std::int64_t CJackMidiClient::FrameOfFrameTime(std::int64_t frameNs) const
{
    // The nearest frame: frameNs x rate / 10^9, in two parts so that nothing overflows.
    const std::int64_t rate = m_rate;
    return frameNs / kNsPerSecond * rate +
           (frameNs % kNsPerSecond * rate + kNsPerSecond / 2) / kNsPerSecond;
}

std::int64_t CJackMidiClient::FrameOfInstant(TimePoint due)
{
    if (m_lastFrame < 0) {
        std::int64_t frameNs = 0;
        double pace = 1.0;
        if (!FrameTime(frameNs, pace)) return -1;
    }
    if (!Usable()) return -1;
    const jack_nframes_t frame = jack_time_to_frames(m_client, JackTime(due));
    return std::max<std::int64_t>(
        0, m_lastFrame + static_cast<std::int32_t>(frame - static_cast<std::uint32_t>(m_lastFrame)));
}

std::int64_t CJackMidiClient::FrameNsOf(std::uint32_t frame) const
{
    if (m_lastFrame < 0 || m_rate <= 0) return -1;
    const std::int64_t rate = m_rate;
    const std::int64_t counted = std::max<std::int64_t>(
        0, m_lastFrame + static_cast<std::int32_t>(frame - static_cast<std::uint32_t>(m_lastFrame)));
    return counted / rate * kNsPerSecond + (counted % rate * kNsPerSecond + rate / 2) / rate;
}

bool CJackMidiClient::FrameTime(std::int64_t& frameNs, double& pace)
{
    if (!Usable()) return false;
    // The frame now: the first frame of the cycle begun last, and the frames since that
    // cycle really began, on JACK's clock. Not jack_frame_time: it interpolates between the
    // wake-ups its filter predicts, and after a cycle that came late (an xrun of a busy dummy
    // server resets the filter's last wake-up but not its next) it lags the frames the server
    // has already processed by milliseconds for a while, so a message handed over its lead
    // ahead by that reading could miss its frame. Both parts are read again if a cycle began
    // in between. The counter wraps, so the reading is counted on from the last one (readings
    // lie far less than 2^31 frames apart).
    jack_nframes_t start = jack_last_frame_time(m_client), since = 0;
    for (int i = 0; i < 4; ++i) {
        since = jack_frames_since_cycle_start(m_client);
        const jack_nframes_t again = jack_last_frame_time(m_client);
        if (again == start) break;
        start = again;
    }
    // A cycle that comes late has not begun, so its frames are not yet the server's: the
    // frame now is at most the first frame of the next cycle.
    const jack_nframes_t now = start + std::min(since, jack_get_buffer_size(m_client));
    if (m_lastFrame < 0)
        m_lastFrame = now;
    else
        m_lastFrame +=
            static_cast<std::int32_t>(now - static_cast<std::uint32_t>(m_lastFrame));
    const std::int64_t rate = m_rate;
    const std::int64_t frame = std::max<std::int64_t>(0, m_lastFrame);
    frameNs = frame / rate * kNsPerSecond + (frame % rate * kNsPerSecond + rate / 2) / rate;
    // The pace: the frames counted against the steady clock since a reading 1 to 20 s ago
    // (10 s once the client has run that long). Not JACK's own filtered period: a late cycle
    // kicks that filter for seconds. Over a baseline of seconds, a late cycle moves it little.
    const TimePoint steady = std::chrono::steady_clock::now();
    if (m_paceBase.steady == TimePoint{}) m_paceBase = m_paceNext = {steady, frameNs};
    if (steady - m_paceNext.steady >= kPaceBaseline) {
        m_paceBase = m_paceNext;
        m_paceNext = {steady, frameNs};
    }
    const auto baseline = std::chrono::duration<double, std::nano>(steady - m_paceBase.steady);
    pace = 1.0;
    if (baseline >= kShortestPaceBaseline)
        pace = std::clamp(static_cast<double>(frameNs - m_paceBase.frameNs) / baseline.count(),
                          0.5, 2.0);
    return true;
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
    CJackAudioSource* audio = m_audio.load(std::memory_order_acquire);
    // Until the connection carries, what comes in is handed over unplayed on `out` (the user's
    // side sends it, after what it sent before), and what is queued stays.
    const bool carrying = OutCarries();
    void* input = jack_port_get_buffer(m_inPort, frames);
    const bool through = jack_midi_get_event_count(input) > 0 || m_through.ReleaseRequested();
    jack_nframes_t start = jack_last_frame_time(m_client);
    m_throughCount = m_throughWritten = m_liveCount = 0;
    if (through) {
        // What came in first: the synth plays it in this cycle, on its frame.
        jack_time_t now = 0, next = 0;
        float period = 0;
        if (jack_get_cycle_times(m_client, &start, &now, &next, &period) != 0)
            start = jack_last_frame_time(m_client);
        TakeThrough(frames, start, now, next, audio,
                    carrying && m_outConnected.load(std::memory_order_acquire));
    }
    if (audio) {
        auto* left = static_cast<float*>(jack_port_get_buffer(m_audioPorts[0], frames));
        auto* right = static_cast<float*>(jack_port_get_buffer(m_audioPorts[1], frames));
        audio->RenderCycle(left, right, frames, CJackCycle(start), m_live.data(), m_liveCount);
    }
    m_cycles.fetch_add(1, std::memory_order_release);
    // Idle, as most cycles are: nothing held, nothing queued, nothing came in.
    if (!through && m_pendingCount == 0 && jack_ringbuffer_read_space(m_queue) < sizeof(Event))
        return 0;
    if (!carrying) return 0;

    // Take in what was queued, keeping the held messages in order of their due instants.
    std::uint64_t done = 0;
    Event event;
    while (m_pendingCount < m_pending.size() &&
           jack_ringbuffer_read(m_queue, reinterpret_cast<char*>(&event), sizeof event) ==
               sizeof event) {
        if (event.kind == kDrop) {
            // What is due by the drop's own instant stays: a timed message by its instant, one
            // on a frame by the frame that instant falls on. It stays on its frame, ahead of
            // whatever is sent after the drop.
            const std::uint64_t cut = event.due;
            const jack_nframes_t cutFrame = jack_time_to_frames(m_client, cut);
            std::size_t kept = 0;
            for (std::size_t i = 0; i < m_pendingCount; ++i) {
                Event e = m_pending[i];
                if (Scheduled(e)) {
                    if (e.kind == kMessage) {
                        if (e.due > cut) continue;
                        e.frame = jack_time_to_frames(m_client, e.due);
                    } else if (static_cast<std::int32_t>(e.frame - cutFrame) > 0) {
                        continue;
                    }
                    e.kind = kKept;
                }
                m_pending[kept++] = e;
            }
            done += 1 + static_cast<std::uint64_t>(m_pendingCount - kept);
            m_pendingCount = kept;
            continue;
        }
        // The frame it falls on, for the order: a due instant of JACK's clock is placed by the
        // clock as it stands in the cycle that writes it.
        if (event.kind == kAtFrame)
            event.frame = static_cast<jack_nframes_t>(event.due);
        else if (event.due != 0)
            event.frame = jack_time_to_frames(m_client, event.due);
        // Equal due instants keep the order in which they were queued.
        std::size_t at = m_pendingCount;
        while (at > 0 && Later(m_pending[at - 1], event)) {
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
        if (Scheduled(e)) {
            const jack_nframes_t frame =
                e.kind == kMessage ? jack_time_to_frames(m_client, e.due) : e.frame;
            const auto ahead = static_cast<std::int32_t>(frame - start);
            if (ahead >= static_cast<std::int32_t>(frames)) break;
            offset = ahead > 0 ? static_cast<jack_nframes_t>(ahead) : 0;
        }
        offset = std::max(offset, last);
        last = offset;
        WriteThrough(buffer, offset);
        jack_midi_event_write(buffer, offset, e.bytes, e.length);
    }
    WriteThrough(buffer, frames);
    if (sent > 0) {
        std::copy(m_pending.begin() + static_cast<std::ptrdiff_t>(sent),
                  m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingCount),
                  m_pending.begin());
        m_pendingCount -= sent;
    }
    m_written.fetch_add(done + sent, std::memory_order_release);
    return 0;
}

void CJackMidiClient::TakeThrough(std::uint32_t frames, std::uint32_t start,
                                  std::uint64_t startUs, std::uint64_t endUs,
                                  const CJackAudioSource* audio, bool toOut)
{
    void* input = jack_port_get_buffer(m_inPort, frames);
    bool handed = false;
    std::uint32_t time = 0;
    auto keep = [&time](std::vector<JackCycleMessage>& list, std::size_t& count,
                        const std::uint8_t* bytes, std::size_t length) {
        if (count >= list.size()) return;
        JackCycleMessage& t = list[count++];
        t.offset = time;
        t.length = static_cast<std::uint8_t>(length);
        std::memcpy(t.bytes, bytes, length);
    };
    auto pass = [&](const std::uint8_t* bytes, std::size_t length) {
        const bool toAudio = audio && audio->PlaysLive(bytes, length);
        const bool played = toOut || toAudio;
        if (toOut) keep(m_throughOut, m_throughCount, bytes, length);
        if (toAudio) keep(m_live, m_liveCount, bytes, length);
        Incoming in;
        in.frame = start + time;
        // The frame's time as this cycle sees it: a later cycle would place it by its own
        // wake-up, which wanders by up to a period on a busy machine.
        in.jackUs = startUs + (endUs > startUs && frames > 0
                                   ? (endUs - startUs) * time / frames
                                   : 0);
        in.length = static_cast<std::uint8_t>(length);
        in.played = played ? 1 : 0;
        std::memcpy(in.bytes, bytes, length);
        if (jack_ringbuffer_write_space(m_incoming) < sizeof in) {
            m_incomingLost.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        jack_ringbuffer_write(m_incoming, reinterpret_cast<const char*>(&in), sizeof in);
        handed = true;
    };
    m_through.ServeRelease(pass);
    const jack_nframes_t count = jack_midi_get_event_count(input);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, input, i) != 0) continue;
        time = event.time;
        m_through.Feed(event.buffer, event.size, pass);
    }
    if (handed) Wake();
}

void CJackMidiClient::WriteThrough(void* buffer, std::uint32_t offset)
{
    for (; m_throughWritten < m_throughCount; ++m_throughWritten) {
        const JackCycleMessage& t = m_throughOut[m_throughWritten];
        if (t.offset > offset) break;
        jack_midi_event_write(buffer, t.offset, t.bytes, t.length);
    }
}

void CJackMidiClient::OnShutdown()
{
    m_dead.store(true, std::memory_order_release);
    // The user's side closes the client: libjack's thread only wakes it, and the input's side
    // learns of it too.
    if (m_goneFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_goneFd, &one, sizeof one);
    }
    Wake();
}

void CJackMidiClient::OnServerGone()
{
    std::uint64_t count = 0;
    while (m_goneFd >= 0 && read(m_goneFd, &count, sizeof count) == sizeof count) {
    }
    Usable();
}
