// Recording against the metronome, and playback, with the clock in the test's hands: each
// step moves the clock to the instant a timer would fire and runs that timer's handler.
#include "platform/ButtonBar.h"
#include "platform/KeyMessage.h"
#include "res/DialogTemplates.h"
#include "support/MainDlgFixture.h"
#include "support/MainDlgTestAccess.h"
#include "support/TakePrompt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

std::uint32_t Msg(int status, int data1, int data2)
{
    return static_cast<std::uint32_t>(status + 256 * data1 + 65536 * data2);
}

class TransportTest : public MainDlgFixture {
protected:
    void SetUp() override
    {
        MainDlgFixture::SetUp();
        Start();
        m_backend.Clear();
    }
    double Period() const { return 60.0 / m_dlg->RecordSetup().tempo; }
    // Moves to the next beat and lets beat timer 1 fire.
    void Beat()
    {
        m_clock.Advance(Period());
        m_dlg->OnTimer(1);
    }
    void Key(int keyCode, bool down)
    {
        m_dlg->PreTranslateMessage({down ? KeyMessage::kKeyDown : KeyMessage::kKeyUp, keyCode, 1});
    }
    // Records a take: the count-in, then Z pressed and released on given seconds after the
    // downbeat, then stop.
    void RecordTake(const std::vector<std::pair<double, bool>>& zPresses, double length)
    {
        m_dlg->OnRecord();
        for (int i = 0; i <= m_dlg->RecordSetup().beatsPerBar; ++i)
            Beat(); // count-in and downbeat
        double at = 0;
        for (auto [when, down] : zPresses) {
            m_clock.Advance(when - at);
            at = when;
            Key('Z', down);
        }
        m_clock.Advance(length - at);
        m_dlg->OnStop();
        m_backend.Clear();
    }
    bool Enabled(int id) const { return m_dlg->ToolBar()->IsButtonEnabled(id); }
    // The buttons record, play, save.
    std::vector<bool> Buttons() const { return {Enabled(kIdRecord), Enabled(kIdPlay), Enabled(kIdSave)}; }
};

struct BeatCase {
    const char* name;
    int beatsPerBar;
    int accentOn;
    int accentNote;
    int metroOff;
};

} // namespace

TEST_F(TransportTest, TheMetronomeCountsInOneBarAndTheTakeBeginsOnTheDownbeat)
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
        if (!first) { // a fresh window for each case
            m_dlg->OnCancel();
            TearDown();
            SetUp();
        }
        first = false;
        RecordSettings& r = CMainDlgTestAccess::Record(*m_dlg);
        r.beatsPerBar = static_cast<std::int8_t>(c.beatsPerBar);
        r.accentOn = c.accentOn;
        r.accentNote = static_cast<std::int8_t>(c.accentNote);
        r.metroOff = c.metroOff;
        const std::int64_t start = m_clock.Counter();
        m_dlg->OnRecord();
        if (c.metroOff)
            EXPECT_THAT(TakeMessages(), IsEmpty()) << c.name;
        else
            EXPECT_THAT(TakeMessages(),
                        ElementsAre(Msg(0xB9, 121, 0), Msg(0xC9, 0, 0), Msg(0xB9, 7, 100)))
                << c.name;

        const int beats = 3 * c.beatsPerBar + 1;
        for (int tick = 1; tick <= beats; ++tick) {
            // Not a moment early: a timer that fires before its beat is due changes nothing.
            m_clock.Advance(Period() - 0.001);
            m_dlg->OnTimer(1);
            EXPECT_THAT(m_backend.Messages(), IsEmpty()) << c.name << " tick " << tick;
            m_clock.Advance(0.001);
            m_dlg->OnTimer(1);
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
            const int bar = tick <= c.beatsPerBar ? 0 : 1 + (tick - 1 - c.beatsPerBar) / c.beatsPerBar;
            EXPECT_EQ(r.bar, bar) << c.name << " tick " << tick;
            EXPECT_EQ(m_dlg->Take().Recorded(), tick > c.beatsPerBar) << c.name << " tick " << tick;
            if (tick == c.beatsPerBar + 1) {
                // The take's tick zero is the downbeat's exact due time.
                const std::int64_t downbeat =
                    start + static_cast<std::int64_t>(tick * Period() * CManualClock::kFrequency);
                EXPECT_NEAR(static_cast<double>(m_dlg->Take().TickZero()),
                            static_cast<double>(downbeat), 1.0)
                    << c.name;
                EXPECT_EQ(m_dlg->Take().Snapshot().bar, 1);
                EXPECT_EQ(m_dlg->Take().Snapshot().beat, 1);
            }
        }
        m_dlg->OnStop();
    }
}

