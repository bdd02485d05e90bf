/*
 * Defines three FluidSynth functions under their own names, so that the program's calls land here,
 * are noted and then go on to the real ones. The rendering thread writes the table and the tests
 * read it; they meet only at the atomic counters.
 */
#include "support/SynthCallLog.h"

#include <atomic>
#include <dlfcn.h>

// FluidSynth's synth, as its header names it (the header itself brings its build flags).
struct _fluid_synth_t;
using fluid_synth_t = _fluid_synth_t;

namespace {

constexpr std::size_t kRoom = 1 << 16;

SynthCall g_calls[kRoom];
std::atomic<std::size_t> g_count{0};
std::atomic<long long> g_samples{0};

using NoteOn = int (*)(fluid_synth_t*, int, int, int);
using NoteOff = int (*)(fluid_synth_t*, int, int);
using WriteFloat = int (*)(fluid_synth_t*, int, void*, int, int, void*, int, int);

template <typename F>
F Next(const char* name)
{
    // RTLD_NEXT searches after the object this code is in; finding the wrapper itself would make
    // it call itself without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Looked up before main: the rendering thread must not be the first to ask.
const NoteOn g_noteOn = Next<NoteOn>("fluid_synth_noteon");
const NoteOff g_noteOff = Next<NoteOff>("fluid_synth_noteoff");
const WriteFloat g_writeFloat = Next<WriteFloat>("fluid_synth_write_float");

void Log(bool on, int channel, int key, int velocity)
{
    // Loading and storing separately is enough only while a single thread logs. Once the table is
    // full, later calls are left out of it but still reach FluidSynth.
    const std::size_t at = g_count.load(std::memory_order_relaxed);
    if (at >= kRoom) return;
    g_calls[at] = {on, channel, key, velocity, g_samples.load(std::memory_order_relaxed)};
    // Published after the entry is filled: a reader that acquires this count sees whole entries
    // below it.
    g_count.store(at + 1, std::memory_order_release);
}

} // namespace

std::size_t SynthCallMark()
{
    return g_count.load(std::memory_order_acquire);
}

std::vector<SynthCall> SynthCallsSince(std::size_t mark)
{
    const std::size_t count = g_count.load(std::memory_order_acquire);
    std::vector<SynthCall> calls;
    for (std::size_t i = mark; i < count; ++i)
        calls.push_back(g_calls[i]);
    return calls;
}

long long SynthSamplesRendered()
{
    return g_samples.load(std::memory_order_acquire);
}

extern "C" int fluid_synth_noteon(fluid_synth_t* synth, int chan, int key, int vel)
{
    // MIDI treats a note-on of velocity 0 as a note-off, so it is logged as one.
    Log(vel > 0, chan, key, vel);
    return g_noteOn(synth, chan, key, vel);
}

extern "C" int fluid_synth_noteoff(fluid_synth_t* synth, int chan, int key)
{
    Log(false, chan, key, 0);
    return g_noteOff(synth, chan, key);
}

extern "C" int fluid_synth_write_float(fluid_synth_t* synth, int len, void* lout, int loff,
                                       int lincr, void* rout, int roff, int rincr)
{
    const int result = g_writeFloat(synth, len, lout, loff, lincr, rout, roff, rincr);
    // Counted after rendering, so a note logged after two blocks of 64 samples gets sample 128,
    // the first of the next block.
    g_samples.fetch_add(len, std::memory_order_release);
    return result;
}
