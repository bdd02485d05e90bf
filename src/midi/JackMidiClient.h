#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <jack/ringbuffer.h>

#include "midi/MidiThrough.h"

struct _jack_client;
struct _jack_port;

// The cycle being processed: where a frame of the server's timeline falls in it.
class CJackCycle {
public:
    explicit CJackCycle(std::uint32_t start) : m_start(start) {}
    // The frame of the cycle, counted from its first, on which a frame of the server's timeline
    // (counted on as CJackMidiClient::FrameTime counts) falls: negative when it has passed, the
    // cycle's length or more when it is still to come.
    std::int64_t OffsetOf(std::int64_t frame) const
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(frame) - m_start);
    }

private:
    std::uint32_t m_start;
};

// A message that came in at `in` in this cycle, on a frame offset of it.
struct JackCycleMessage {
    std::uint32_t offset = 0;
    std::uint8_t length = 0;
    std::uint8_t bytes[3] = {};
};

// Audio rendered in the client's own process callback: the built-in synthesizer through JACK.
// Called on the process thread only, which it must not keep waiting.
class CJackAudioSource {
public:
    // Whether the source plays a message that came in at `in` in the cycle it came in (it is
    // then among RenderCycle's live messages); one it does not play goes to the user's side,
    // which sends it.
    virtual bool PlaysLive(const std::uint8_t* bytes, std::size_t length) const = 0;
    // Renders the cycle, with the messages it plays live, in order of their offsets.
    virtual void RenderCycle(float* left, float* right, std::uint32_t frames,
                             const CJackCycle& cycle, const JackCycleMessage* live,
                             std::size_t liveCount) = 0;

protected:
    ~CJackAudioSource() = default;
};

// The program's one JACK client, "Plinkor", with a MIDI output port `out` and a MIDI input port
// `in`. It lists the MIDI input ports of the server and connects `out` to the one chosen. With
// the built-in synthesizer as the device, the client also has its two audio ports, "left" and
// "right", connected to the server's playback ports, and renders the synth in its own cycle.
// Messages reach the process thread through a lock-free ring buffer; a message sent at once
// goes out at the start of the next cycle, a scheduled one on the frame where it falls due.
// A new connection of `out` carries nothing until the graph that a cycle runs holds it, which
// comes after jack_connect returns (a cycle later on JACK's own server, once the link is set up
// on PipeWire's): until the graph has held it for two cycles in a row, what is sent waits in
// the queue, and goes out in order then.
// What comes in at `in` is played through in the process callback: on `out` in the same cycle
// at the same frame while `out` is connected, or by the synth in the cycle that renders it, on
// its frame, while the synth is the device; and handed to the user's side (with its frame)
// through a second ring buffer, raising a wake descriptor.
//
// The process thread neither allocates, locks nor prints. When the server goes away the client
// is dead: every send fails until the client is opened again.
class CJackMidiClient {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    CJackMidiClient();
    ~CJackMidiClient();
    CJackMidiClient(const CJackMidiClient&) = delete;
    CJackMidiClient& operator=(const CJackMidiClient&) = delete;

    // Opens the client when it is not open or has died. False when no server takes it.
    bool Open();
    // Closes the client (one whose server died too: it must go before the process opens
    // another JACK client, or libjack stumbles over what is left of the old server).
    void Close();
    bool IsUsable() const { return m_client != nullptr && !m_dead.load(std::memory_order_acquire); }

    // The full names of the server's MIDI input ports ("client:port"), sorted.
    std::vector<std::string> InputPortNames();

    // Activates the client and connects its port to the named port, and only to it. What is
    // sent from then on waits until the connection carries it.
    bool Connect(const std::string& destination);
    // Lets what is queued go out, then disconnects and deactivates the client.
    void Disconnect();

    // The input: the client stays open and active while the input is open, whether a device
    // is connected or not. False when no server takes the client.
    bool OpenInput();
    void CloseInput();
    bool InputOpen() const { return m_inputOpen; }
    // Closes the client unless the input keeps it.
    void CloseUnlessInput();
    // The played-through filter: its voice and its release, set from the user's side.
    CMidiThrough& Through() { return m_through; }
    // The full names of the ports connected to `in`.
    std::vector<std::string> InputConnections();
    // Whether the server has a port of that name.
    bool HasPort(const std::string& name);
    // Connects a port to `in`: true when connected (or already).
    bool ConnectToInput(const std::string& source);

