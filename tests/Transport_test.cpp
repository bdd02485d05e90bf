// The transport on its own, without a window: a clock the test moves, a timer that only
// remembers what it was asked for (the test wakes it at each due instant, in order), a port
// that logs every message with its due instant and the instant it was handed over, and a
// listener that keeps what the window would show.
#include "midi/ShortMessage.h"
#include "platform/Clock.h"
#include "record/RecordBuffer.h"
#include "record/ScheduledPort.h"
#include "record/TakePrograms.h"
#include "record/TakeVoice.h"
#include "record/Transport.h"
#include "record/TransportListener.h"
#include "record/TransportTimer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

constexpr std::int64_t kSecond = CManualClock::kFrequency;
constexpr std::int64_t kMs = kSecond / 1000;

std::int64_t Seconds(double seconds)
{
    return std::llround(seconds * kSecond);
}

// One entry of the port's log: a message handed over, or a drop of what is queued.
struct PortEntry {
    bool drop = false;
    std::uint32_t message = 0;
    std::int64_t due = 0;
    std::int64_t handedAt = 0;

    bool operator==(const PortEntry&) const = default;
};

void PrintTo(const PortEntry& e, std::ostream* os)
{
    if (e.drop)
        *os << "drop at " << e.handedAt;
    else
        *os << std::hex << e.message << std::dec << " due " << e.due << " handed at " << e.handedAt;
}

class CLoggingPort final : public CScheduledPort {
public:
    explicit CLoggingPort(const CClock& clock) : m_clock(clock) {}
    void SendAt(std::uint32_t message, std::int64_t due) override
    {
        log.push_back({false, message, due, m_clock.Counter()});
    }
    void DropQueued() override { log.push_back({true, 0, 0, m_clock.Counter()}); }
    void PrepareProgram(int channel, int program, int bankMsb) override
    {
        prepared.push_back({channel, program, bankMsb});
        preparedAfter.push_back(log.size());
    }

    // The messages handed over (drops left out).
    std::vector<std::uint32_t> Messages() const
    {
        std::vector<std::uint32_t> messages;
        for (const PortEntry& e : log)
            if (!e.drop) messages.push_back(e.message);
        return messages;
    }

    std::vector<PortEntry> log;
    // The instruments readied, and how many messages had been handed over before each.
    std::vector<TakeProgram> prepared;
    std::vector<std::size_t> preparedAfter;

private:
    const CClock& m_clock;
};

class CRememberingTimer final : public CTransportTimer {
public:
    void WakeAt(int timerId, std::int64_t due) override { armed[timerId] = due; }
    void Cancel(int timerId) override { armed.erase(timerId); }

    std::map<int, std::int64_t> armed;
};

class CFakeListener final : public CTransportListener {
public:
    void OnTransportButtons(bool record, bool play, bool save) override
    {
        buttons = {record, play, save};
    }
    void OnTransportDisplay() override { ++displays; }
    void OnPlaybackSilenced() override { ++silenced; }
    TakeVoice VoiceForTake() const override { return voice; }

    std::vector<bool> buttons{true, false, false}; // as the window starts
    int displays = 0;
    int silenced = 0;
    TakeVoice voice;
};

std::uint32_t Msg(int status, int data1, int data2)
{
    return PackShortMessage(status, data1, data2);
}

std::vector<std::uint32_t> SoundOff()
{
    std::vector<std::uint32_t> messages;
    for (int channel0 = 0; channel0 < 16; ++channel0)
        messages.push_back(Msg(0xB0 + channel0, 120, 0));
    return messages;
}

// The whole transport with its fakes. The record buffer is half a megabyte: keep it off the stack.
struct Rig {
    CManualClock clock;
    RecordSettings settings;
    std::unique_ptr<CRecordBuffer> buffer = std::make_unique<CRecordBuffer>(clock);
    CLoggingPort port{clock};
    CRememberingTimer timer;
    CFakeListener listener;
    CTransport transport{settings, *buffer, clock, port, timer, listener};

