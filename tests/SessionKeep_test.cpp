// The session's keep command and its end when nobody asked for it, without a window.
#include "play/KeyTable.h"
#include "record/TransportMode.h"
#include "support/SessionRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

KeyMessage Down(int code)
{
    return {KeyMessage::kKeyDown, code, 1u};
}
KeyMessage Up(int code)
{
    return {KeyMessage::kKeyUp, code, 1u | KeyMessage::kRepeatBit | (1u << 31)};
}

bool IsPress(std::uint32_t m)
{
    return (m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) != 0;
}
bool IsReleaseOf(std::uint32_t m, std::uint32_t press)
{
    const bool release = (m & 0xF0) == 0x80 || ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) == 0);
    return release && (m & 0x0F) == (press & 0x0F) && ((m >> 8) & 0x7F) == ((press >> 8) & 0x7F);
}

std::uint32_t Packed(const RecordedEvent& e)
{
    return e.status | (std::uint32_t{e.data1} << 8) | (std::uint32_t{e.data2} << 16);
}

class SessionKeepTest : public ::testing::Test {
protected:
    void SetUp() override { m_rig.Start(); }
    // Presses and releases Z a second apart, after a silence; the note-on sent is returned.
    std::uint32_t PlayPhrase()
    {
        m_rig.RunFor(2.0);
        m_rig.TakeMessages();
        m_session.Key(Down('Z'));
        const std::vector<std::uint32_t> sent = m_rig.TakeMessages();
        m_rig.RunFor(1.0);
        m_session.Key(Up('Z'));
        const auto press = std::find_if(sent.begin(), sent.end(), IsPress);
        return press == sent.end() ? 0 : *press;
    }

    CSessionRig m_rig;
    CSession& m_session = *m_rig.session;
};

} // namespace

TEST_F(SessionKeepTest, F8WhenIdleMakesThePhraseTheTakeFromItsFirstNoteOn)
{
    EXPECT_FALSE(m_session.CanKeep()) << "nothing played yet";
    const std::uint32_t press = PlayPhrase();
    ASSERT_NE(press, 0u);
    EXPECT_TRUE(m_session.CanKeep());
    EXPECT_TRUE(m_session.Key(Down(kVkF8)));

    const auto events = m_session.Take().Events();
    ASSERT_EQ(events.size(), 10u) << "eight initial events, the note-on and its release";
    for (const RecordedEvent& e : events.first(9))
        EXPECT_EQ(e.delta, 0u) << "the silence before the first note is dropped";
    EXPECT_EQ(Packed(events[8]), press);
    EXPECT_TRUE(IsReleaseOf(Packed(events[9]), press));
    EXPECT_GT(events[9].delta, 0u);
    EXPECT_TRUE(m_session.Unsaved()) << "a kept take is lost by a close until it is saved";
    EXPECT_TRUE(m_session.CanPlay());
    EXPECT_TRUE(m_session.CanSave());
    EXPECT_FALSE(m_session.CanKeep()) << "what was kept is forgotten";

    ASSERT_TRUE(m_session.Save(m_rig.dir.File("kept.mid")).Ok());
    EXPECT_FALSE(m_session.Unsaved());
}

TEST_F(SessionKeepTest, F8DoesNothingWhileRecordingAndARecordingForgetsWhatCameBefore)
{
    PlayPhrase();
    m_session.Record();
    ASSERT_EQ(m_session.Mode(), kTransportRecording);
    EXPECT_FALSE(m_session.CanKeep());
    EXPECT_TRUE(m_session.Key(Down(kVkF8)));
    EXPECT_EQ(m_session.Mode(), kTransportRecording);
    EXPECT_FALSE(m_session.Take().Recorded()) << "still counting in: no take";
    m_session.Stop();
    EXPECT_FALSE(m_session.CanKeep()) << "the phrase before the recording is over";
    m_session.Key(Down(kVkF8));
    EXPECT_FALSE(m_session.Take().Recorded());
    EXPECT_FALSE(m_session.CanPlay());
}

TEST_F(SessionKeepTest, AnUnattendedEndEndsAHeldNoteWritesTheUnsavedTakeAndClosesThePort)
{
    const char* before = std::getenv("XDG_STATE_HOME");
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    setenv("XDG_STATE_HOME", m_rig.dir.Path().c_str(), 1);

    PlayPhrase();
    m_session.Keep();
    ASSERT_TRUE(m_session.Unsaved());
    m_session.Key(Down('X'));
    const std::vector<std::uint32_t> pressed = m_rig.TakeMessages();
    const auto press = std::find_if(pressed.begin(), pressed.end(), IsPress);
    ASSERT_NE(press, pressed.end());

    const std::optional<RecoveryWrite> written = m_session.EndUnattended();
    const std::vector<std::uint32_t> sent = m_rig.TakeMessages();
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [&](std::uint32_t m) { return IsReleaseOf(m, *press); }))
        << "the held key's note ends";
    EXPECT_EQ(m_rig.Backend().OpenDevice(), -2) << "the port is closed";
    ASSERT_TRUE(written);
    EXPECT_EQ(written->error, "");
    EXPECT_EQ(written->path.parent_path(), m_rig.dir.Path() / "plinkor");
    EXPECT_TRUE(std::filesystem::is_regular_file(written->path));
    EXPECT_TRUE(m_session.EndedUnattended());
    EXPECT_FALSE(m_session.EndUnattended()) << "only the first call counts";

    if (saved)
        setenv("XDG_STATE_HOME", saved->c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST_F(SessionKeepTest, AnUnattendedEndWithoutAnUnsavedTakeWritesNothing)
{
    PlayPhrase();
    EXPECT_FALSE(m_session.EndUnattended());
    EXPECT_EQ(m_rig.Backend().OpenDevice(), -2);
}
