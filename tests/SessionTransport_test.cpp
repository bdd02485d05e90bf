// The session's take: recorded against the metronome from the keys and the voice controls,
// played back, and the transport closed with the session. No window: the rig's timer hands the
// wake-ups back as the window's timers would.
#include "midi/ShortMessage.h"
#include "play/KeyTable.h"
#include "record/TransportMode.h"
#include "support/SessionRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using Call = CRecordingMidiBackend::Call;

namespace {

// Bits as in a Windows key message: the low part holds the repeat count, 1 here, and a first press
// carries no further flag.
KeyMessage Down(int code)
{
    return {KeyMessage::kKeyDown, code, 1u};
}
// A release also sets the repeat bit and bit 31, so it differs from a press in its flags as well
// as in its message kind.
KeyMessage Up(int code)
{
    return {KeyMessage::kKeyUp, code, 1u | KeyMessage::kRepeatBit | (1u << 31)};
}

// The status goes in the lowest byte and the data bytes above it, so 0x91, 48, 100 gives
// 0x00643091. Expected values in these tests read from right to left.
std::uint32_t Packed(const RecordedEvent& e)
{
    return PackShortMessage(e.status, e.data1, e.data2);
}

// Runs the session through the rig's timers, so beats and playback fall due inside RunFor. The
// voice is on channel 2, which shows as 1 in the low half of each status byte.
class SessionTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rig.Start();
        m_session.Voice().volume = 90; // as the volume trackbar last left it, unsent
        m_session.ChooseChannel(2);
        // Drops what start-up and the channel change sent, so later checks see just the messages
        // of the test itself.
        m_rig.TakeMessages();
    }

    // Records a take at 120 beats per minute: a note held for half a second after the
    // count-in, with a volume move and a pitch bend while it sounds, then stops. The take's
    // tick zero, the downbeat after the count-in bar, falls 2.5 s after the command.
    void RecordATake()
    {
        // The count-in starts here. Beats are 0.5 s apart and the fifth is the downbeat, hence 5 x
        // 0.5 = 2.5 s.
        m_session.Record();
        m_rig.RunFor(2.75); // half a beat into the take
        m_session.Key(Down('Z'));
        m_rig.RunFor(0.25);
        m_session.SetVolume(80);
        // A bend is 14 bits sent as two 7-bit halves: 0x2005 gives low 5 and high 0x40, the
        // 0x004005E1 expected below. The clock has not moved since the volume change, so its delta
        // is 0.
        m_session.SetPitchBend(0x2000 + 5);
        m_rig.RunFor(0.25);
        m_session.Key(Up('Z'));
        m_session.Stop();
    }

    // Must stay above m_session: members are built in order of declaration, and the reference is
    // bound to the rig's session.
    CSessionRig m_rig;
    CSession& m_session = *m_rig.session;
};

} // namespace

TEST_F(SessionTransportTest, ATakeKeepsItsVoiceThenWhatWasPlayedAndMovedOnItsTicks)
{
    RecordATake();
    EXPECT_EQ(m_session.Mode(), kTransportIdle);
    EXPECT_TRUE(m_session.CanRecord());
    EXPECT_TRUE(m_session.CanPlay());
    EXPECT_TRUE(m_session.CanSave());

    const auto events = m_session.Take().Events();
    // Eight voice events and four played ones. The assertion stops the test here on another count,
    // since the indexes below run up to 11.
    ASSERT_EQ(events.size(), 12u);
    // The voice in force at the downbeat, on the voice's channel.
    std::vector<std::uint32_t> initial;
    for (std::size_t i = 0; i < 8; ++i) initial.push_back(Packed(events[i]));
    EXPECT_THAT(initial, ElementsAre(0x000000C1u, 0x000000B1u, 0x000020B1u, 0x005A07B1u,
                                     0x00400AB1u, 0x00285BB1u, 0x00005DB1u, 0x004000E1u));
    // Then the note, the moves and the release, a quarter second (60 ticks) apart.
    EXPECT_EQ(Packed(events[8]), 0x00643091u);
    EXPECT_EQ(events[8].delta, 60u);
    EXPECT_EQ(Packed(events[9]), 0x005007B1u);
    EXPECT_EQ(events[9].delta, 60u);
    EXPECT_EQ(Packed(events[10]), 0x004005E1u);
    EXPECT_EQ(events[10].delta, 0u);
    // The release is stored as a note-on with velocity 0, not as a note-off with status 0x81.
    EXPECT_EQ(Packed(events[11]), 0x00003091u);
    EXPECT_EQ(events[11].delta, 60u);
}

