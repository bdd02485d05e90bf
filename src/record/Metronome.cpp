/*
 * Builds the metronome's packed messages from the settings and steps their beat and bar counters.
 * The message functions only read the settings; AdvanceBeat alone changes them. A click depends on
 * the beat count as it stands, so for the accent to land on the downbeat it must be built before
 * AdvanceBeat is called.
 */
#include "record/Metronome.h"

#include "midi/ShortMessage.h"
#include "record/RecordSettings.h"

std::vector<std::uint32_t> MetronomeStartMessages(const RecordSettings& settings)
{
    std::vector<std::uint32_t> messages;
    const int channel = settings.metroChannel;
    if (channel > 16) return messages;
    const int status = 0xB0 + channel - 1;
    // The program and the volume are single bytes of the settings and always within range.
    messages.push_back(PackShortMessage(status, 121, 0));
    messages.push_back(PackShortMessage(0xC0 + channel - 1, settings.metroProgram - 1, 0));
    messages.push_back(PackShortMessage(status, 7, settings.metroVolume));
    return messages;
}

MetronomeClick MetronomeClickMessages(const RecordSettings& settings)
{
    const int channel = settings.metroChannel;
    MetronomeClick click;
    click.noteOff = MetronomeNoteOff(settings, settings.clickNote);
    // With four beats per bar, beat still reads 4 when the downbeat's click is built; AdvanceBeat
    // then turns it to 1.
    if (settings.accentOn == 1 && settings.beat == settings.beatsPerBar)
        click.noteOn =
            PackShortMessage(0x90 + channel - 1, settings.accentNote, settings.accentVelocity);
    else
        click.noteOn =
            PackShortMessage(0x90 + channel - 1, settings.clickNote, settings.clickVelocity);
    return click;
}

std::uint32_t MetronomeNoteOff(const RecordSettings& settings, int note)
{
    return PackShortMessage(0x80 + settings.metroChannel - 1, note, 0);
}

bool AdvanceBeat(RecordSettings& settings)
{
    settings.beat = static_cast<std::int8_t>(settings.beat + 1);
    if (settings.beat <= settings.beatsPerBar) return false;
    settings.beat = 1;
    ++settings.bar;
    return true;
}
