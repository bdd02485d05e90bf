#include "midi/FluidSynth.h"
#include "midi/MidiOut.h"
#include "midi/ShortMessage.h"
#include "midi/SoundingNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Renders seconds of audio and returns its peak level.
float RenderPeak(CFluidSynth& synth, double seconds)
{
    const int frames = static_cast<int>(seconds * CFluidSynth::kSampleRate);
    std::vector<float> audio(static_cast<std::size_t>(frames) * 2);
    synth.Render(audio.data(), frames);
    float peak = 0;
    for (float sample : audio) peak = std::max(peak, std::fabs(sample));
    return peak;
}

class FluidSynthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = CFluidSynth::FindSoundFont(CFluidSynth::DefaultSoundFontPaths());
        ASSERT_FALSE(path.empty()) << "no General MIDI SoundFont installed";
        ASSERT_TRUE(m_synth.Load(path));
    }
    // Sends as a device does: the synth plays it and the sounding notes are followed.
    void Send(std::uint32_t message)
    {
        m_synth.Send(message);
        m_sounding.Follow(message);
    }
    void Reset()
    {
        for (std::uint32_t message : m_sounding.TakeResetMessages()) m_synth.Send(message);
    }
    CFluidSynth m_synth;
    CSoundingNotes m_sounding;
};

constexpr float kSilence = 1e-4f;
constexpr float kSound = 1e-2f;

} // namespace

TEST_F(FluidSynthTest, StartsSilentSoundsANoteAndIsSilentAgainAfterReset)
{
    EXPECT_LT(RenderPeak(m_synth, 0.2), kSilence);
    Send(PackShortMessage(0x90, 60, 100)); // NoteOn(60, 100, 1)
    EXPECT_GT(RenderPeak(m_synth, 0.3), kSound);
    Reset();
    RenderPeak(m_synth, 3.0); // the release and the reverb die away
    EXPECT_LT(RenderPeak(m_synth, 0.2), kSilence);
}

TEST_F(FluidSynthTest, ResetSilencesHeldNotesOnEveryChannelEvenWithSustain)
{
    for (int channel0 = 0; channel0 < 16; ++channel0) {
        Send(PackShortMessage(0xB0 + channel0, 64, 127)); // sustain pedal down
        Send(PackShortMessage(0x90 + channel0, 48 + channel0, 100));
    }
    EXPECT_GT(RenderPeak(m_synth, 0.3), kSound);
    Reset();
    RenderPeak(m_synth, 3.0);
    EXPECT_LT(RenderPeak(m_synth, 0.2), kSilence);
}

TEST_F(FluidSynthTest, MetronomeClickSoundsOnTheDrumChannel)
{
    Send(PackShortMessage(0xC9, 0, 0));     // ProgramChange(1, 10)
    Send(PackShortMessage(0xB9, 7, 100));   // SetVolume(100, 10)
    Send(PackShortMessage(0x99, 31, 100));  // NoteOn(31, 100, 10): the click
    EXPECT_GT(RenderPeak(m_synth, 0.2), kSound);
}

// The samples of an instrument are read when it is chosen: each one sounds at its first note,
// and an instrument chosen again after another sounds as well.
TEST_F(FluidSynthTest, EveryInstrumentChosenSoundsAtItsFirstNote)
{
    for (int program : {0, 40, 73, 127, 19, 0}) {
        SCOPED_TRACE(program);
        Send(PackShortMessage(0xC0, program, 0));
        Send(PackShortMessage(0x90, 60, 100));
        EXPECT_GT(RenderPeak(m_synth, 0.1), kSound);
        Reset();
        RenderPeak(m_synth, 3.0);
    }
}

TEST_F(FluidSynthTest, VoiceMessagesAreTaken)
{
    EXPECT_EQ(m_synth.Send(PackShortMessage(0xB0, 0, 0)), 0);
    EXPECT_EQ(m_synth.Send(PackShortMessage(0xB0, 32, 0)), 0);
    EXPECT_EQ(m_synth.Send(PackShortMessage(0xC0, 40, 0)), 0);
    EXPECT_EQ(m_synth.Send(PackShortMessage(0xE0, 0x7F, 0x7F)), 0);
    EXPECT_NE(m_synth.Send(PackShortMessage(0xF8, 0, 0)), 0);
}

TEST(FluidSynthSoundFont, MissingOrForeignFilesAreNotSoundFonts)
{
    EXPECT_EQ(CFluidSynth::FindSoundFont({}), "");
    EXPECT_EQ(CFluidSynth::FindSoundFont({"/nonexistent/x.sf2", "/etc/hostname"}), "");
    CFluidSynth synth;
    EXPECT_FALSE(synth.Load("/nonexistent/x.sf2"));
    EXPECT_NE(synth.Send(PackShortMessage(0x90, 60, 100)), 0);
}