TEST_F(SessionTransportTest, PlaybackSendsTheTakeOnTimeThenSilencesAndClearsTheKeys)
{
    RecordATake();
    // The live notes and clicks of the recording must go first, or they would be taken for
    // playback.
    m_rig.TakeMessages();
    // A key lit while the take plays is cleared by the clean-up.
    m_session.HeldKeys().keys[3] = 1;
    m_session.Play();
    EXPECT_EQ(m_session.Mode(), kTransportPlaying);
    EXPECT_FALSE(m_session.CanRecord());
    EXPECT_FALSE(m_session.CanPlay());

    // Keys play nothing while the take plays.
    m_session.KeyWhilePlaying(Down('X'));
    // The note is due 0.25 s into the take, so after 0.1 s there should be nothing but the voice
    // events that open it.
    m_rig.RunFor(0.1);
    const std::vector<std::uint32_t> start = m_rig.TakeMessages();
    ASSERT_GE(start.size(), 8u);
    EXPECT_THAT(std::vector<std::uint32_t>(start.begin(), start.begin() + 8),
                ElementsAre(0x000000C1u, 0x000000B1u, 0x000020B1u, 0x005A07B1u, 0x00400AB1u,
                            0x00285BB1u, 0x00005DB1u, 0x004000E1u));
    EXPECT_THAT(start, Not(Contains(0x00643091u))) << "the note is due half a beat in";
    EXPECT_EQ(start.size(), 8u) << "and the key played nothing";

    // Now 0.3 s in: past the note at 0.25 s, but before the volume move at 0.5 s.
    m_rig.RunFor(0.2);
    EXPECT_THAT(m_rig.TakeMessages(), ElementsAre(0x00643091u));
    // Counted before the clean-up, so that the last check can tell its report from earlier ones.
    const int cleared = m_rig.Changes(SessionChange::kHeldKeys);
    // Runs to 1.3 s, past the release at 0.75 s and the clean-up that follows the last event.
    m_rig.RunFor(1.0);
    std::vector<std::uint32_t> expected = {0x005007B1u, 0x004005E1u, 0x00003091u};
    // 0x78B0 is controller 120, All Sound Off, with value 0 on the first channel; adding channel0
    // steps the status byte through B0 to BF.
    for (int channel0 = 0; channel0 < 16; ++channel0) expected.push_back(0x78B0u + channel0);
    EXPECT_EQ(m_rig.TakeMessages(), expected);
    EXPECT_EQ(m_session.Mode(), kTransportIdle);
    EXPECT_EQ(m_session.HeldKeys().keys[3], 0);
    EXPECT_GT(m_rig.Changes(SessionChange::kHeldKeys), cleared);
}

TEST_F(SessionTransportTest, ClosingEndsARecordingAndClosesThePort)
{
    m_session.Record();
    // Still inside the count-in: the second click falls at 1.0 s and is left sounding for Close to
    // end.
    m_rig.RunFor(1.0);
    EXPECT_EQ(m_session.Mode(), kTransportRecording);
    m_rig.Backend().m_calls.clear();
    m_session.Close();
    EXPECT_EQ(m_session.Mode(), kTransportIdle);
    EXPECT_EQ(m_rig.Backend().OpenDevice(), -2);
    ASSERT_GE(m_rig.Backend().m_calls.size(), 2u);
    // The port has to be closed last, since the note-off for the click must still go out through
    // it. 0x1F89 is that note-off: channel 10, note 31, velocity 0.
    EXPECT_EQ(m_rig.Backend().m_calls.back(), (Call{Call::Close, -1, 0}));
    EXPECT_THAT(m_rig.Backend().Messages(), ElementsAre(0x1F89u))
        << "the close sends only the end of the click that sounds";
    // Drops the note-off just checked, so that the list stays empty unless the key after Close
    // sends something.
    m_rig.Backend().Clear();
    m_session.Key(Down('Z'));
    EXPECT_THAT(m_rig.Backend().Messages(), IsEmpty()) << "nothing sounds";
}

