#pragma once

#include <string>
#include <vector>

struct RecordSettings;
struct VoiceSettings;

// One text output of the LCD panel: the top-left corner of its first character cell, in the
// panel's pixels, and the text (ASCII).
struct LcdLine {
    int x = 0;
    int y = 0;
    std::string text;

    bool operator==(const LcdLine&) const = default;
};

// "Panpot:" followed by the side and distance from the centre (64): "Panpot:L63" for pan 1,
// "Panpot:  0" for 64, "Panpot:R63" for 127.
std::string LcdPanText(int pan);

// The lines the panel shows in a display mode (a TransportMode): the voice's volume, pan,
// reverb and chorus while idle; tempo, bar and beat with the count-in or start mark while
// recording; tempo, bar, beat and a playing mark while playing. Nothing in any other mode. Only
// the record that the mode shows is read.
std::vector<LcdLine> LcdLines(int displayMode, const VoiceSettings& voice,
                              const RecordSettings& record);
