#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

struct _jack_client;
struct _jack_port;

// A JACK client of the test's own with one audio input, "plinkor_capture:in": it keeps what
// reaches it, each cycle's samples where its frames put them (a cycle the server skipped leaves
// silence, not a shift), with the absolute frame of the first sample kept, and each cycle's
// place on JACK's clock.
class CCapture {
public:
    static constexpr const char* kPortName = "plinkor_capture:in";

    explicit CCapture(std::size_t frames) : m_samples(frames), m_cycles(frames / 64) {}
    ~CCapture();
    CCapture(const CCapture&) = delete;
    CCapture& operator=(const CCapture&) = delete;

    bool Start();
    _jack_client* Client() const { return m_client; }
    // Samples kept so far, the first on frame FirstFrame().
    std::size_t Kept() const { return m_kept.load(std::memory_order_acquire); }
    long long FirstFrame() const { return m_first; }
    float Sample(std::size_t i) const { return m_samples[i]; }
    // The sample kept for an absolute frame, 0 for one not kept.
    float SampleAt(long long frame) const;
    // The first absolute frame from frame on (up to the last kept) whose sample is louder than
    // threshold, or -1.
    long long FirstSoundFrom(long long frame, float threshold = 1e-4f) const;
    // The frame an instant of JACK's clock fell on, as a client places it: in the first
    // cycle whose own reading of the clock (jack_time_to_frames there) puts it before the
    // cycle's end, on that frame (JACK's clock and its frames need not keep step: the dummy
    // driver on a loaded machine slips); -1 when no cycle kept holds it.
    long long FrameOf(double jackUs) const;
    // Whether the client ran every cycle from frame to frame + length: on a loaded machine a
    // cycle of its may be skipped, and what it would have kept is lost.
    bool Ran(long long from, long long length) const;

private:
    static int Process(std::uint32_t frames, void* data);

    _jack_client* m_client = nullptr;
    _jack_port* m_port = nullptr;
    struct Cycle {
        long long start = 0;
        std::uint32_t frames = 0;
        std::uint64_t us = 0;
        std::uint64_t nextUs = 0;
    };
    std::vector<float> m_samples;
    std::vector<Cycle> m_cycles;
    std::atomic<std::size_t> m_cycleCount{0};
    std::atomic<std::size_t> m_kept{0};
    std::uint32_t m_first = 0;
    bool m_started = false;
};