namespace {

// Packs as PackShortMessage does, but by plain arithmetic, so the expected values do not lean on
// the function under test. Msg(0x90, 48, 100) is 0x00643090.
std::uint32_t Msg(int status, int data1, int data2)
{
    return static_cast<std::uint32_t>(status + 256 * data1 + 65536 * data2);
}

// Recording against the metronome, and playback, with the clock in the test's hands: each
// step moves the clock to the instant a timer would fire and runs that timer's handler.
class SessionTakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Destroys the old rig before the new one is built; assigning alone would have both alive
        // for a moment. This matters because a test may call SetUp again.
        m_rig.reset();
        m_rig = std::make_unique<CSessionRig>();
        // A pointer and not a reference, because it must be set anew each time the rig is
        // replaced.
        m_session = m_rig->session.get();
        m_rig->Start();
        m_rig->Backend().Clear();
    }
    // Read from the live setup on each call, so a changed tempo takes effect at once. Tempo 120
    // gives 0.5 s.
    double Period() const { return 60.0 / m_session->RecordSetup().tempo; }
    // Moves to the next beat and lets beat timer 1 fire.
    void Beat()
    {
        m_rig->clock.Advance(Period());
        m_session->OnTimer(1);
    }
    void Key(int keyCode, bool down)
    {
        m_session->Key({down ? KeyMessage::kKeyDown : KeyMessage::kKeyUp, keyCode, 1});
    }
    // Records a take: the count-in, then Z pressed and released on given seconds after the
    // downbeat, then stop.
    void RecordTake(const std::vector<std::pair<double, bool>>& zPresses, double length)
    {
        m_session->Record();
        // One step more than the beats in the bar: with 4 beats, four count-in clicks and a fifth
        // step to the downbeat, where the take's time starts.
        for (int i = 0; i <= m_session->RecordSetup().beatsPerBar; ++i)
            Beat(); // count-in and downbeat
        double at = 0;
        for (auto [when, down] : zPresses) {
            // Times count from the downbeat while the clock moves by steps, so only the gap since
            // the last press is added. Presses must therefore be given in rising order: 0.5 then
            // 1.0 moves the clock by 0.5 twice.
            m_rig->clock.Advance(when - at);
            at = when;
            Key('Z', down);
        }
        m_rig->clock.Advance(length - at);
        m_session->Stop();
        // Leaves the list empty, so what a test takes next comes from its own playback.
        m_rig->Backend().Clear();
    }
    std::vector<std::uint32_t> TakeMessages() { return m_rig->TakeMessages(); }
    // Whether record, play and save can be used.
    std::vector<bool> Buttons() const
    {
        return {m_session->CanRecord(), m_session->CanPlay(), m_session->CanSave()};
    }

    std::unique_ptr<CSessionRig> m_rig;
    CSession* m_session = nullptr;
};

struct BeatCase {
    const char* name;
    int beatsPerBar;
    int accentOn;
    int accentNote;
    int metroOff;
};

} // namespace

