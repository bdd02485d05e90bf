#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

// A MIDI keyboard on the JACK server, in the test's own process: a client with one MIDI output
// port, "<name>:out". A burst of messages is written in one cycle, each at its frame offset;
// the source tells on which absolute frame that cycle began.
class CJackSource {
public:
    explicit CJackSource(std::string name = "plinkor_source");
    ~CJackSource();
    CJackSource(const CJackSource&) = delete;
    CJackSource& operator=(const CJackSource&) = delete;

    bool Open();
    void Close();
    std::string PortName() const { return m_name + ":out"; }
    bool ConnectTo(const std::string& destination);

    struct Message {
        std::uint32_t offset = 0; // frame offset in the cycle
        std::vector<std::uint8_t> bytes;
    };
    // Writes the messages in the next cycle and waits for it; the absolute frame the cycle
    // began on, or -1 when the cycle did not come within two seconds.
    long long SendInOneCycle(const std::vector<Message>& messages);
    // The server's period in frames.
    std::uint32_t Period() const;

    int Process(std::uint32_t frames);

private:
    std::string m_name;
    _jack_client* m_client = nullptr;
    _jack_port* m_port = nullptr;
    std::mutex m_lock; // held by the sender only while it hands over (try_lock in the cycle)
    std::vector<Message> m_burst;
    std::atomic<bool> m_ready{false};
    std::atomic<long long> m_sentFrame{-1};
};