    // A message that went through the input, for the user's side.
    struct Incoming {
        std::uint32_t frame = 0; // the frame it came in on
        std::uint64_t jackUs = 0; // JACK's time of that frame, as its cycle placed it
        std::uint8_t length = 0;
        std::uint8_t played = 0; // 1 when it went out on `out`, or to the synth, already
        std::uint8_t bytes[3] = {};
    };
    // Readable while something waits for the user's side: input, or a port came or went.
    int WakeFd() const { return m_wakeFd; }
    // Takes up to max messages that came through the input; the wake descriptor is read first.
    std::size_t TakeIncoming(Incoming* out, std::size_t max);
    // Makes the wake descriptor readable (any thread; it neither blocks nor allocates).
    void Wake();
    // An instant of JACK's clock (microseconds) on the steady clock.
    TimePoint SteadyInstant(std::uint64_t jackUs);
    // Whether a port appeared or went, or a connection was made or broken, since the last call.
    bool TakePortsChanged() { return m_portsChanged.exchange(false, std::memory_order_acq_rel); }
    // Messages the user's side did not take in time (its queue was full).
    std::uint64_t IncomingLost() const { return m_incomingLost.load(std::memory_order_relaxed); }

    // Queues one message of 1 to 3 bytes, to go out at the start of the next cycle. 0 when
    // queued.
    int Send(const unsigned char* bytes, std::size_t length);
    // Queues one message to go out on the frame where due falls.
    int SendAt(const unsigned char* bytes, std::size_t length, TimePoint due);
    // Queues one message to go out on a frame of the server's timeline, given in nanoseconds of
    // frames (frame f is f x 10^9 / rate, rounded), as FrameTime reads it.
    int SendAtFrameTime(const unsigned char* bytes, std::size_t length, std::int64_t frameNs);

    // The server's clock: the frame now, in nanoseconds of frames since the server's first
    // frame (its frame counter, which wraps every 2^32 frames, counted on), and the pace of
    // its frames against the steady clock (1 until it has been measured over 10 s). False when
    // the client is not usable. Read from the user's side only.
    bool FrameTime(std::int64_t& frameNs, double& pace);
    // A frame of the last cycles (the frame an input message came in on) on FrameTime's
    // timeline, counted on from FrameTime's last reading; -1 before the first reading.
    std::int64_t FrameNsOf(std::uint32_t frame) const;
    // The frame, counted on as FrameTime counts, nearest a reading of FrameTime's clock.
    std::int64_t FrameOfFrameTime(std::int64_t frameNs) const;
    // The frame, counted on as FrameTime counts, on which an instant of the steady clock falls
    // (as SendAt places it); -1 when the client is not usable.
    std::int64_t FrameOfInstant(TimePoint due);
    // Drops every scheduled message that has not gone out yet; later sends are not touched.
    int DropScheduled();

    // Renders source in every cycle from now on, through the audio ports, which are connected
    // to the server's first two playback ports; activates the client. False when that fails.
    bool AttachAudio(CJackAudioSource& source);
    // Stops rendering the source (the process thread has left it when this returns) and
    // removes the audio ports.
    void DetachAudio();
    // An instant of the steady clock on JACK's clock, in microseconds, as SendAt places it.
    std::uint64_t JackTime(TimePoint due);

    // A descriptor that becomes readable when the server has gone away (an eventfd raised by
    // JACK's shutdown callback), for the user's side to watch in its event loop; then it calls
    // OnServerGone(), which closes the dead client and says so, once. Open() reopens it later.
    int GoneFd() const { return m_goneFd; }
    void OnServerGone();

    // How long before its due instant a scheduled message should be queued so that it is
    // placed exactly: two periods of the server and a margin for the timer waking late.
    std::chrono::nanoseconds Lead() const;