TEST_F(SessionTakeTest, TheMetronomeCountsInOneBarAndTheTakeBeginsOnTheDownbeat)
{
    const BeatCase cases[] = {
        {"4 beats", 4, 1, 31, 0},
        {"1 beat", 1, 1, 31, 0},
        {"accent off", 4, 0, 31, 0},
        {"accent note 37", 3, 1, 37, 0},
        {"metronome off", 4, 1, 31, 1},
    };
    bool first = true;
    for (const BeatCase& c : cases) {
        if (!first) { // a fresh session for each case
            m_session->Close();
            // Called by hand, as the framework runs SetUp once per test. It also replaces
            // m_session, so the settings reference below is taken afresh in each pass.
            SetUp();
        }
        first = false;
        RecordSettings& r = m_session->RecordSetup();
        r.beatsPerBar = static_cast<std::int8_t>(c.beatsPerBar);
        r.accentOn = c.accentOn;
        r.accentNote = static_cast<std::int8_t>(c.accentNote);
        r.metroOff = c.metroOff;
        // Read before Record, as the beats are counted from the command.
        const std::int64_t start = m_rig->clock.Counter();
        m_session->Record();
        if (c.metroOff)
            EXPECT_THAT(TakeMessages(), IsEmpty()) << c.name;
        else
            EXPECT_THAT(TakeMessages(),
                        ElementsAre(Msg(0xB9, 121, 0), Msg(0xC9, 0, 0), Msg(0xB9, 7, 100)))
                << c.name;

        // The count-in bar, two full bars and the downbeat of a third. With 4 beats that is 13
        // ticks, with downbeats at 5, 9 and 13.
        const int beats = 3 * c.beatsPerBar + 1;
        for (int tick = 1; tick <= beats; ++tick) {
            // Not a moment early: a timer that fires before its beat is due changes nothing.
            m_rig->clock.Advance(Period() - 0.001);
            m_session->OnTimer(1);
            EXPECT_THAT(m_rig->Backend().Messages(), IsEmpty()) << c.name << " tick " << tick;
            m_rig->clock.Advance(0.001);
            m_session->OnTimer(1);
            // Tick 1 also starts a bar, but it belongs to the count-in and is not accented, hence
            // the first condition. With one beat to the bar each tick after the first is a
            // downbeat.
            const bool downbeat = tick > c.beatsPerBar && (tick - 1) % c.beatsPerBar == 0;
            const bool accent = downbeat && c.accentOn;
            if (c.metroOff) {
                EXPECT_THAT(TakeMessages(), IsEmpty()) << c.name << " tick " << tick;
            } else {
                EXPECT_THAT(TakeMessages(),
                            ElementsAre(Msg(0x89, 31, 0),
                                        accent ? Msg(0x99, c.accentNote, 100) : Msg(0x99, 31, 60)))
                    << c.name << " tick " << tick;
            }
            // Bar 0 is the count-in. With 4 beats tick 5 gives 1 + 0 / 4 = 1 and tick 9 gives 1 +
            // 4 / 4 = 2.
            const int bar = tick <= c.beatsPerBar ? 0 : 1 + (tick - 1 - c.beatsPerBar) / c.beatsPerBar;
            EXPECT_EQ(r.bar, bar) << c.name << " tick " << tick;
            EXPECT_EQ(m_session->Take().Recorded(), tick > c.beatsPerBar) << c.name << " tick " << tick;
            if (tick == c.beatsPerBar + 1) {
                // The take's tick zero is the downbeat's exact due time.
                const std::int64_t downbeat =
                    start + static_cast<std::int64_t>(tick * Period() * CManualClock::kFrequency);
                // One clock count of slack covers the fractions lost when seconds are turned into
                // whole counts.
                EXPECT_NEAR(static_cast<double>(m_session->Take().TickZero()),
                            static_cast<double>(downbeat), 1.0)
                    << c.name;
                EXPECT_EQ(m_session->Take().Snapshot().bar, 1);
                EXPECT_EQ(m_session->Take().Snapshot().beat, 1);
            }
        }
        m_session->Stop();
    }
}

TEST_F(SessionTakeTest, TheTakeStartsWithTheVoiceAsEightEventsAtDeltaZero)
{
    // Channel and program count from 1 here and from 0 in the messages: channel 3 becomes 0xC2 and
    // program 41 becomes 40. The bend 0x1234 splits into low 0x34 and high 0x24, as 36 x 128 + 52
    // = 4660.
    m_session->Voice() = VoiceSettings{3, 41, 5, 7, 100, 90, 20, 30, 100, 0x1234, 0};
    m_session->Record();
    for (int i = 0; i <= 4; ++i) Beat();
    std::vector<RecordedEvent> events(m_session->Take().Events().begin(), m_session->Take().Events().end());
    ASSERT_EQ(events.size(), 8u);
    const std::uint8_t expected[8][3] = {{0xC2, 40, 0},  {0xB2, 0, 5},   {0xB2, 32, 7},
                                         {0xB2, 7, 90},  {0xB2, 10, 100}, {0xB2, 91, 20},
                                         {0xB2, 93, 30}, {0xE2, 0x34, 0x24}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(events[i].delta, 0u) << i;
        EXPECT_EQ(events[i].status, expected[i][0]) << i;
        EXPECT_EQ(events[i].data1, expected[i][1]) << i;
        EXPECT_EQ(events[i].data2, expected[i][2]) << i;
    }
}