    std::int64_t Now() const { return clock.Counter(); }
    void MoveTo(std::int64_t instant)
    {
        if (instant > clock.Counter()) clock.AdvanceCounts(instant - clock.Counter());
    }
    // Runs time on to until, waking each armed timer at its instant, the earliest first, as
    // an event loop with perfect timers would.
    void RunUntil(std::int64_t until)
    {
        for (;;) {
            const auto next =
                std::min_element(timer.armed.begin(), timer.armed.end(),
                                 [](auto& a, auto& b) { return a.second < b.second; });
            if (next == timer.armed.end() || next->second > until) break;
            const int id = next->first;
            MoveTo(next->second);
            timer.armed.erase(next);
            if (id == kPlaybackTimer)
                transport.OnPlaybackTimer();
            else
                transport.OnBeatTimer(id);
        }
        MoveTo(until);
    }
    // A take as recorded: the eight initial events at delta 0, then notes at the given ticks
    // counted from the take's start.
    void MakeTake(const std::vector<std::uint64_t>& ticks)
    {
        buffer->Begin(settings, 0);
        for (int i = 0; i < 8; ++i)
            buffer->Append(0, Msg(0xB0, 7, 100));
        std::uint64_t last = 0;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            buffer->Append(static_cast<std::uint32_t>(ticks[i] - last),
                           Msg(0x90, 60 + static_cast<int>(i), 100));
            last = ticks[i];
        }
        buffer->End();
    }
    // When a tick of the take falls due in a playback started at start.
    std::int64_t TickDue(std::int64_t start, std::uint64_t tick) const
    {
        const long double seconds =
            static_cast<long double>(tick) * 60.0L / (settings.resolution * settings.tempo);
        return start + static_cast<std::int64_t>(seconds * kSecond);
    }
};

struct BeatCase {
    const char* name;
    int beatsPerBar;
    int accentOn;
    int accentNote;
    int metroOff;
    int tempo;
};

} // namespace

TEST(Transport, TheMetronomeClicksOnAnExactGridAndTheTakeBeginsOnTheDownbeat)
{
    const BeatCase cases[] = {
        {"4 beats", 4, 1, 31, 0, 120},       {"1 beat", 1, 1, 31, 0, 120},
        {"accent off", 4, 0, 31, 0, 120},    {"accent note 37", 3, 1, 37, 0, 120},
        {"metronome off", 4, 1, 31, 1, 120}, {"tempo 7: a period of no whole ms", 2, 1, 31, 0, 7},
    };
    for (const BeatCase& c : cases) {
        Rig rig;
        rig.settings.beatsPerBar = static_cast<std::int8_t>(c.beatsPerBar);
        rig.settings.accentOn = c.accentOn;
        rig.settings.accentNote = static_cast<std::int8_t>(c.accentNote);
        rig.settings.metroOff = c.metroOff;
        rig.settings.tempo = c.tempo;
        rig.listener.voice.channel = 3;
        rig.listener.voice.program = 41;
        const std::int64_t start = rig.Now();
        rig.transport.StartRecording();

        const int ticks = 3 * c.beatsPerBar + 1;
        const auto beatDue = [&](int k) {
            return start + std::llround(k * 60.0L / c.tempo * kSecond);
        };
        std::vector<PortEntry> expected;
        if (!c.metroOff) {
            for (std::uint32_t m : {Msg(0xB9, 121, 0), Msg(0xC9, 0, 0), Msg(0xB9, 7, 100)})
                expected.push_back({false, m, start, start});
        }
        for (int k = 1; k <= ticks && !c.metroOff; ++k) {
            const bool downbeat = k > c.beatsPerBar && (k - 1) % c.beatsPerBar == 0;
            const std::uint32_t on =
                downbeat && c.accentOn ? Msg(0x99, c.accentNote, 100) : Msg(0x99, 31, 60);
            expected.push_back({false, Msg(0x89, 31, 0), beatDue(k), beatDue(k)});
            expected.push_back({false, on, beatDue(k), beatDue(k)});
        }
        // A wake-up a millisecond early changes nothing and asks again for the same instant.
        rig.MoveTo(beatDue(1) - kMs);
        rig.transport.OnBeatTimer(kRecordBeatTimer);
        EXPECT_EQ(rig.timer.armed.at(kRecordBeatTimer), beatDue(1)) << c.name;

        rig.RunUntil(beatDue(c.beatsPerBar) + kMs);
        EXPECT_FALSE(rig.buffer->Recorded()) << c.name << ": the count-in belongs to no take";
        EXPECT_EQ(rig.settings.bar, 0) << c.name;
        rig.RunUntil(beatDue(ticks) + kMs);
        EXPECT_THAT(rig.port.log, ElementsAreArray(expected)) << c.name;
        EXPECT_EQ(rig.settings.bar, 3) << c.name;
        EXPECT_EQ(rig.settings.beat, 1) << c.name;
        ASSERT_TRUE(rig.buffer->Recorded()) << c.name;
        EXPECT_EQ(rig.buffer->TickZero(), beatDue(c.beatsPerBar + 1)) << c.name;
        ASSERT_EQ(rig.buffer->Count(), 8u) << c.name;
        EXPECT_EQ(rig.buffer->Events()[0].status, 0xC2) << c.name;
        EXPECT_EQ(rig.buffer->Events()[0].data1, 40) << c.name;
        EXPECT_EQ(rig.buffer->Snapshot().bar, 1) << c.name;
        EXPECT_EQ(rig.buffer->Snapshot().beat, 1) << c.name;
    }
}

