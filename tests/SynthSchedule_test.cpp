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

// A cycle rendered inside a JACK client: the scheduled messages on frames of its timeline, and
// the messages that came in during the cycle, live, on their offsets. Each is applied where it
// falls, in order, on the frame the pieces rendered before it reach; a late one at the start;
// a message that must wait (a program change while an instrument is being pinned) keeps the
// scheduled ones after it for the next cycle, but never the live ones, which have no queue.
TEST(SynthSchedule, LiveMessagesPlayOnTheirOffsetsAmongTheScheduledOnes)
{
    constexpr std::int64_t kCycleStart = 10'000;
    constexpr int kFrames = 256;
    const CSynthSchedule::Live live[] = {{0, 10}, {40, 11}, {99, 12}, {150, 13}, {255, 14}};
    struct Case {
        std::int64_t start;
        bool waits; // message 3 waits in this cycle
        std::vector<std::pair<std::uint32_t, int>> applied;
    };
    const Case cases[] = {
        {kCycleStart, false,
         {{1, 0}, {10, 0}, {2, 40}, {11, 40}, {12, 99}, {3, 100}, {4, 120}, {13, 150}, {14, 255}}},
        {kCycleStart, true, {{1, 0}, {10, 0}, {2, 40}, {11, 40}, {12, 99}, {13, 150}, {14, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waits ? "a program change waits" : "nothing waits");
        CSynthSchedule s(kRate);
        // 1 is late, 3 may wait, 5 falls in the next cycle.
        for (const auto& [message, due] : std::vector<std::pair<std::uint32_t, std::int64_t>>{
                 {1, kCycleStart - 5}, {2, kCycleStart + 40}, {3, kCycleStart + 100},
                 {4, kCycleStart + 120}, {5, kCycleStart + 300}})
            ASSERT_TRUE(s.PushOnTimeline(message, due));
        std::vector<std::pair<std::uint32_t, int>> applied;
        int cursor = 0;
        const auto offsetOf = [&c](std::int64_t due) { return due - c.start; };
        const auto render = [&](int offset, int count) {
            EXPECT_EQ(offset, cursor);
            cursor += count;
        };
        s.ProcessCycle(
            kFrames, offsetOf, render,
            [&](std::uint32_t message) {
                if (c.waits && message == 3) return false;
                applied.push_back({message, cursor});
                return true;
            },
            live, std::size(live));
        EXPECT_EQ(cursor, kFrames) << "every frame rendered once, in order";
        EXPECT_EQ(applied, c.applied);
        // The next cycle: what waited, and message 5 on its frame.
        applied.clear();
        cursor = 0;
        const auto next = [](std::int64_t due) { return due - (kCycleStart + kFrames); };
        s.ProcessCycle(kFrames, next, render, [&](std::uint32_t message) {
            applied.push_back({message, cursor});
            return true;
        });
        const std::vector<std::pair<std::uint32_t, int>> rest =
            c.waits ? std::vector<std::pair<std::uint32_t, int>>{{3, 0}, {4, 0}, {5, 44}}
                    : std::vector<std::pair<std::uint32_t, int>>{{5, 44}};
        EXPECT_EQ(applied, rest);
    }
}