TEST_F(SessionTakeTest, KeysAndControlsAreTimedFromTheDownbeat)
{
    m_session->Record();
    Key('X', true); // during the count-in: sounds, but belongs to no take
    Key('X', false);
    for (int i = 0; i <= 4; ++i) Beat();
    // Ticks follow the clock at the key press, so no beat timer needs to fire in between. 0.5,
    // 0.25 and 0.1 s give 120, 60 and 24 ticks.
    m_rig->clock.Advance(0.5);
    Key('Z', true);
    m_rig->clock.Advance(0.25);
    Key('Z', false);
    m_rig->clock.Advance(0.1);
    m_session->ResetPitch();
    const auto events = m_session->Take().Events();
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events[8].delta, 120u) << "0.5 s at tempo 120";
    EXPECT_EQ(events[8].status, 0x90);
    EXPECT_EQ(events[8].data2, 100);
    EXPECT_EQ(events[9].delta, 60u);
    EXPECT_EQ(events[9].data2, 0);
    EXPECT_EQ(events[10].delta, 24u);
    EXPECT_EQ(events[10].status, 0xE0);

    // After the stop nothing more is recorded, and a new count-in records nothing either.
    m_session->Stop();
    Key('Z', true);
    m_session->Record();
    Key('Z', false);
    // The size staying at 11 also shows that the old take is not thrown away as soon as a new
    // count-in begins.
    EXPECT_EQ(m_session->Take().Events().size(), 11u);
}

TEST_F(SessionTakeTest, DoubleSpeedHalvesTheTicks)
{
    m_session->RecordSetup().doubleSpeed = 1;
    m_session->Record();
    for (int i = 0; i <= 4; ++i) Beat();
    m_rig->clock.Advance(0.5);
    Key('Z', true);
    ASSERT_EQ(m_session->Take().Events().size(), 9u);
    // Half a second is 120 ticks at normal speed and is stored as 60 here.
    EXPECT_EQ(m_session->Take().Events()[8].delta, 60u);
}

TEST_F(SessionTakeTest, F5F6AndF7ReachTheTransportAsTheirButtonsAllow)
{
    m_session->Key({KeyMessage::kKeyDown, 116, 1}); // F5: play is disabled
    EXPECT_EQ(m_session->Mode(), 0);
    m_session->Key({KeyMessage::kKeyDown, 117, 1}); // F6: record
    EXPECT_EQ(m_session->Mode(), 1);
    m_session->Key({KeyMessage::kKeyDown, 117, 1}); // F6 again: record is disabled
    // Bar 0 shows that the count-in is still running after the second F6.
    EXPECT_EQ(m_session->RecordSetup().bar, 0);
    for (int i = 0; i <= 4; ++i) Beat();
    m_rig->clock.Advance(0.5);
    Key('Z', true);
    m_session->Key({KeyMessage::kKeyDown, 118, 1}); // F7: stop
    EXPECT_EQ(m_session->Mode(), 0);
    TakeMessages();
    m_session->Key({KeyMessage::kKeyDown, 116, 1}); // F5: now play
    EXPECT_EQ(m_session->Mode(), 2);
    EXPECT_EQ(TakeMessages().size(), 8u) << "the initial events went out";
}

TEST_F(SessionTakeTest, PlaybackSendsTheTakeOnTimeThenSilencesEveryChannel)
{
    // The release and the new press at 1.0 s share a tick, so the second has delta 0 and must go
    // out in the same wake-up, in its recorded order.
    RecordTake({{0.5, true}, {1.0, false}, {1.0, true}, {1.25, false}}, 2.0);
    m_session->Play();
    // The eight initial events go out at once.
    EXPECT_EQ(TakeMessages().size(), 8u);
    const struct {
        double at; // seconds after the play command
        std::vector<std::uint32_t> sent;
    } steps[] = {
        {0.499, {}},
        {0.5, {Msg(0x90, 48, 100)}},
        {0.999, {}},
        {1.0, {Msg(0x90, 48, 0), Msg(0x90, 48, 100)}}, // equal ticks go out back to back
        {1.25, {Msg(0x90, 48, 0)}},
        {1.349, {}},
    };
    double at = 0;
    for (const auto& step : steps) {
        m_rig->clock.Advance(step.at - at);
        at = step.at;
        m_session->OnPlaybackTimer();
        EXPECT_THAT(TakeMessages(), ElementsAreArray(step.sent)) << step.at;
    }
    // The mode is idle already at 1.349 s, while the clean-up is still to come at 1.25 + 0.1 =
    // 1.35 s.
    EXPECT_EQ(m_session->Mode(), 0) << "the last event ends playback";
    EXPECT_TRUE(m_session->CanPlay());
    m_rig->clock.Advance(0.001);
    m_session->OnPlaybackTimer();
    std::vector<std::uint32_t> soundOff;
    for (int channel0 = 0; channel0 < 16; ++channel0) soundOff.push_back(Msg(0xB0 + channel0, 120, 0));
    EXPECT_THAT(TakeMessages(), ElementsAreArray(soundOff)) << "100 ms after the last event";
}