TEST(Transport, FollowsTheStateTable)
{
    using B = std::vector<bool>;
    Rig rig;
    const std::int64_t beat = Seconds(0.5);
    struct Step {
        const char* what;
        std::function<void()> act;
        int mode;
        B buttons;
    };
    const std::vector<Step> steps = {
        {"record from idle: the count-in",
         [&] { rig.transport.StartRecording(); },
         1,
         {false, false, false}},
        {"record again: only the counters",
         [&] {
             rig.RunUntil(rig.Now() + beat);
             rig.transport.StartRecording();
         },
         1,
         {false, false, false}},
        {"play while recording does nothing",
         [&] { rig.transport.StartPlayback(); },
         1,
         {false, false, false}},
        {"stop in the first count-in: still no take",
         [&] { rig.transport.Stop(); },
         0,
         {true, false, false}},
        {"stop while idle", [&] { rig.transport.Stop(); }, 0, {true, false, false}},
        {"record through the downbeat",
         [&] {
             rig.transport.StartRecording();
             rig.RunUntil(rig.Now() + 5 * beat);
         },
         1,
         {false, false, false}},
        {"stop: a take exists", [&] { rig.transport.Stop(); }, 0, {true, true, true}},
        {"play a take of its initial events only: it ends at once",
         [&] { rig.transport.StartPlayback(); },
         0,
         {true, true, true}},
        {"a count-in after a take",
         [&] { rig.transport.StartRecording(); },
         1,
         {false, false, false}},
        {"stopped: the take is kept", [&] { rig.transport.Stop(); }, 0, {true, true, true}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(rig.transport.Mode(), step.mode) << step.what;
        EXPECT_EQ(rig.listener.buttons, step.buttons) << step.what;
    }
    // The take of eight initial events ends its playback at once; a take with a note plays on.
    EXPECT_EQ(rig.settings.bar, 0) << "the last record command reset the counters";
    rig.MakeTake({240});
    rig.transport.StartPlayback();
    EXPECT_EQ(rig.transport.Mode(), 2);
    EXPECT_EQ(rig.listener.buttons, (B{false, false, false}));
    EXPECT_EQ(rig.settings.bar, 1);
    EXPECT_EQ(rig.settings.beat, 1);
    rig.transport.StartRecording();
    EXPECT_EQ(rig.transport.Mode(), 2) << "record while playing does nothing";
    rig.RunUntil(rig.Now() + Seconds(1.1));
    EXPECT_EQ(rig.transport.Mode(), 0) << "the last event ends playback";
    EXPECT_EQ(rig.listener.buttons, (B{true, true, true}));
    // Stop sends nothing, in any state but a running playback.
    const std::size_t sent = rig.port.log.size();
    rig.transport.StartRecording();
    rig.transport.Stop();
    rig.transport.Stop();
    for (std::size_t i = sent; i < rig.port.log.size(); ++i)
        EXPECT_TRUE(rig.port.log[i].drop || ShortMessageStatus(rig.port.log[i].message) == 0xB9 ||
                    ShortMessageStatus(rig.port.log[i].message) == 0xC9)
            << "only the metronome's start " << i;
    EXPECT_GT(rig.listener.displays, 0);
}

TEST(Transport, PlaybackSendsEachEventAtItsDueInstantFromThePlayCommand)
{
    const std::vector<std::uint64_t> ticks = {120, 120, 150, 157, 2557, 2558};
    for (int tempo : {120, 60, 240, 7}) {
        Rig rig;
        rig.MakeTake(ticks);
        rig.settings.tempo = tempo; // the live tempo decides, not the take's
        const std::int64_t start = rig.Now();
        rig.transport.StartPlayback();

        std::vector<PortEntry> expected;
        for (int i = 0; i < 8; ++i)
            expected.push_back({false, Msg(0xB0, 7, 100), start, start});
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const std::int64_t due = rig.TickDue(start, ticks[i]);
            expected.push_back({false, Msg(0x90, 60 + static_cast<int>(i), 100), due, due});
        }
        const std::int64_t lastDue = rig.TickDue(start, ticks.back());
        for (std::uint32_t m : SoundOff())
            expected.push_back({false, m, lastDue + 100 * kMs, lastDue + 100 * kMs});

        rig.RunUntil(lastDue - 1);
        EXPECT_EQ(rig.transport.Mode(), 2) << tempo;
        rig.RunUntil(lastDue);
        EXPECT_EQ(rig.transport.Mode(), 0) << tempo << ": ends with its last event";
        EXPECT_EQ(rig.listener.silenced, 0) << tempo;
        rig.RunUntil(lastDue + Seconds(10));
        EXPECT_THAT(rig.port.log, ElementsAreArray(expected)) << tempo;
        EXPECT_EQ(rig.listener.silenced, 1) << tempo;
        EXPECT_FALSE(rig.transport.CleanupPending());
        EXPECT_THAT(rig.timer.armed, IsEmpty()) << tempo;
    }
}

