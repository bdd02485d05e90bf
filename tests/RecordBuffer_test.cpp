/*
 * Drives CRecordBuffer with a hand-moved clock, so the expected tick times are exact and no test
 * waits. A take runs from Begin, which is given the settings and the clock count of tick zero,
 * through Record, RecordAt and Append, to End. Record and RecordAt turn a clock time into a tick
 * and store the distance from the previous event, while Append is given that distance directly.
 * Both move the same position in the take, so the tests mix them and check the deltas that follow.
 */
#include "midi/ShortMessage.h"
#include "platform/Clock.h"
#include "record/RecordBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <tuple>

namespace {

// At tempo 120 a second holds 240 ticks, so the 2,000,000 counts noted below as 0.48 tick mean
// 1,000,000,000 counts to the second.
constexpr std::int64_t kSecond = CManualClock::kFrequency;

// The tuple holds references into s, so it may be used only while s lives. A setting that is not
// listed here is not compared.
auto Fields(const RecordSettings& s)
{
    return std::tie(s.metroChannel, s.metroProgram, s.clickVelocity, s.metroVolume, s.clickNote,
                    s.metroOff, s.accentOn, s.accentVelocity, s.accentNote, s.tempo, s.beatsPerBar,
                    s.resolution, s.beat, s.bar, s.doubleSpeed);
}

// Sets just the two values that decide the tick rate; the rest keep their defaults.
RecordSettings Settings(int tempo, bool doubleSpeed)
{
    RecordSettings settings;
    settings.tempo = tempo;
    settings.doubleSpeed = doubleSpeed ? 1 : 0;
    return settings;
}

// The buffer is half a megabyte: keep it off the stack.
struct Take {
    // The clock must be declared before the buffer: members are initialized in order, and the
    // buffer is constructed with the clock.
    CManualClock clock;
    std::unique_ptr<CRecordBuffer> buffer = std::make_unique<CRecordBuffer>(clock);
};

} // namespace

