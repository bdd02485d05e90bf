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

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using Call = CRecordingMidiBackend::Call;

namespace {

KeyMessage Down(int code)
{
    return {KeyMessage::kKeyDown, code, 1u};
}
KeyMessage Up(int code)
{
    return {KeyMessage::kKeyUp, code, 1u | KeyMessage::kRepeatBit | (1u << 31)};
}

std::uint32_t Packed(const RecordedEvent& e)
{
    return PackShortMessage(e.status, e.data1, e.data2);
}

class SessionTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rig.Start();
        m_session.Voice().volume = 90; // as the volume trackbar last left it, unsent
        m_session.ChooseChannel(2);
        m_rig.TakeMessages();
    }

    // Records a take at 120 beats per minute: a note held for half a second after the
    // count-in, with a volume move and a pitch bend while it sounds, then stops. The take's
    // tick zero, the downbeat after the count-in bar, falls 2.5 s after the command.
    void RecordATake()
    {
        m_session.Record();
        m_rig.RunFor(2.75); // half a beat into the take
        m_session.Key(Down('Z'));
        m_rig.RunFor(0.25);
        m_session.SetVolume(80);
        m_session.SetPitchBend(0x2000 + 5);
        m_rig.RunFor(0.25);
        m_session.Key(Up('Z'));
        m_session.Stop();
    }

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
    EXPECT_EQ(Packed(events[11]), 0x00003091u);
    EXPECT_EQ(events[11].delta, 60u);
}

TEST_F(SessionTransportTest, PlaybackSendsTheTakeOnTimeThenSilencesAndClearsTheKeys)
{
    RecordATake();
    m_rig.TakeMessages();
    // A key lit while the take plays is cleared by the clean-up.
    m_session.HeldKeys().keys[3] = 1;
    m_session.Play();
    EXPECT_EQ(m_session.Mode(), kTransportPlaying);
    EXPECT_FALSE(m_session.CanRecord());
    EXPECT_FALSE(m_session.CanPlay());

    // Keys play nothing while the take plays.
    m_session.KeyWhilePlaying(Down('X'));
    m_rig.RunFor(0.1);
    const std::vector<std::uint32_t> start = m_rig.TakeMessages();
    ASSERT_GE(start.size(), 8u);
    EXPECT_THAT(std::vector<std::uint32_t>(start.begin(), start.begin() + 8),
                ElementsAre(0x000000C1u, 0x000000B1u, 0x000020B1u, 0x005A07B1u, 0x00400AB1u,
                            0x00285BB1u, 0x00005DB1u, 0x004000E1u));
    EXPECT_THAT(start, Not(Contains(0x00643091u))) << "the note is due half a beat in";
    EXPECT_EQ(start.size(), 8u) << "and the key played nothing";

    m_rig.RunFor(0.2);
    EXPECT_THAT(m_rig.TakeMessages(), ElementsAre(0x00643091u));
    const int cleared = m_rig.Changes(SessionChange::kHeldKeys);
    m_rig.RunFor(1.0);
    std::vector<std::uint32_t> expected = {0x005007B1u, 0x004005E1u, 0x00003091u};
    for (int channel0 = 0; channel0 < 16; ++channel0) expected.push_back(0x78B0u + channel0);
    EXPECT_EQ(m_rig.TakeMessages(), expected);
    EXPECT_EQ(m_session.Mode(), kTransportIdle);
    EXPECT_EQ(m_session.HeldKeys().keys[3], 0);
    EXPECT_GT(m_rig.Changes(SessionChange::kHeldKeys), cleared);
}

TEST_F(SessionTransportTest, ClosingEndsARecordingAndClosesThePort)
{
    m_session.Record();
    m_rig.RunFor(1.0);
    EXPECT_EQ(m_session.Mode(), kTransportRecording);
    m_rig.Backend().m_calls.clear();
    m_session.Close();
    EXPECT_EQ(m_session.Mode(), kTransportIdle);
    EXPECT_EQ(m_rig.Backend().OpenDevice(), -2);
    ASSERT_GE(m_rig.Backend().m_calls.size(), 2u);
    EXPECT_EQ(m_rig.Backend().m_calls.back(), (Call{Call::Close, -1, 0}));
    m_session.Key(Down('Z'));
    EXPECT_THAT(m_rig.Backend().Messages(), IsEmpty()) << "nothing sounds";
}
