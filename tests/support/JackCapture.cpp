/*
 * Records one JACK input into buffers whose size is fixed at construction. Process runs on JACK's
 * thread and is the only writer, so it neither allocates nor locks; it stores each counter with
 * release after the data it covers, and readers load it with acquire, so they see finished entries
 * only. When a buffer is full, further data is dropped and nothing is overwritten.
 */
#include "support/JackCapture.h"

#include <jack/jack.h>

#include <algorithm>
#include <cmath>

CCapture::~CCapture()
{
    if (m_client) jack_client_close(m_client);
}

bool CCapture::Start()
{
    // With JackNoStartServer the opening fails when no server runs, instead of starting one.
    m_client = jack_client_open("plinkor_capture", JackNoStartServer, nullptr);
    if (!m_client) return false;
    m_port = jack_port_register(m_client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    // Activation comes last, since Process uses m_port from its first cycle on.
    return m_port && jack_set_process_callback(m_client, &CCapture::Process, this) == 0 &&
           jack_activate(m_client) == 0;
}

float CCapture::SampleAt(long long frame) const
{
    const long long at = frame - FirstFrame();
    if (at < 0 || at >= static_cast<long long>(Kept())) return 0;
    return m_samples[static_cast<std::size_t>(at)];
}

long long CCapture::FirstSoundFrom(long long frame, float threshold) const
{
    const std::size_t kept = Kept();
    for (long long at = std::max(0LL, frame - FirstFrame()); at < static_cast<long long>(kept);
         ++at)
        if (std::fabs(m_samples[static_cast<std::size_t>(at)]) > threshold)
            return at + FirstFrame();
    return -1;
}

long long CCapture::FrameOf(double jackUs) const
{
    const std::size_t cycles = m_cycleCount.load(std::memory_order_acquire);
    for (std::size_t c = 0; c < cycles; ++c) {
        const Cycle& cycle = m_cycles[c];
        const double frames = static_cast<double>(cycle.frames);
        // The instant is placed in proportion within the cycle. For 480 frames from frame 4800,
        // lasting from 10000 to 20000 us, 12500 us gives 120, so frame 4920. An instant before the
        // cycle gives a negative number and so the cycle's first frame.
        const long long at = std::llround((jackUs - static_cast<double>(cycle.us)) * frames /
                                          static_cast<double>(cycle.nextUs - cycle.us));
        if (at < static_cast<long long>(cycle.frames)) return cycle.start + std::max(0LL, at);
    }
    return -1;
}

bool CCapture::Ran(long long from, long long length) const
{
    const std::size_t cycles = m_cycleCount.load(std::memory_order_acquire);
    // covered is the frame up to which the cycles join without a gap. With cycles of 256 frames at
    // 0, 256 and 768, a stretch of 400 from frame 100 is covered at 512; one of 500 meets the gap
    // at 512 and fails.
    long long covered = from;
    for (std::size_t c = 0; c < cycles && covered < from + length; ++c) {
        const Cycle& cycle = m_cycles[c];
        const long long end = cycle.start + cycle.frames;
        if (end <= covered) continue;
        if (cycle.start > covered) return false;
        covered = end;
    }
    return covered >= from + length;
}

int CCapture::Process(std::uint32_t frames, void* data)
{
    auto* self = static_cast<CCapture*>(data);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(self->m_port, frames));
    const jack_nframes_t now = jack_last_frame_time(self->m_client);
    jack_nframes_t current = 0;
    jack_time_t us = 0, nextUs = 0;
    float period = 0;
    const std::size_t cycle = self->m_cycleCount.load(std::memory_order_relaxed);
    // Without room or a clock reading the cycle is not listed, but its samples are still kept.
    if (cycle < self->m_cycles.size() &&
        jack_get_cycle_times(self->m_client, &current, &us, &nextUs, &period) == 0) {
        self->m_cycles[cycle] = {static_cast<long long>(current), frames, us, nextUs};
        self->m_cycleCount.store(cycle + 1, std::memory_order_release);
    }
    if (!self->m_started) {
        self->m_first = now;
        self->m_started = true;
    }
    // The 32-bit difference stays right when JACK's frame counter wraps: from 4294967290 to 250 is
    // 256.
    const std::size_t at = static_cast<jack_nframes_t>(now - self->m_first);
    std::size_t kept = self->m_kept.load(std::memory_order_relaxed);
    for (jack_nframes_t i = 0; i < frames && at + i < self->m_samples.size(); ++i) {
        self->m_samples[at + i] = in[i];
        kept = at + i + 1;
    }
    self->m_kept.store(kept, std::memory_order_release);
    return 0;
}
