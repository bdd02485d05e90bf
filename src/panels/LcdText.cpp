/*
 * Composes the text lines of the LCD panel from the voice or the transport record, without drawing
 * anything. LcdLines picks a builder by display mode, and each builder pairs formatted strings
 * with fixed positions; both transport modes begin with the lines of TransportLines and add their
 * own beat and mark lines. The functions keep no state, so each call reflects the records as they
 * are at that moment.
 */
#include "panels/LcdText.h"

#include "play/VoiceSettings.h"
#include "record/RecordSettings.h"
#include "record/TransportMode.h"

#include <cstdio>

namespace {

constexpr int kLeft = 7;
constexpr int kMarkLeft = 10; // the count-in, start and playing marks
constexpr int kLineTops[] = {5, 19, 33, 47};
constexpr int kPanCentre = 64;

template <typename... Args> std::string Format(const char* format, Args... args)
{
    // Room for 39 characters and the terminator; snprintf cuts longer text off instead of
    // overrunning.
    char text[40];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::vector<LcdLine> IdleLines(const VoiceSettings& voice)
{
    // The braces make each field the int that %d expects and refuse to compile a narrowing
    // conversion.
    return {{kLeft, kLineTops[0], Format("Volume:%3d", int{voice.volume})},
            {kLeft, kLineTops[1], LcdPanText(voice.pan)},
            {kLeft, kLineTops[2], Format("Reverb:%3d", int{voice.reverb})},
            {kLeft, kLineTops[3], Format("Chorus:%3d", int{voice.chorus})}};
}

// Tempo and bar, the first two lines of both transport modes.
std::vector<LcdLine> TransportLines(const RecordSettings& record)
{
    return {{kLeft, kLineTops[0], Format("Temp:%03d", int{record.tempo})},
            {kLeft, kLineTops[1], Format("Bar :%03d", int{record.bar})}};
}

std::string BeatText(const RecordSettings& record)
{
    return Format("Beat:%02d/%02d", int{record.beat}, int{record.beatsPerBar});
}

std::vector<LcdLine> RecordingLines(const RecordSettings& record)
{
    std::vector<LcdLine> lines = TransportLines(record);
    if (record.bar == 0) {
        // The count-in: the beat stays at 00 and the beats still to come count down.
        lines.push_back({kLeft, kLineTops[2], Format("Beat:00/%02d", int{record.beatsPerBar})});
        // With four beats to the bar, beat 1 shows 4 - 1 + 1 = 4 and beat 4 shows 1; at beat 0 the
        // fourth line is left out.
        if (record.beat != 0)
            lines.push_back({kMarkLeft, kLineTops[3],
                             Format("    %d", record.beatsPerBar - record.beat + 1)});
    } else {
        lines.push_back({kLeft, kLineTops[2], BeatText(record)});
        lines.push_back({kMarkLeft, kLineTops[3], "  START"});
    }
    return lines;
}

std::vector<LcdLine> PlayingLines(const RecordSettings& record)
{
    std::vector<LcdLine> lines = TransportLines(record);
    lines.push_back({kLeft, kLineTops[2], BeatText(record)});
    lines.push_back({kMarkLeft, kLineTops[3], " Playing"});
    return lines;
}

} // namespace

std::string LcdPanText(int pan)
{
    const int distance = pan - kPanCentre;
    if (distance > 0) return Format("Panpot:R%2d", distance);
    if (distance == 0) return Format("Panpot: %2d", 0);
    // The distance is negative here, so it is taken the other way round to print without a sign:
    // pan 0 gives "L64".
    return Format("Panpot:L%2d", kPanCentre - pan);
}

std::vector<LcdLine> LcdLines(int displayMode, const VoiceSettings& voice,
                              const RecordSettings& record)
{
    switch (displayMode) {
    case kTransportIdle:
        return IdleLines(voice);
    case kTransportRecording:
        return RecordingLines(record);
    case kTransportPlaying:
        return PlayingLines(record);
    default:
        return {};
    }
}
