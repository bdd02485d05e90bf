#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <jack/ringbuffer.h>

struct _jack_client;
struct _jack_port;

// Where a JACK instant falls in the cycle being processed.
class CJackCycle {
public:
    CJackCycle(_jack_client* client, std::uint32_t start) : m_client(client), m_start(start) {}
    // The frame of the cycle, counted from its first, on which an instant of JACK's clock (in
    // microseconds) falls: negative when it has passed, the cycle's length or more when it is
    // still to come.
    std::int64_t FrameOf(std::uint64_t jackUs) const;

private:
    _jack_client* m_client;
    std::uint32_t m_start;
};

// Audio rendered in the client's own process callback: the built-in synthesizer through JACK.
// Called on the process thread only, which it must not keep waiting.
class CJackAudioSource {
public:
    virtual void RenderCycle(float* left, float* right, std::uint32_t frames,
                             const CJackCycle& cycle) = 0;

protected:
    ~CJackAudioSource() = default;
};

// The program's one JACK client, "Plinkor", with one MIDI output port. It lists the MIDI input
// ports of the server and connects its port to the one chosen. With the built-in synthesizer
// as the device, the client also has its two audio ports, "left" and "right", connected to
// the server's playback ports, and renders the synth in its own cycle. Messages reach the
// process thread through a lock-free ring buffer; a message sent at once goes out at the start
// of the next cycle, a scheduled one on the frame where it falls due.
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

    // Activates the client and connects its port to the named port, and only to it.
    bool Connect(const std::string& destination);
    // Lets what is queued go out, then disconnects and deactivates the client.
    void Disconnect();

    // Queues one message of 1 to 3 bytes, to go out at the start of the next cycle. 0 when
    // queued.
    int Send(const unsigned char* bytes, std::size_t length);
    // Queues one message to go out on the frame where due falls.
    int SendAt(const unsigned char* bytes, std::size_t length, TimePoint due);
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

    // How long before its due instant a scheduled message should be queued so that it is
    // placed exactly: two periods of the server and a margin for the timer waking late.
    std::chrono::nanoseconds Lead() const;

    // The process thread's side; public only for the callbacks.
    struct Event {
        std::uint64_t due = 0; // JACK microseconds; 0 goes out at once
        std::uint8_t kind = 0; // 0 message, 1 drop the scheduled ones due after its due
        std::uint8_t length = 0;
        std::uint8_t bytes[3] = {};
    };
    int Process(std::uint32_t frames);
    void OnShutdown();

private:
    // Whether the client can be used. When its server has died, says so (once) and closes it.
    bool Usable();
    int Queue(Event event);
    // An instant of the steady clock in JACK microseconds.
    std::int64_t ToJackTime(TimePoint due);

    _jack_client* m_client = nullptr;
    _jack_port* m_port = nullptr;
    _jack_port* m_audioPorts[2] = {};
    std::atomic<CJackAudioSource*> m_audio{nullptr};
    jack_ringbuffer_t* m_queue = nullptr;
    bool m_active = false;
    std::atomic<bool> m_dead{false};
    std::atomic<std::uint64_t> m_cycles{0};  // process calls so far
    std::atomic<std::uint64_t> m_written{0}; // events taken out of the queue so far
    std::uint64_t m_queued = 0;              // events put into the queue so far (user side)
    std::int64_t m_offsetUs = 0;             // JACK's clock minus the steady clock
    TimePoint m_offsetRead{};                // when that was read

    // Scheduled messages taken from the queue and not yet due, sorted by due instant. Only the
    // process thread touches them; the room is reserved when the client opens.
    std::vector<Event> m_pending;
    std::size_t m_pendingCount = 0;
};
