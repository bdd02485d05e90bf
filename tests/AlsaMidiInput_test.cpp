// The MIDI input's ALSA port, "Plinkor", where the ALSA sequencer exists: a sequencer client of
// the test's own plays into it; what comes out waits for the window on the panel's voice.
#include "midi/LinuxMidiInput.h"
#include "midi/ShortMessage.h"

#include <rtmidi/RtMidi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

// Plays a note from a separate ALSA sequencer client into the input's port, then polls Take()
// until the note-on and note-off come out moved to the panel's channel and key shift. The test is
// skipped where the sequencer device can't be both read and written.
bool HaveSequencer()
{
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

} // namespace

TEST(AlsaMidiInput, NotesFromASequencerClientComeThroughOnThePanelsVoice)
{
    if (!HaveSequencer())
        GTEST_SKIP() << "no ALSA sequencer on this machine (/dev/snd/seq is absent), so there is "
                        "no ALSA input port to play into";
    CLinuxMidiInput input(nullptr, true);
    ASSERT_TRUE(input.Open());
    input.SetVoice(4, -2);

    RtMidiOut keyboard(RtMidi::LINUX_ALSA, "plinkor_test_keyboard");
    // The port count doubles as "not found", being one past the last valid index; the assertion
    // after the loop relies on it.
    unsigned int port = keyboard.getPortCount();
    for (unsigned int i = 0; i < keyboard.getPortCount(); ++i)
        if (keyboard.getPortName(i).rfind("Plinkor", 0) == 0) port = i;
    ASSERT_LT(port, keyboard.getPortCount()) << "the input port \"Plinkor\" is not listed";
    keyboard.openPort(port);
    // The clock byte goes between the two notes because it must be dropped: if it came through, it
    // would stand in taken[1] in place of the note-off.
    const unsigned char on[] = {0x90, 60, 100}, clock[] = {0xF8}, off[] = {0x80, 60, 0};
    keyboard.sendMessage(on, sizeof on);
    keyboard.sendMessage(clock, sizeof clock);
    keyboard.sendMessage(off, sizeof off);

    std::vector<MidiInputMessage> taken;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The notes arrive asynchronously, so a lost one ends in a wrong count after two seconds
    // rather than a hang.
    while (taken.size() < 2 && std::chrono::steady_clock::now() < until) {
        MidiInputMessage batch[16];
        const std::size_t got = input.Take(batch, std::size(batch));
        taken.insert(taken.end(), batch, batch + got);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(taken.size(), 2u);
    // Channel 4 counts from one, so 0x90 becomes 0x93, and the shift of -2 turns key 60 into 58.
    EXPECT_EQ(taken[0].message, PackShortMessage(0x93, 58, 100));
    EXPECT_EQ(taken[1].message, PackShortMessage(0x83, 58, 0));
    EXPECT_FALSE(taken[0].played);
    input.Close();
}