// A device may need to read an instrument from disk before it can play it: every instrument the
// take's program changes choose is readied, each once, before anything of the take is sent.
TEST(Transport, PlaybackReadiesTheTakesInstrumentsBeforeItsFirstMessage)
{
    Rig rig;
    TakeVoice voice;
    voice.channel = 3;
    voice.program = 41;
    voice.bankMsb = 5;
    rig.buffer->Begin(rig.settings, 0);
    for (std::uint32_t message : InitialEvents(voice)) // the program change before the bank
        rig.buffer->Append(0, message);
    const std::uint32_t later[] = {Msg(0x92, 60, 100), Msg(0xB2, 0, 8),   Msg(0xC2, 11, 0),
                                   Msg(0xC9, 16, 0),   Msg(0xC2, 11, 0),  Msg(0xC2, 40, 0),
                                   Msg(0xB2, 0, 0),    Msg(0xC2, 40, 0)};
    for (std::uint32_t message : later)
        rig.buffer->Append(60, message);
    rig.buffer->End();

    rig.transport.StartPlayback();

    EXPECT_THAT(rig.port.prepared,
                ElementsAre(TakeProgram{2, 40, -1}, TakeProgram{2, 11, 8}, TakeProgram{9, 16, -1},
                            TakeProgram{2, 40, 8}, TakeProgram{2, 40, 0}));
    EXPECT_THAT(rig.port.preparedAfter, Each(0u)) << "readied before the first message";
    EXPECT_THAT(rig.port.Messages(), Not(IsEmpty()));
}