    // The process thread's side; public only for the callbacks.
    struct Event {
        std::uint64_t due = 0; // JACK microseconds (0 goes out at once), or the frame
        // 0 message, 1 drop the scheduled ones due after its due (JACK microseconds), 2 message
        // on a frame, 3 a scheduled message a drop kept (on its frame)
        std::uint8_t kind = 0;
        std::uint8_t length = 0;
        std::uint8_t bytes[3] = {};
        std::uint32_t frame = 0; // the frame it falls on, set by the process thread
    };
    int Process(std::uint32_t frames);
    void OnShutdown();
    void OnPortRegistration();
    void OnDisconnected(std::uint32_t portA, std::uint32_t portB);

private:
    // Whether the client can be used. When its server has died, says so (once) and closes it.
    bool Usable();
    int Queue(Event event);
    // Reads `in`, plays it through and hands it over; what goes to `out` waits in m_through*.
    // start: the cycle's first frame; startUs, endUs: JACK's time of it and of the next cycle.
    // audio: the source rendered in this cycle, or null; toOut: what comes in goes out on `out`
    // too.
    void TakeThrough(std::uint32_t frames, std::uint32_t start, std::uint64_t startUs,
                     std::uint64_t endUs, const CJackAudioSource* audio, bool toOut);
    // Writes the played-through messages that fall on frames up to offset.
    void WriteThrough(void* buffer, std::uint32_t offset);
    // On the process thread: whether `out` carries what it writes in this cycle. While a new
    // connection is awaited, the graph must have held it for this cycle and the one before.
    bool OutCarries();
    // Ends the wait for a connection; the process thread has left the awaited name on return.
    void StopAwaiting();
    // An instant of the steady clock in JACK microseconds.
    std::int64_t ToJackTime(TimePoint due);

    _jack_client* m_client = nullptr;
    _jack_port* m_port = nullptr;
    _jack_port* m_audioPorts[2] = {};
    std::atomic<CJackAudioSource*> m_audio{nullptr};
    jack_ringbuffer_t* m_queue = nullptr;
    bool m_active = false;
    std::atomic<bool> m_dead{false};
    int m_goneFd = -1; // the eventfd raised when the server goes away
    std::atomic<std::uint64_t> m_cycles{0};  // process calls so far
    std::atomic<std::uint64_t> m_written{0}; // events taken out of the queue so far
    std::uint64_t m_queued = 0;              // events put into the queue so far (user side)
    std::int64_t m_offsetUs = 0;             // JACK's clock minus the steady clock
    TimePoint m_offsetRead{};                // when that was read
    std::uint32_t m_rate = 48000;            // the server's frames per second
    std::int64_t m_lastFrame = -1;           // the frame FrameTime read last, counted on
    // Readings of the frame time against the steady clock that the pace is taken from.
    struct PaceReading {
        TimePoint steady{};
        std::int64_t frameNs = 0;
    };
    PaceReading m_paceBase, m_paceNext;

    _jack_port* m_inPort = nullptr;
    bool m_inputOpen = false;
    std::atomic<bool> m_outConnected{false}; // `out` goes to a device: input plays through on it
    // `out`'s connection is not known to carry yet; the port it goes to, by its full name
    // (written only while no wait is on); the cycles in a row whose graph held it (process
    // thread). While the wait is on, the process thread asks the graph every cycle, which on
    // PipeWire's JACK takes its client's lock for a moment: only in the first cycles of a
    // connection.
    std::atomic<bool> m_awaitingConnection{false};
    std::array<char, 512> m_destination{};
    int m_carryingCycles = 0;
    CMidiThrough m_through;
    jack_ringbuffer_t* m_incoming = nullptr;
    std::atomic<std::uint64_t> m_incomingLost{0};
    std::atomic<bool> m_portsChanged{false};
    int m_wakeFd = -1;
    // The played-through messages of this cycle, kept by the process thread until written to
    // `out` or rendered by the audio source.
    std::vector<JackCycleMessage> m_throughOut;
    std::size_t m_throughCount = 0;
    std::size_t m_throughWritten = 0;
    std::vector<JackCycleMessage> m_live;
    std::size_t m_liveCount = 0;

    // Scheduled messages taken from the queue and not yet due, sorted by due instant. Only the
    // process thread touches them; the room is reserved when the client opens.
    std::vector<Event> m_pending;
    std::size_t m_pendingCount = 0;
};