TEST_F(SessionTakeTest, PlaybackFollowsTheLiveTempo)
{
    RecordTake({{1.0, true}, {2.0, false}}, 3.0); // recorded at tempo 120
    for (int tempo : {60, 240, 120}) {
        m_session->RecordSetup().tempo = tempo;
        m_session->Play();
        TakeMessages();
        // The take holds ticks, not seconds. A note recorded 1 s in is 240 ticks, which last 2 s
        // at tempo 60 and 0.5 s at tempo 240.
        const double scale = 120.0 / tempo;
        m_rig->clock.Advance(1.0 * scale - 0.002);
        m_session->OnPlaybackTimer();
        EXPECT_THAT(TakeMessages(), IsEmpty()) << tempo;
        m_rig->clock.Advance(0.002);
        m_session->OnPlaybackTimer();
        EXPECT_THAT(TakeMessages(), ElementsAre(Msg(0x90, 48, 100))) << tempo;
        m_rig->clock.Advance(1.0 * scale);
        m_session->OnPlaybackTimer();
        EXPECT_THAT(TakeMessages(), ElementsAre(Msg(0x90, 48, 0))) << tempo;
        // Lets the clean-up fall due, so its sixteen messages are dropped here and do not reach
        // the next pass.
        m_rig->clock.Advance(0.2);
        m_session->OnPlaybackTimer();
        TakeMessages();
    }
}

TEST_F(SessionTakeTest, ADoubleSpeedTakePlaysTwiceAsFast)
{
    m_session->RecordSetup().doubleSpeed = 1;
    RecordTake({{1.0, true}}, 2.0);
    m_session->Play();
    TakeMessages();
    // One second was stored as 120 ticks. Playback runs at the normal 240 ticks a second although
    // doubleSpeed is still set, so the note comes after 0.5 s.
    m_rig->clock.Advance(0.5);
    m_session->OnPlaybackTimer();
    EXPECT_THAT(TakeMessages(), ElementsAre(Msg(0x90, 48, 100)));
}

TEST_F(SessionTakeTest, ATwentyMinutePauseIsWaitedOutInFull)
{
    RecordTake({{0.1, true}, {1200.1, false}}, 1201.0);
    // 1200 s x 240 ticks. Index 9 is the release, after eight voice events and the press; the
    // delta is far beyond what 16 bits hold.
    EXPECT_EQ(m_session->Take().Events()[9].delta, 288000u);
    m_session->Play();
    m_rig->clock.Advance(0.1);
    m_session->OnPlaybackTimer();
    TakeMessages();
    // Nineteen wake-ups come too early and must neither send the release nor shorten the wait.
    for (int minute = 1; minute < 20; ++minute) {
        m_rig->clock.Advance(60.0);
        m_session->OnPlaybackTimer();
        ASSERT_THAT(TakeMessages(), IsEmpty()) << minute;
    }
    m_rig->clock.Advance(59.999);
    m_session->OnPlaybackTimer();
    EXPECT_THAT(TakeMessages(), IsEmpty());
    m_rig->clock.Advance(0.001);
    m_session->OnPlaybackTimer();
    EXPECT_THAT(TakeMessages(), ElementsAre(Msg(0x90, 48, 0)));
}

TEST_F(SessionTakeTest, StopDuringPlaybackTakesEffectAtOnce)
{
    RecordTake({{1.0, true}, {2.0, false}}, 3.0);
    m_session->Play();
    TakeMessages();
    m_rig->clock.Advance(0.5);
    m_session->Stop();
    // The commands are free again at once, before the clean-up has gone out.
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true}));
    m_rig->clock.Advance(0.099);
    m_session->OnPlaybackTimer();
    EXPECT_THAT(TakeMessages(), IsEmpty());
    m_rig->clock.Advance(0.001);
    m_session->OnPlaybackTimer();
    EXPECT_EQ(TakeMessages().size(), 16u) << "the clean-up, and no more of the take";
    // Well past 1.0 and 2.0 s, where the note's events would have been due.
    m_rig->clock.Advance(5.0);
    m_session->OnPlaybackTimer();
    EXPECT_THAT(TakeMessages(), IsEmpty());
}