TEST(Transport, PlaybackCountsBeatsFromBarOneBeatOne)
{
    Rig rig;
    rig.settings.beatsPerBar = 3;
    rig.MakeTake({240 * 10});
    const std::int64_t start = rig.Now();
    rig.transport.StartPlayback();
    const struct {
        double at;
        int bar;
        int beat;
    } steps[] = {{0.0, 1, 1}, {0.499, 1, 1}, {0.5, 1, 2}, {1.0, 1, 3}, {1.5, 2, 1}, {4.6, 4, 1}};
    for (const auto& s : steps) {
        rig.RunUntil(start + Seconds(s.at));
        EXPECT_EQ(rig.settings.bar, s.bar) << s.at;
        EXPECT_EQ(rig.settings.beat, s.beat) << s.at;
    }
    EXPECT_TRUE(rig.port.Messages().size() == 8u) << "no beat sends anything while playing";
}

TEST(Transport, StopAtAnyPointOfPlaybackSendsNoMoreOfTheTakeThenCleansUp)
{
    const std::vector<std::uint64_t> ticks = {120, 240, 480};
    for (int stopMs = 0; stopMs <= 2000; stopMs += 125) {
        Rig rig;
        rig.MakeTake(ticks);
        const std::int64_t start = rig.Now();
        rig.transport.StartPlayback();
        const std::int64_t stop = start + stopMs * kMs;
        rig.RunUntil(stop);
        if (rig.transport.Mode() != 2) continue; // the take had ended (the 2000 ms case)
        rig.transport.Stop();
        EXPECT_EQ(rig.transport.Mode(), 0) << stopMs;
        EXPECT_EQ(rig.listener.buttons, (std::vector<bool>{true, true, true})) << stopMs;
        rig.RunUntil(stop + Seconds(30));

        std::vector<PortEntry> expected;
        for (int i = 0; i < 8; ++i)
            expected.push_back({false, Msg(0xB0, 7, 100), start, start});
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const std::int64_t due = rig.TickDue(start, ticks[i]);
            if (due <= stop)
                expected.push_back({false, Msg(0x90, 60 + static_cast<int>(i), 100), due, due});
        }
        expected.push_back({true, 0, 0, stop});
        for (std::uint32_t m : SoundOff())
            expected.push_back({false, m, stop + 100 * kMs, stop + 100 * kMs});
        EXPECT_THAT(rig.port.log, ElementsAreArray(expected)) << "stopped at " << stopMs << " ms";
        EXPECT_EQ(rig.listener.silenced, 1) << stopMs;
    }
}

TEST(Transport, RecordsWhatThePlayerSentOnlyIntoAnOpenTake)
{
    Rig rig;
    const auto record = [&](int note, std::int64_t counter) {
        rig.transport.Record(0x90, static_cast<std::uint8_t>(note), 100, counter);
    };
    record(1, rig.Now()); // idle, no take
    rig.transport.StartRecording();
    record(2, rig.Now()); // count-in: held into the downbeat, it is the take's pickup
    rig.RunUntil(rig.Now() + Seconds(2.5) + kMs);
    const std::int64_t zero = rig.buffer->TickZero();
    record(3, zero + Seconds(0.5));   // a second after the downbeat's instant... half a second
    record(4, zero + Seconds(0.625)); // held back: its own instant counts
    rig.transport.Stop();
    record(5, rig.Now());
    rig.transport.StartPlayback();
    record(6, rig.Now());
    const auto events = rig.buffer->Events();
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events[8].data1, 2);
    EXPECT_EQ(events[8].delta, 0u);
    EXPECT_EQ(events[9].data1, 3);
    EXPECT_EQ(events[9].delta, 120u);
    EXPECT_EQ(events[10].data1, 4);
    EXPECT_EQ(events[10].delta, 30u);
}

struct CommandCase {
    const char* name;
    bool play; // else record
    int gapMs; // after the playback's last event
};