TEST(RecordBuffer, ElapsedTicksCountsFromTickZeroAtTheTakesTempoRoundedToNearest)
{
    struct Case {
        int tempo;
        bool doubleSpeed;
        std::int64_t counts;
        std::uint32_t ticks;
    };
    // Ticks are seconds x tempo x 2, halved at double speed: 0.75 s at 120 gives 180, or 90 when
    // doubled. The last two cases lie one count apart on either side of a half tick, so
    // truncating, or rounding in too coarse a unit, would show.
    const Case cases[] = {
        {120, false, kSecond / 2, 120},
        {120, true, kSecond / 2, 60},
        {120, false, kSecond * 3 / 4, 180},
        {120, true, kSecond * 3 / 4, 90},
        {120, false, 600 * kSecond, 144'000},
        {120, false, 4 * 86'400 * kSecond, 82'944'000}, // days of pause do not wrap
        {480, false, kSecond, 960},
        {1, false, 60 * kSecond, 120},
        {120, false, 2'000'000, 0},    // 0.48 tick
        {120, false, 2'100'000, 1},    // 0.504 tick
        {120, true, 6'250'000, 1},     // exactly 0.75 tick
        {120, false, 102'083'333, 24}, // 24.4999 ticks
        {120, false, 102'083'334, 25}, // 24.5000 ticks
    };
    for (const Case& c : cases) {
        Take take;
        take.buffer->Begin(Settings(c.tempo, c.doubleSpeed), take.clock.Counter());
        take.clock.AdvanceCounts(c.counts);
        EXPECT_EQ(take.buffer->ElapsedTicks(), c.ticks)
            << "tempo " << c.tempo << " double " << c.doubleSpeed << " counts " << c.counts;
        // Reading the clock leaves tick zero where it is.
        EXPECT_EQ(take.buffer->ElapsedTicks(), c.ticks);
    }
}

TEST(RecordBuffer, BeginStartsAnEmptyOpenTakeWithACopyOfTheSettings)
{
    Take take;
    CRecordBuffer& buffer = *take.buffer;
    buffer.Reset();
    EXPECT_FALSE(buffer.Recorded());
    EXPECT_EQ(buffer.Count(), 0u);

    // Nothing reaches the buffer before the first take (the first count-in).
    buffer.Record(PackShortMessage(0x90, 60, 100));
    EXPECT_EQ(buffer.Count(), 0u);

    // This first take is left open with two events in it, so the second Begin has something to
    // discard without an End before it.
    buffer.Begin(Settings(120, false), take.clock.Counter());
    buffer.Append(0, PackShortMessage(0xC0, 0, 0));
    take.clock.Advance(1.0);
    buffer.Record(PackShortMessage(0x90, 60, 100));
    ASSERT_EQ(buffer.Count(), 2u);

    // Tempo and double speed differ from the first take's, so settings left over from that take
    // would fail the comparison below.
    RecordSettings next;
    next.metroVolume = 100;
    next.tempo = 97;
    next.beatsPerBar = 3;
    next.beat = 1;
    next.bar = 1;
    next.doubleSpeed = 1;
    next.accentOn = 0;
    next.clickNote = 37;
    buffer.Begin(next, take.clock.Counter());
    EXPECT_EQ(buffer.Count(), 0u);
    EXPECT_TRUE(buffer.Events().empty());
    EXPECT_TRUE(buffer.Recorded());
    EXPECT_TRUE(buffer.Open());
    EXPECT_EQ(Fields(buffer.Snapshot()), Fields(next));
    EXPECT_EQ(buffer.TickZero(), take.clock.Counter());
    // A second has passed since the first take's tick zero. Had that stayed in force, this would
    // read 97 at the new settings (97 x 120 / 60 / 2).
    EXPECT_EQ(buffer.ElapsedTicks(), 0u);
}

TEST(RecordBuffer, RecordStoresTheMessageBytesWithTheDeltaToThePreviousEvent)
{
    Take take;
    CRecordBuffer& buffer = *take.buffer;
    buffer.Begin(Settings(120, false), take.clock.Counter());
    buffer.Append(0, PackShortMessage(0xC3, 5, 0));
    buffer.Append(0, PackShortMessage(0xE3, 0x00, 0x40) | 0xAB000000u); // high byte ignored
    take.clock.Advance(0.5);
    buffer.Record(PackShortMessage(0x93, 64, 100));
    take.clock.Advance(0.5);
    buffer.Record(PackShortMessage(0x93, 64, 0)); // a release stays a note-on, velocity 0
    buffer.Record(PackShortMessage(0xB3, 7, 90)); // same instant
    take.clock.Advance(0.25);
    buffer.Record(PackShortMessage(0xE3, 0x7F, 0x7F) | 0xFF000000u);

    struct Expected {
        std::uint32_t delta;
        std::uint8_t status, data1, data2;
    };
    // Half a second at tempo 120 is 120 ticks and a quarter is 60. Each delta counts from the
    // event before it, not from tick zero, and events at one instant get 0.
    const Expected expected[] = {{0, 0xC3, 5, 0},    {0, 0xE3, 0, 0x40}, {120, 0x93, 64, 100},
                                 {120, 0x93, 64, 0}, {0, 0xB3, 7, 90},   {60, 0xE3, 0x7F, 0x7F}};
    ASSERT_EQ(buffer.Count(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const RecordedEvent& event = buffer.Events()[i];
        EXPECT_EQ(event.delta, expected[i].delta) << i;
        EXPECT_EQ(event.status, expected[i].status) << i;
        EXPECT_EQ(event.data1, expected[i].data1) << i;
        EXPECT_EQ(event.data2, expected[i].data2) << i;
    }
}

TEST(RecordBuffer, TimesAreMeasuredFromTickZeroEvenWhenItIsNotTheMomentOfBegin)
{
    Take take;
    CRecordBuffer& buffer = *take.buffer;
    // The downbeat is due 10 ms after the take is set up.
    buffer.Begin(Settings(120, false), take.clock.Counter() + kSecond / 100);
    // The clock is still 10 ms short of tick zero here. The negative time counts as tick 0 and
    // must not wrap round in the unsigned delta.
    buffer.Record(PackShortMessage(0x90, 60, 100)); // early: at tick zero
    take.clock.Advance(0.51);
    buffer.Record(PackShortMessage(0x90, 60, 0));        // 0.5 s after the downbeat
    // The take stands at tick 120, so this event moves it to 220. The next one, at 1.0 s after the
    // downbeat or tick 240, therefore gets 20 and not 120.
    buffer.Append(100, PackShortMessage(0x90, 62, 100)); // an explicit delta moves the take on
    take.clock.Advance(0.5);
    buffer.Record(PackShortMessage(0x90, 62, 0)); // tick 240

    ASSERT_EQ(buffer.Count(), 4u);
    EXPECT_EQ(buffer.Events()[0].delta, 0u);
    EXPECT_EQ(buffer.Events()[1].delta, 120u);
    EXPECT_EQ(buffer.Events()[2].delta, 100u);
    EXPECT_EQ(buffer.Events()[3].delta, 20u);

    // Ahead of the clock: an explicit delta beyond now gives the next event delta 0.
    buffer.Append(1000, PackShortMessage(0x90, 64, 100));
    take.clock.Advance(0.5);
    buffer.Record(PackShortMessage(0x90, 64, 0));
    // The explicit delta put the take at tick 1240 while the clock has reached only 360, so the
    // difference would be negative; it is held at 0.
    EXPECT_EQ(buffer.Events()[5].delta, 0u);
}

TEST(RecordBuffer, StoredTimesStayWithinHalfATickOfTheTruthOverAFullTake)
{
    struct Case {
        int tempo;
        bool doubleSpeed;
    };
    for (const Case c : {Case{120, false}, Case{97, true}, Case{480, false}}) {
        Take take;
        CRecordBuffer& buffer = *take.buffer;
        const std::int64_t tickZero = take.clock.Counter();
        buffer.Begin(Settings(c.tempo, c.doubleSpeed), tickZero);

        // A fixed seed gives the same gaps on each run, so a failure can be repeated.
        std::mt19937_64 random(12345);
        std::uniform_int_distribution<std::int64_t> gap(0, kSecond / 3);
        // The exact rate in floating point, worked out apart from the buffer's own arithmetic: 120
        // ticks a beat, halved at double speed.
        const double ticksPerCount =
            120.0 * c.tempo / 60.0 / (c.doubleSpeed ? 2.0 : 1.0) / static_cast<double>(kSecond);
        std::vector<double> truth;
        for (std::uint32_t i = 0; i < CRecordBuffer::kCapacity; ++i) {
            take.clock.AdvanceCounts(gap(random));
            truth.push_back(static_cast<double>(take.clock.Counter() - tickZero) * ticksPerCount);
            buffer.Record(PackShortMessage(0x90, static_cast<int>(i % 128), 100));
        }
        ASSERT_EQ(buffer.Count(), CRecordBuffer::kCapacity);

        std::uint64_t stored = 0;
        double worst = 0;
        // The deltas are summed as a player would sum them. Rounding each gap by itself could be
        // off by up to half a tick per event and drift over the take; rounding the time since tick
        // zero keeps the total within half a tick. The extra 1e-6 allows for error in the doubles.
        for (std::uint32_t i = 0; i < buffer.Count(); ++i) {
            stored += buffer.Events()[i].delta;
            worst = std::max(worst, std::abs(static_cast<double>(stored) - truth[i]));
        }
        EXPECT_LE(worst, 0.5 + 1e-6) << "tempo " << c.tempo;

        // The 65,536th event is dropped, both from a hook and with an explicit delta.
        const RecordedEvent last = buffer.Events().back();
        take.clock.Advance(0.5);
        // The statuses 0x91 and 0x92 differ from the 0x90 of the stored events, so overwriting the
        // last one would be noticed.
        buffer.Record(PackShortMessage(0x91, 1, 1));
        buffer.Append(7, PackShortMessage(0x92, 2, 2));
        EXPECT_EQ(buffer.Count(), CRecordBuffer::kCapacity);
        EXPECT_EQ(buffer.Events().back().status, last.status);
        EXPECT_EQ(buffer.Events().back().data1, last.data1);
        EXPECT_EQ(buffer.Events().back().delta, last.delta);
    }
}

TEST(RecordBuffer, AClosedTakeKeepsItsEventsAndTakesNoMore)
{
    Take take;
    CRecordBuffer& buffer = *take.buffer;
    buffer.Begin(Settings(120, false), take.clock.Counter());
    take.clock.Advance(0.5);
    buffer.Record(PackShortMessage(0x90, 60, 100));
    buffer.End();

    // Keys played after stop and during the next count-in stay out of the finished take.
    take.clock.Advance(3.0);
    buffer.Record(PackShortMessage(0x90, 60, 0));
    // End closes the take but does not discard it: Open turns false while Recorded stays true.
    EXPECT_FALSE(buffer.Open());
    EXPECT_TRUE(buffer.Recorded());
    ASSERT_EQ(buffer.Count(), 1u);
    EXPECT_EQ(buffer.Events()[0].delta, 120u);
    EXPECT_EQ(buffer.Events()[0].data2, 100);
}

TEST(RecordBuffer, AnEventHeldBackIsRecordedAtTheTimeItHappened)
{
    Take take;
    CRecordBuffer& buffer = *take.buffer;
    buffer.Begin(Settings(120, false), take.clock.Counter());
    take.clock.Advance(0.5);
    const std::int64_t happened = take.clock.Counter();
    take.clock.Advance(0.008); // handled 8 ms later
    // The time passed in counts, not the time of the call: 0.5 s is tick 120, while 0.508 s would
    // round to 122. The next event at 0.75 s is tick 180, so its delta is 60 rather than 58.
    buffer.RecordAt(PackShortMessage(0x90, 48, 0), happened);
    take.clock.Advance(0.242);
    buffer.Record(PackShortMessage(0x90, 50, 100));
    ASSERT_EQ(buffer.Count(), 2u);
    EXPECT_EQ(buffer.Events()[0].delta, 120u);
    EXPECT_EQ(buffer.Events()[1].delta, 60u);
}
