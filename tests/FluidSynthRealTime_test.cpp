// The built-in synthesizer's rendering thread never opens a file nor allocates: an instrument
// is loaded on the thread that chooses it, before its program change reaches the rendering.
// The synth renders offline on a thread of the test's own, as an audio driver's thread would,
// while this thread schedules a program change to an instrument that is not yet loaded and a
// note on it. What the rendering thread opens and allocates is counted on that thread alone.
#include "midi/FluidSynth.h"
#include "midi/ShortMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PLINKOR_COUNTS_CALLS 0 // the sanitizer owns malloc
#else
#define PLINKOR_COUNTS_CALLS 1
#endif

namespace {

// Counted on the thread that asked for it only.
thread_local bool t_counting = false;
std::atomic<int> g_files{0};
std::atomic<int> g_allocations{0};

[[maybe_unused]] void CountFile()
{
    if (t_counting) g_files.fetch_add(1, std::memory_order_relaxed);
}

[[maybe_unused]] void CountAllocation()
{
    if (t_counting) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

#if PLINKOR_COUNTS_CALLS
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size)
{
    CountAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    CountAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    CountAllocation();
    return __libc_realloc(p, size);
}

// The opens, under each of the names a library may link against: params is the function's
// parameter list, args the call that hands them on with the mode, which an open has only when
// it creates a file.
#define PLINKOR_OPEN(name, params, args)                                                      \
    int name params                                                                           \
    {                                                                                         \
        CountFile();                                                                          \
        mode_t mode = 0;                                                                      \
        if (flags & (O_CREAT | O_TMPFILE)) {                                                  \
            va_list modeArg;                                                                  \
            va_start(modeArg, flags);                                                         \
            mode = static_cast<mode_t>(va_arg(modeArg, int));                                 \
            va_end(modeArg);                                                                  \
        }                                                                                     \
        static const auto next = Next<int(*) params>(#name);                                  \
        return next args;                                                                     \
    }
#define PLINKOR_FOPEN(name)                                                                   \
    FILE* name(const char* path, const char* mode)                                            \
    {                                                                                         \
        CountFile();                                                                          \
        static const auto next = Next<FILE* (*)(const char*, const char*)>(#name);            \
        return next(path, mode);                                                              \
    }
PLINKOR_OPEN(open, (const char* path, int flags, ...), (path, flags, mode))
PLINKOR_OPEN(open64, (const char* path, int flags, ...), (path, flags, mode))
PLINKOR_OPEN(openat, (int dir, const char* path, int flags, ...), (dir, path, flags, mode))
PLINKOR_OPEN(openat64, (int dir, const char* path, int flags, ...), (dir, path, flags, mode))
PLINKOR_FOPEN(fopen)
PLINKOR_FOPEN(fopen64)
}
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBlock = CFluidSynth::kPeriodSize;

// The synth's rendering as an audio driver's thread runs it: block after block into a buffer
// of its own, until told to stop, keeping the loudest sample.
class CRenderThread {
public:
    explicit CRenderThread(CFluidSynth& synth) : m_synth(synth)
    {
        m_thread = std::thread([this] { Run(); });
        while (!m_running.load()) std::this_thread::yield();
    }
    ~CRenderThread() { Stop(); }
    void Stop()
    {
        m_stop.store(true);
        if (m_thread.joinable()) m_thread.join();
    }
    long long Rendered() const { return m_rendered.load(); }
    float Peak() const { return m_peak; }

private:
    void Run()
    {
        // Before counting starts: the buffer, and the thread's first rendering, in which the
        // OpenMP runtime FluidSynth mixes with sets up its state for the thread (once for each
        // thread, as an audio driver's thread does when it starts).
        std::vector<float> audio(2 * kBlock);
        m_synth.Render(audio.data(), kBlock);
        t_counting = true;
        m_running.store(true);
        long long rendered = 0;
        while (!m_stop.load()) {
            m_synth.Render(audio.data(), kBlock);
            for (float sample : audio) m_peak = std::max(m_peak, std::fabs(sample));
            rendered += kBlock;
            m_rendered.store(rendered);
            // Paced loosely, so the other thread's messages come while the rendering runs.
            if (rendered % (8 * kBlock) == 0) std::this_thread::yield();
        }
        t_counting = false;
    }

    CFluidSynth& m_synth;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_rendered{0};
    float m_peak = 0;
};

} // namespace

TEST(FluidSynthRealTime, ARenderedProgramChangeToANewInstrumentOpensAndAllocatesNothing)
{
#if !PLINKOR_COUNTS_CALLS
    GTEST_SKIP() << "the sanitizer's own malloc cannot be counted";
#endif
    const std::string path = CFluidSynth::FindSoundFont(CFluidSynth::DefaultSoundFontPaths());
    ASSERT_FALSE(path.empty()) << "no General MIDI SoundFont installed";
    g_files = 0;
    g_allocations = 0;
    {
        CFluidSynth synth;
        ASSERT_TRUE(synth.Load(path));
        const Clock::time_point zero = Clock::now();
        synth.SetInstantOfNextSample(zero);
        const auto instantOf = [zero](long long sample) {
            return zero + std::chrono::nanoseconds(sample * 1'000'000'000LL /
                                                   CFluidSynth::kSampleRate);
        };
        CRenderThread render(synth);
        while (render.Rendered() < 4 * kBlock) std::this_thread::yield();
        const long long noteAt = render.Rendered() + CFluidSynth::kSampleRate / 10;

        // Violin, strings and a trumpet, on two channels: none of them loaded yet. Handed
        // over ahead of their instant, as playback hands over a take's events.
        const std::uint32_t messages[] = {
            PackShortMessage(0xC0, 40, 0), PackShortMessage(0xC1, 48, 0),
            PackShortMessage(0xC0, 56, 0), PackShortMessage(0x90, 67, 110),
            PackShortMessage(0x91, 60, 110)};
        for (std::uint32_t message : messages)
            ASSERT_EQ(synth.SendAt(message, instantOf(noteAt)), 0);
        // Loading the instruments here may take longer than the rendering takes to pass the
        // note's instant: then the note comes late, but comes.
        const long long until = std::max(noteAt, render.Rendered()) + CFluidSynth::kSampleRate;
        while (render.Rendered() < until) std::this_thread::yield();
        render.Stop();

        EXPECT_GT(render.Peak(), 1e-2f) << "the note was played on the new instruments";
    }
    EXPECT_EQ(g_files.load(), 0) << "files opened on the rendering thread";
    EXPECT_EQ(g_allocations.load(), 0) << "allocations on the rendering thread";
}
