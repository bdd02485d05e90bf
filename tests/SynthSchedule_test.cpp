// Scheduled messages for the built-in synthesizer: applied inside its rendering on the sample
// where they fall due, both for the schedule alone (with an audio driver's callbacks coming
// late by varying amounts) and for the real synth rendered offline.
#include "midi/FluidSynth.h"
#include "midi/ShortMessage.h"
#include "midi/SynthSchedule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::nanoseconds;

namespace {

constexpr double kRate = 48000;

nanoseconds Samples(double samples)
{
    return nanoseconds(static_cast<long long>(std::llround(samples * 1e9 / kRate)));
}

struct Applied {
    std::uint32_t message;
    long long sample;
};

// Runs the schedule as an audio driver would: buffers of frames, each asked for at its
// instant plus a lateness; returns where each message was applied.
std::vector<Applied> RunCallbacks(CSynthSchedule& schedule, Clock::time_point zero, int frames,
                                  int buffers, const std::vector<double>& latenessMs)
{
    std::vector<Applied> applied;
    long long rendered = 0;
    for (int b = 0; b < buffers; ++b) {
        const Clock::time_point now =
            zero + Samples(static_cast<double>(rendered)) +
            microseconds(static_cast<long long>(
                latenessMs[static_cast<std::size_t>(b) % latenessMs.size()] * 1000));
        long long cursor = rendered;
        schedule.Process(
            frames, &now,
            [&](int offset, int count) {
                EXPECT_EQ(rendered + offset, cursor);
                cursor += count;
            },
            [&](std::uint32_t message) {
                applied.push_back({message, cursor});
            });
        EXPECT_EQ(cursor, rendered + frames) << "every frame rendered once, in order";
        rendered += frames;
    }
    return applied;
}

} // namespace

TEST(SynthSchedule, MessagesAreAppliedOnTheSampleWhereTheyFallDue)
{
    CSynthSchedule schedule(kRate);
    const Clock::time_point zero = Clock::now();
    // Due instants anywhere within buffers, two on the same instant, and one handed over late.
    const std::vector<double> dueSamples{300.0, 1024.0, 1500.4, 1500.4, 7777.0, 12000.0, 23999.0};
    std::vector<double> lateness;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> late(0.0, 3.0);
    for (int i = 0; i < 200; ++i)
        lateness.push_back(i == 0 ? 0.0 : late(random));

    // The first callback sets the mapping; the messages come after it, ahead of their instants.
    long long cursor = 0;
    schedule.Process(
        256, &zero, [&](int, int count) { cursor += count; }, [](std::uint32_t) {});
    for (std::size_t i = 0; i < dueSamples.size(); ++i)
        ASSERT_TRUE(schedule.Push(static_cast<std::uint32_t>(i), zero + Samples(dueSamples[i])));
    std::vector<Applied> applied = RunCallbacks(schedule, zero + Samples(256), 256, 120, lateness);
    for (Applied& a : applied)
        a.sample += 256;

    ASSERT_EQ(applied.size(), dueSamples.size());
    for (std::size_t i = 0; i < applied.size(); ++i) {
        EXPECT_EQ(applied[i].message, i) << "in order of their instants, equal ones as handed over";
        EXPECT_NEAR(static_cast<double>(applied[i].sample), dueSamples[i], 1.0) << "message " << i;
    }
}

TEST(SynthSchedule, ADropForgetsWhatIsStillToComeOnly)
{
    CSynthSchedule schedule(kRate);
    const Clock::time_point zero = Clock::now();
    schedule.SetInstantOfNextSample(zero);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(schedule.Push(static_cast<std::uint32_t>(i), zero + Samples(100.0 * i)));
    std::vector<std::uint32_t> applied;
    const auto render = [](int, int) {};
    const auto apply = [&](std::uint32_t message) { applied.push_back(message); };
    schedule.Process(450, nullptr, render, apply);
    ASSERT_TRUE(schedule.Drop());
    ASSERT_TRUE(schedule.Push(99, zero + Samples(600)));
    schedule.Process(1000, nullptr, render, apply);
    EXPECT_THAT(applied, ::testing::ElementsAre(0, 1, 2, 3, 4, 99));
}

TEST(SynthSchedule, AScheduledNoteStartsWithinOneBlockOfItsSample)
{
    const std::string soundFont = CFluidSynth::FindSoundFont(CFluidSynth::DefaultSoundFontPaths());
    if (soundFont.empty()) GTEST_SKIP() << "no General MIDI SoundFont";
    const Clock::time_point zero = Clock::now();
    // Rendered in buffers of 256 frames, as an audio driver asks; the first note is due on a
    // buffer's first sample, and shows how long the instrument's own sound takes to start; the
    // others are due mid-buffer.
    long long ownStart = -1;
    for (double due : {20000.0, 1000.0, 6123.0, 11111.0, 14335.0}) {
        SCOPED_TRACE(due);
        CFluidSynth synth; // a fresh one, free of the last note's reverberation
        ASSERT_TRUE(synth.Load(soundFont));
        const auto start = static_cast<long long>(due) / 4000 * 4000;
        std::vector<float> audio;
        long long rendered = start;
        synth.SetInstantOfNextSample(zero + Samples(static_cast<double>(start)));
        ASSERT_EQ(synth.SendAt(PackShortMessage(0x90, 72, 127), zero + Samples(due)), 0);
        std::vector<float> buffer(2 * 256);
        while (rendered < start + 4000) {
            synth.Render(buffer.data(), 256);
            audio.insert(audio.end(), buffer.begin(), buffer.end());
            rendered += 256;
        }
        long long onset = -1;
        for (std::size_t i = 0; i < audio.size(); ++i)
            if (std::fabs(audio[i]) > 1e-6f) {
                onset = start + static_cast<long long>(i / 2);
                break;
            }
        ASSERT_GE(onset, 0) << "the note sounded";
        if (ownStart < 0) ownStart = onset - static_cast<long long>(due);
        ASSERT_LT(ownStart, 64);
        EXPECT_GE(onset - ownStart, static_cast<long long>(due));
        EXPECT_LT(onset - ownStart, static_cast<long long>(due) + 64) << "within one of the synth's blocks";
    }
}
