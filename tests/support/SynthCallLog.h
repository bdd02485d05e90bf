#pragma once

#include <cstddef>
#include <vector>

// What the built-in synthesizer is told to play, seen where its rendering calls FluidSynth:
// each note-on and note-off with the synth's sample it falls on (the samples rendered before
// it, counted over every fluid_synth_write_float call of the process). A program whose own
// sources include support/SynthCallLog.cpp has its calls of those three FluidSynth functions
// go through the log, which passes them on to FluidSynth. The rendering thread keeps them in a
// table of fixed size, without allocating or locking.
struct SynthCall {
    bool on = false;   // a note-on (of a velocity above 0), else a note-off
    int channel = 0;   // 0-based
    int key = 0;
    int velocity = 0;  // of a note-on
    long long sample = 0;
};

// The number of calls logged so far; pass it to SynthCallsSince for what came after.
std::size_t SynthCallMark();
std::vector<SynthCall> SynthCallsSince(std::size_t mark);
// Samples rendered so far.
long long SynthSamplesRendered();