TEST_F(TransportTest, TheTakeStartsWithTheVoiceAsEightEventsAtDeltaZero)
{
    CMainDlgTestAccess::Voice(*m_dlg) = VoiceSettings{3, 41, 5, 7, 100, 90, 20, 30, 100, 0x1234, 0};
    m_dlg->OnRecord();
    for (int i = 0; i <= 4; ++i) Beat();
    std::vector<RecordedEvent> events(m_dlg->Take().Events().begin(), m_dlg->Take().Events().end());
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

TEST_F(TransportTest, KeysAndControlsAreTimedFromTheDownbeat)
{
    m_dlg->OnRecord();
    Key('X', true); // during the count-in: sounds, but belongs to no take
    Key('X', false);
    for (int i = 0; i <= 4; ++i) Beat();
    m_clock.Advance(0.5);
    Key('Z', true);
    m_clock.Advance(0.25);
    Key('Z', false);
    m_clock.Advance(0.1);
    m_dlg->OnPitchReset();
    const auto events = m_dlg->Take().Events();
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events[8].delta, 120u) << "0.5 s at tempo 120";
    EXPECT_EQ(events[8].status, 0x90);
    EXPECT_EQ(events[8].data2, 100);
    EXPECT_EQ(events[9].delta, 60u);
    EXPECT_EQ(events[9].data2, 0);
    EXPECT_EQ(events[10].delta, 24u);
    EXPECT_EQ(events[10].status, 0xE0);

    // After the stop nothing more is recorded, and a new count-in records nothing either.
    m_dlg->OnStop();
    Key('Z', true);
    m_dlg->OnRecord();
    Key('Z', false);
    EXPECT_EQ(m_dlg->Take().Events().size(), 11u);
}

TEST_F(TransportTest, DoubleSpeedHalvesTheTicks)
{
    CMainDlgTestAccess::Record(*m_dlg).doubleSpeed = 1;
    m_dlg->OnRecord();
    for (int i = 0; i <= 4; ++i) Beat();
    m_clock.Advance(0.5);
    Key('Z', true);
    ASSERT_EQ(m_dlg->Take().Events().size(), 9u);
    EXPECT_EQ(m_dlg->Take().Events()[8].delta, 60u);
}

TEST_F(TransportTest, ButtonsFollowTheTransportState)
{
    using B = std::vector<bool>;
    EXPECT_EQ(Buttons(), (B{true, false, false})) << "idle, no take";
    m_dlg->OnRecord();
    EXPECT_EQ(m_dlg->GetTransportMode(), 1);
    EXPECT_EQ(Buttons(), (B{false, false, false})) << "count-in";
    Beat();
    m_dlg->OnStop();
    EXPECT_EQ(m_dlg->GetTransportMode(), 0);
    EXPECT_EQ(Buttons(), (B{true, false, false})) << "stopped in the first count-in: still no take";
    EXPECT_THAT(TakeMessages(), ElementsAre(Msg(0xB9, 121, 0), Msg(0xC9, 0, 0), Msg(0xB9, 7, 100),
                                            Msg(0x89, 31, 0), Msg(0x99, 31, 60), Msg(0x89, 31, 0)))
        << "stop sends only the end of the click that sounds";

    RecordTake({{0.1, true}, {0.2, false}}, 1.0);
    EXPECT_EQ(Buttons(), (B{true, true, true})) << "idle, take exists";
    m_dlg->OnPlay();
    EXPECT_EQ(m_dlg->GetTransportMode(), 2);
    EXPECT_EQ(Buttons(), (B{false, false, false})) << "playing";
    EXPECT_EQ(m_dlg->RecordSetup().bar, 1);
    EXPECT_EQ(m_dlg->RecordSetup().beat, 1);
    m_dlg->OnStop();
    EXPECT_EQ(Buttons(), (B{true, true, true})) << "stop re-enables at once";
    EXPECT_EQ(m_dlg->GetTransportMode(), 0);
    // A count-in after a take leaves the take to play and save once stopped.
    m_dlg->OnRecord();
    m_dlg->OnStop();
    EXPECT_EQ(Buttons(), (B{true, true, true}));
    // Stop while idle changes nothing.
    m_dlg->OnStop();
    EXPECT_EQ(Buttons(), (B{true, true, true}));
}

