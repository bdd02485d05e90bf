#pragma once

#include "record/RecordBuffer.h"
#include "support/JackSource.h"

#include <string>
#include <vector>

// A take recorded from the program's JACK input at tempo 480 with 120 ticks a beat: 960 ticks
// a second, 50 frames a tick at 48,000 frames a second.

// Sends four bursts into the input, each in a cycle of its own, the window kept busy some
// 80 ms after each, so that it sees every message late: a note, a second note, the pitch bend
// with the first note's release, the second's release. Each message's frame, in order.
std::vector<long long> SendInputBursts(CJackSource& source);

// Saves the take to path and reads it back with mido: after the voice it begins with, the
// bursts' five events, each lying from the first as far as its frame lay from the first one's
// (each tick rounded to the nearest, so the two together within a tick).
void ExpectTakeAtInputFrames(const CRecordBuffer& take, const std::string& path,
                             const std::vector<long long>& sentFrames);
