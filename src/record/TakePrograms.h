#pragma once

#include "record/RecordedEvent.h"

#include <span>
#include <vector>

// An instrument a take's program change chooses: channel and program 0-based, as on the wire,
// and the bank select MSB the take set on that channel before it, or -1 when the take set
// none (the channel's bank in force then stands).
struct TakeProgram {
    int channel = 0;
    int program = 0;
    int bankMsb = -1;
    bool operator==(const TakeProgram&) const = default;
};

// Every instrument the take's program changes choose, each once, in the order they come.
std::vector<TakeProgram> ProgramsOfTake(std::span<const RecordedEvent> events);
