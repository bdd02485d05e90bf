/*
 * Walks the take once, remembering each channel's latest bank select MSB and pairing it with the
 * program changes that follow.
 */
#include "record/TakePrograms.h"

#include <algorithm>
#include <array>

std::vector<TakeProgram> ProgramsOfTake(std::span<const RecordedEvent> events)
{
    std::vector<TakeProgram> programs;
    std::array<int, 16> bank;
    bank.fill(-1);
    for (const RecordedEvent& event : events) {
        const int channel = event.status & 0x0F;
        // A bank set after a program change affects only later ones, so one program chosen under
        // two banks is listed twice.
        if ((event.status & 0xF0) == 0xB0 && event.data1 == 0)
            bank[static_cast<std::size_t>(channel)] = event.data2 & 0x7F;
        if ((event.status & 0xF0) != 0xC0) continue;
        const TakeProgram program{channel, event.data1 & 0x7F,
                                  bank[static_cast<std::size_t>(channel)]};
        if (std::find(programs.begin(), programs.end(), program) == programs.end())
            programs.push_back(program);
    }
    return programs;
}