// The fault: a play given within 100 ms of a playback's end dropped that playback's clean-up,
// and a record command had it arrive in the middle of the count-in.
TEST(Transport, ThePlaybacksCleanUpGoesOutBeforeWhatTheNextCommandSends)
{
    const CommandCase cases[] = {
        {"play at once", true, 0},         {"play after 1 ms", true, 1},
        {"play after 99 ms", true, 99},    {"record at once", false, 0},
        {"record after 50 ms", false, 50}, {"play after 150 ms", true, 150},
    };
    for (const CommandCase& c : cases) {
        Rig rig;
        rig.MakeTake({120});
        const std::int64_t start = rig.Now();
        rig.transport.StartPlayback();
        const std::int64_t end = rig.TickDue(start, 120);
        rig.RunUntil(end + c.gapMs * kMs);
        ASSERT_EQ(rig.transport.Mode(), 0) << c.name;
        const std::size_t before = 9; // the first playback's initial events and its note
        const std::int64_t command = rig.Now();
        if (c.play)
            rig.transport.StartPlayback();
        else
            rig.transport.StartRecording();
        rig.RunUntil(rig.Now() + Seconds(0.3));

        std::vector<std::uint32_t> expected = SoundOff();
        if (c.play) {
            for (int i = 0; i < 8; ++i)
                expected.push_back(Msg(0xB0, 7, 100));
        } else {
            for (std::uint32_t m : {Msg(0xB9, 121, 0), Msg(0xC9, 0, 0), Msg(0xB9, 7, 100)})
                expected.push_back(m);
        }
        const std::vector<std::uint32_t> all = rig.port.Messages();
        const std::vector<std::uint32_t> after(all.begin() + static_cast<long>(before), all.end());
        ASSERT_GE(after.size(), expected.size()) << c.name;
        EXPECT_THAT(std::vector<std::uint32_t>(after.begin(),
                                               after.begin() + static_cast<long>(expected.size())),
                    ElementsAreArray(expected))
            << c.name;
        EXPECT_EQ(std::count(all.begin(), all.end(), Msg(0xB5, 120, 0)), 1) << c.name << ": once";
        for (const PortEntry& e : rig.port.log) {
            if (!e.drop && e.message == Msg(0xB5, 120, 0)) {
                EXPECT_EQ(e.due, std::min(command, end + 100 * kMs)) << c.name;
            }
        }
        EXPECT_EQ(rig.listener.silenced, 1) << c.name;
    }
}

TEST(Transport, ClosingSendsACleanUpStillToCome)
{
    Rig rig;
    rig.MakeTake({120, 480});
    rig.transport.StartPlayback();
    rig.RunUntil(rig.Now() + Seconds(0.7));
    rig.transport.Close();
    EXPECT_EQ(rig.transport.Mode(), 0);
    const std::vector<std::uint32_t> all = rig.port.Messages();
    ASSERT_GE(all.size(), 16u);
    EXPECT_THAT(std::vector<std::uint32_t>(all.end() - 16, all.end()),
                ElementsAreArray(SoundOff()));
    EXPECT_THAT(rig.timer.armed, IsEmpty());
    rig.RunUntil(rig.Now() + Seconds(5));
    EXPECT_EQ(rig.port.Messages().size(), all.size());
}