TEST_F(TransportTest, F5F6AndF7ReachTheTransportAsTheirButtonsAllow)
{
    m_dlg->PreTranslateMessage({KeyMessage::kKeyDown, 116, 1}); // F5: play is disabled
    EXPECT_EQ(m_dlg->GetTransportMode(), 0);
    m_dlg->PreTranslateMessage({KeyMessage::kKeyDown, 117, 1}); // F6: record
    EXPECT_EQ(m_dlg->GetTransportMode(), 1);
    m_dlg->PreTranslateMessage({KeyMessage::kKeyDown, 117, 1}); // F6 again: record is disabled
    EXPECT_EQ(m_dlg->RecordSetup().bar, 0);
    for (int i = 0; i <= 4; ++i) Beat();
    m_clock.Advance(0.5);
    Key('Z', true);
    m_dlg->PreTranslateMessage({KeyMessage::kKeyDown, 118, 1}); // F7: stop
    EXPECT_EQ(m_dlg->GetTransportMode(), 0);
    TakeMessages();
    m_dlg->PreTranslateMessage({KeyMessage::kKeyDown, 116, 1}); // F5: now play
    EXPECT_EQ(m_dlg->GetTransportMode(), 2);
    EXPECT_EQ(TakeMessages().size(), 8u) << "the initial events went out";
}

TEST_F(TransportTest, PlaybackSendsTheTakeOnTimeThenSilencesEveryChannel)
{
    RecordTake({{0.5, true}, {1.0, false}, {1.0, true}, {1.25, false}}, 2.0);
    m_dlg->OnPlay();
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
        m_clock.Advance(step.at - at);
        at = step.at;
        m_dlg->OnPlaybackTimer();
        EXPECT_THAT(TakeMessages(), ElementsAreArray(step.sent)) << step.at;
    }
    EXPECT_EQ(m_dlg->GetTransportMode(), 0) << "the last event ends playback";
    EXPECT_TRUE(Enabled(kIdPlay));
    m_clock.Advance(0.001);
    m_dlg->OnPlaybackTimer();
    std::vector<std::uint32_t> soundOff;
    for (int channel0 = 0; channel0 < 16; ++channel0) soundOff.push_back(Msg(0xB0 + channel0, 120, 0));
    EXPECT_THAT(TakeMessages(), ElementsAreArray(soundOff)) << "100 ms after the last event";
}

TEST_F(TransportTest, PlaybackFollowsTheLiveTempo)
{
    RecordTake({{1.0, true}, {2.0, false}}, 3.0); // recorded at tempo 120
    for (int tempo : {60, 240, 120}) {
        CMainDlgTestAccess::Record(*m_dlg).tempo = tempo;
        m_dlg->OnPlay();
        TakeMessages();
        const double scale = 120.0 / tempo;
        m_clock.Advance(1.0 * scale - 0.002);
        m_dlg->OnPlaybackTimer();
        EXPECT_THAT(TakeMessages(), IsEmpty()) << tempo;
        m_clock.Advance(0.002);
        m_dlg->OnPlaybackTimer();
        EXPECT_THAT(TakeMessages(), ElementsAre(Msg(0x90, 48, 100))) << tempo;
        m_clock.Advance(1.0 * scale);
        m_dlg->OnPlaybackTimer();
        EXPECT_THAT(TakeMessages(), ElementsAre(Msg(0x90, 48, 0))) << tempo;
        m_clock.Advance(0.2);
        m_dlg->OnPlaybackTimer();
        TakeMessages();
    }
}

