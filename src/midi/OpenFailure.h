#pragma once

#include <string>

// Why a MIDI output device did not open: the non-zero results a back end's Open gives, and
// the cause a player reads with the program's message. 1 says no more than that it failed.
constexpr int kOpenFailed = 1;
// The built-in synthesizer found no audio output that opens (no sound server, no sound card).
constexpr int kOpenFailedNoAudioOutput = 2;
// The built-in synthesizer could not load its SoundFont.
constexpr int kOpenFailedSoundFont = 3;

// The cause for a result of Open, in the program's words; "" where none is known.
std::string OpenFailureCause(int result);