// A port that places messages on their instant gets them ahead of time, with the same due
// instants; stop and a new command drop what is queued before the clean-up goes out.
TEST(Transport, WithALookaheadMessagesAreHandedOverEarlyWithTheSameDueInstants)
{
    const std::int64_t lookahead = 20 * kMs;
    const std::vector<std::uint64_t> ticks = {120, 121, 480};
    const auto run = [&](std::int64_t ahead, bool stopEarly) {
        auto rig = std::make_unique<Rig>();
        rig->transport.SetLookahead(ahead);
        rig->transport.StartRecording();
        rig->RunUntil(rig->Now() + Seconds(2.5) + kMs);
        rig->transport.Stop();
        rig->MakeTake(ticks);
        const std::int64_t start = rig->Now();
        rig->transport.StartPlayback();
        if (stopEarly) {
            rig->RunUntil(start + Seconds(0.5) + kMs);
            rig->transport.Stop();
        }
        rig->RunUntil(start + Seconds(2.0) + 50 * kMs); // the clean-up is handed over, not yet due
        rig->transport.StartPlayback();
        rig->RunUntil(rig->Now() + Seconds(5));
        return rig;
    };
    for (bool stopEarly : {false, true}) {
        const auto now = run(0, stopEarly);
        const auto early = run(lookahead, stopEarly);
        std::vector<std::pair<std::uint32_t, std::int64_t>> dueNow, dueEarly;
        for (const PortEntry& e : now->port.log)
            if (!e.drop) dueNow.emplace_back(e.message, e.due);
        std::vector<PortEntry> kept;
        for (const PortEntry& e : early->port.log) {
            if (e.drop) {
                // What is dropped is what was handed over and not yet due.
                while (!kept.empty() && kept.back().due > e.handedAt)
                    kept.pop_back();
                continue;
            }
            kept.push_back(e);
            EXPECT_LE(e.handedAt, e.due) << stopEarly;
            EXPECT_GE(e.handedAt, e.due - lookahead) << stopEarly;
        }
        for (const PortEntry& e : kept)
            dueEarly.emplace_back(e.message, e.due);
        if (stopEarly) {
            EXPECT_EQ(dueEarly, dueNow) << "what reaches the device is the same";
        } else {
            // Without a stop, the second play comes 50 ms after the end: with a lookahead the
            // clean-up was already queued for its instant, so it is dropped and sent at once.
            ASSERT_EQ(dueEarly.size(), dueNow.size());
            for (std::size_t i = 0; i < dueNow.size(); ++i)
                EXPECT_EQ(dueEarly[i].first, dueNow[i].first) << i;
        }
        const std::size_t handedEarly = static_cast<std::size_t>(
            std::count_if(early->port.log.begin(), early->port.log.end(),
                          [&](const PortEntry& e) { return !e.drop && e.handedAt < e.due; }));
        EXPECT_GT(handedEarly, 10u) << "clicks and the take's notes went out ahead";
    }
}

// What a player does around the downbeat, and what the take then begins with (after its eight
// initial events): a key held across the downbeat sounds from tick 0 with the velocity it was
// pressed with, and no take begins with the release of a note it does not hold.
TEST(Transport, APickupHeldIntoTheDownbeatIsKeptAndATakeNeverBeginsWithANoteOff)
{
    struct Step {
        double at; // seconds from the record command; the downbeat is at 2.5
        int note;
        int velocity; // 0 for the release
    };
    struct PickupCase {
        const char* name;
        std::vector<Step> steps;
        std::vector<RecordedEvent> expected;
    };
    const PickupCase cases[] = {
        {"held across the downbeat",
         {{2.4, 60, 90}, {3.0, 60, 0}},
         {{0, 0x90, 60, 90}, {120, 0x90, 60, 0}}},
        {"pressed and released in the count-in", {{1.0, 62, 100}, {1.5, 62, 0}}, {}},
        {"pressed before the record command, released in the take",
         {{-0.5, 64, 100}, {2.75, 64, 0}, {3.0, 65, 80}},
         {{120, 0x90, 65, 80}}},
        {"two held, one released in the count-in",
         {{0.7, 67, 70}, {1.2, 69, 110}, {1.4, 67, 0}, {2.625, 69, 0}},
         {{0, 0x90, 69, 110}, {30, 0x90, 69, 0}}},
    };
    for (const PickupCase& c : cases) {
        auto rig = std::make_unique<Rig>();
        rig->MoveTo(Seconds(1));
        const std::int64_t command = rig->Now();
        std::size_t next = 0;
        const auto playUntil = [&](double until) {
            for (; next < c.steps.size() && c.steps[next].at <= until; ++next) {
                const Step& step = c.steps[next];
                rig->RunUntil(command + Seconds(step.at));
                rig->transport.Record(0x90, static_cast<std::uint8_t>(step.note),
                                      static_cast<std::uint8_t>(step.velocity), rig->Now());
            }
        };
        playUntil(0);
        rig->transport.StartRecording();
        playUntil(10);
        rig->RunUntil(command + Seconds(3));
        rig->transport.Stop();
        const auto events = rig->buffer->Events();
        ASSERT_EQ(events.size(), 8 + c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const RecordedEvent& got = events[8 + i];
            const RecordedEvent& want = c.expected[i];
            EXPECT_EQ(got.delta, want.delta) << c.name << " " << i;
            EXPECT_EQ(got.status, want.status) << c.name << " " << i;
            EXPECT_EQ(got.data1, want.data1) << c.name << " " << i;
            EXPECT_EQ(got.data2, want.data2) << c.name << " " << i;
        }
    }
}