TEST_F(TransportTest, ADoubleSpeedTakePlaysTwiceAsFast)
{
    CMainDlgTestAccess::Record(*m_dlg).doubleSpeed = 1;
    RecordTake({{1.0, true}}, 2.0);
    m_dlg->OnPlay();
    TakeMessages();
    m_clock.Advance(0.5);
    m_dlg->OnPlaybackTimer();
    EXPECT_THAT(TakeMessages(), ElementsAre(Msg(0x90, 48, 100)));
}

TEST_F(TransportTest, ATwentyMinutePauseIsWaitedOutInFull)
{
    RecordTake({{0.1, true}, {1200.1, false}}, 1201.0);
    EXPECT_EQ(m_dlg->Take().Events()[9].delta, 288000u);
    m_dlg->OnPlay();
    m_clock.Advance(0.1);
    m_dlg->OnPlaybackTimer();
    TakeMessages();
    for (int minute = 1; minute < 20; ++minute) {
        m_clock.Advance(60.0);
        m_dlg->OnPlaybackTimer();
        ASSERT_THAT(TakeMessages(), IsEmpty()) << minute;
    }
    m_clock.Advance(59.999);
    m_dlg->OnPlaybackTimer();
    EXPECT_THAT(TakeMessages(), IsEmpty());
    m_clock.Advance(0.001);
    m_dlg->OnPlaybackTimer();
    EXPECT_THAT(TakeMessages(), ElementsAre(Msg(0x90, 48, 0)));
}

TEST_F(TransportTest, StopDuringPlaybackTakesEffectAtOnce)
{
    RecordTake({{1.0, true}, {2.0, false}}, 3.0);
    m_dlg->OnPlay();
    TakeMessages();
    m_clock.Advance(0.5);
    m_dlg->OnStop();
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true}));
    m_clock.Advance(0.099);
    m_dlg->OnPlaybackTimer();
    EXPECT_THAT(TakeMessages(), IsEmpty());
    m_clock.Advance(0.001);
    m_dlg->OnPlaybackTimer();
    EXPECT_EQ(TakeMessages().size(), 16u) << "the clean-up, and no more of the take";
    m_clock.Advance(5.0);
    m_dlg->OnPlaybackTimer();
    EXPECT_THAT(TakeMessages(), IsEmpty());
}

TEST_F(TransportTest, KeysPressedDuringPlaybackProduceNothing)
{
    RecordTake({{1.0, true}, {1.5, false}}, 2.0);
    auto* box = m_dlg->Controls().Get<QLineEdit>(kIdcBankMsb);
    ShowWithFocus(box);
    m_dlg->OnPlay();
    TakeMessages();
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent z(type, Qt::Key_Z, Qt::NoModifier, 52, 0, 0, "");
        QApplication::sendEvent(box, &z);
        QKeyEvent f7(type, Qt::Key_F7, Qt::NoModifier, 73, 0, 0, "");
        QApplication::sendEvent(box, &f7);
    }
    EXPECT_THAT(TakeMessages(), IsEmpty());
    EXPECT_EQ(m_dlg->GetTransportMode(), 2) << "F7 does nothing while playing";
    EXPECT_EQ(m_dlg->HeldKeys().keys[0], 0);
}

TEST_F(TransportTest, ClosingTheWindowWhilePlayingStopsPlaybackFirst)
{
    RecordTake({{1.0, true}}, 2.0);
    m_dlg->show();
    m_dlg->OnPlay();
    const CTakePromptAnswer discard("discard"); // the take is not saved
    m_dlg->close();
    EXPECT_TRUE(discard.Answered());
    EXPECT_EQ(m_dlg->GetTransportMode(), 0);
    EXPECT_EQ(m_backend.OpenDevice(), -2);
    m_clock.Advance(5.0);
    m_dlg->OnPlaybackTimer();
    m_backend.Clear();
    EXPECT_THAT(m_backend.Messages(), IsEmpty());
}