// A window kept busy wakes for the downbeat late: what was played after the downbeat's instant
// and handed over before that wake-up is in the take at its own tick, not in the count-in.
TEST(Transport, WhatWasPlayedAfterTheDownbeatBeforeItsLateWakeUpIsInTheTakeAtItsTick)
{
    auto rig = std::make_unique<Rig>();
    const std::int64_t command = rig->Now();
    rig->transport.StartRecording();
    rig->RunUntil(command + Seconds(2.0));
    rig->transport.Record(0x90, 60, 90, rig->Now()); // held into the downbeat at 2.5
    rig->RunUntil(command + Seconds(2.4));
    rig->MoveTo(command + Seconds(2.6)); // the downbeat's wake-up has not come yet
    rig->transport.Record(0x90, 60, 0, command + Seconds(2.55));
    rig->transport.Record(0x90, 62, 80, command + Seconds(2.575));
    rig->RunUntil(command + Seconds(3.0));
    rig->transport.Stop();
    const auto events = rig->buffer->Events();
    ASSERT_EQ(events.size(), 11u);
    const RecordedEvent expected[] = {{0, 0x90, 60, 90}, {12, 0x90, 60, 0}, {6, 0x90, 62, 80}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(events[8 + i].delta, expected[i].delta) << i;
        EXPECT_EQ(events[8 + i].status, expected[i].status) << i;
        EXPECT_EQ(events[8 + i].data1, expected[i].data1) << i;
        EXPECT_EQ(events[8 + i].data2, expected[i].data2) << i;
    }
}

// Stop ends the click that sounds: in the count-in, in the take, on an accent, and when the
// next click had been handed over ahead and was dropped (then the one before it sounds).
TEST(Transport, StopEndsTheSoundingClick)
{
    struct ClickCase {
        const char* name;
        double stopAt; // seconds from the record command; clicks every 0.5 s from 0.5, the
                       // accent (when on) on the downbeat at 2.5
        std::int64_t lookahead;
        int accentOn;
        int soundingNote;
    };
    const ClickCase cases[] = {
        {"in the count-in", 1.2, 0, 0, 31},
        {"in the take", 3.7, 0, 0, 31},
        {"the next click handed over ahead and dropped", 2.99, 20 * kMs, 0, 31},
        {"on the accent", 2.6, 0, 1, 37},
        {"the accent handed over ahead and dropped", 2.49, 20 * kMs, 1, 31},
        {"the accent sounds, the next click was dropped", 2.99, 20 * kMs, 1, 37},
    };
    for (const ClickCase& c : cases) {
        auto rig = std::make_unique<Rig>();
        rig->settings.accentOn = c.accentOn;
        rig->settings.accentNote = 37;
        rig->transport.SetLookahead(c.lookahead);
        const std::int64_t command = rig->Now();
        rig->transport.StartRecording();
        rig->RunUntil(command + Seconds(c.stopAt));
        rig->port.log.clear();
        rig->transport.Stop();
        std::vector<PortEntry> sent;
        for (const PortEntry& e : rig->port.log)
            if (!e.drop) sent.push_back(e);
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].message, Msg(0x89, c.soundingNote, 0)) << c.name;
        EXPECT_EQ(sent[0].due, rig->Now()) << c.name;
        EXPECT_TRUE(rig->port.log.front().drop) << c.name << ": the queued clicks went first";
    }
}
