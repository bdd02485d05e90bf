// The session's keep command and its end when nobody asked for it, without a window.
#include "midi/ShortMessage.h"
#include "play/KeyTable.h"
#include "record/TransportMode.h"
#include "support/FakeMidiInput.h"
#include "support/SessionRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace {

// Plays phrases into a session with simulated keys and a fake MIDI input, then checks what the
// keep command makes of them and what an unattended end sends, writes and closes. RunFor moves
// time along between the steps, TakeMessages hands over what was sent, and small helpers compare
// those packed messages with the take's events. A take opens with eight initial events, so the
// played ones begin at index 8. The last test feeds its steps in the order the session sees them
// and expects them kept in the order they sounded.
KeyMessage Down(int code)
{
    return {KeyMessage::kKeyDown, code, 1u};
}
// Carries the count of 1 together with the repeat bit and bit 31, where Down carries the count
// alone.
KeyMessage Up(int code)
{
    return {KeyMessage::kKeyUp, code, 1u | KeyMessage::kRepeatBit | (1u << 31)};
}

// A packed message has its status in the low byte, then data 1, then data 2: 0x643090 is note 48
// at velocity 100 on the first channel. A note-on with velocity 0 is a release in MIDI, so it does
// not count as a press.
bool IsPress(std::uint32_t m)
{
    return (m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) != 0;
}
// Accepts both forms of release, a note-off or a note-on with velocity 0, and requires the channel
// and note of the press; the velocity of the press plays no part.
bool IsReleaseOf(std::uint32_t m, std::uint32_t press)
{
    const bool release = (m & 0xF0) == 0x80 || ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) == 0);
    return release && (m & 0x0F) == (press & 0x0F) && ((m >> 8) & 0x7F) == ((press >> 8) & 0x7F);
}

// Puts an event into the layout of a sent message so that the two can be compared directly; the
// delta is left out. Status 0x90 with data 48 and 100 gives 0x643090.
std::uint32_t Packed(const RecordedEvent& e)
{
    return e.status | (std::uint32_t{e.data1} << 8) | (std::uint32_t{e.data2} << 16);
}

// A take's events after its eight initial ones, one line each: delta, status (hex), data 1, 2.
std::vector<std::string> PlayedLines(std::span<const RecordedEvent> events)
{
    std::vector<std::string> lines;
    char line[32];
    // Fewer than eight events simply give no lines, as the loop never starts.
    for (std::size_t i = 8; i < events.size(); ++i) {
        const RecordedEvent& e = events[i];
        std::snprintf(line, sizeof line, "%u %02x %u %u", e.delta, e.status, e.data1, e.data2);
        lines.push_back(line);
    }
    return lines;
}

class SessionKeepTest : public ::testing::Test {
protected:
    void SetUp() override { m_rig.Start(); }
    // Presses and releases Z a second apart, after a silence; the note-on sent is returned.
    std::uint32_t PlayPhrase()
    {
        m_rig.RunFor(2.0);
        // Empties the list of sent messages, so that what is taken after the press comes from the
        // press alone.
        m_rig.TakeMessages();
        m_session.Key(Down('Z'));
        const std::vector<std::uint32_t> sent = m_rig.TakeMessages();
        m_rig.RunFor(1.0);
        m_session.Key(Up('Z'));
        const auto press = std::find_if(sent.begin(), sent.end(), IsPress);
        // 0 can stand for no note-on, because a real one has a non-zero status byte.
        return press == sent.end() ? 0 : *press;
    }

    // m_rig has to be declared before m_session, which is bound to the rig's session during
    // construction.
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
    // An assertion that ends the test, since first(9) and the indexes below need ten events.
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
    // Key returns true even though nothing is kept here, so its result does not tell whether a
    // take was made.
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
    // The value is copied because the pointer from getenv may not survive the setenv below;
    // nullopt records that the variable was not set at all.
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    // Sends the recovery file into the test's own folder instead of the user's state folder.
    setenv("XDG_STATE_HOME", m_rig.dir.Path().c_str(), 1);

    PlayPhrase();
    m_session.Keep();
    ASSERT_TRUE(m_session.Unsaved());
    // X is not released, so its note is still sounding when the session ends.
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

    // The environment belongs to the whole process, so later tests must find it as it was,
    // including unset rather than empty.
    if (saved)
        setenv("XDG_STATE_HOME", saved->c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST_F(SessionKeepTest, AnUnattendedEndWithoutAnUnsavedTakeWritesNothing)
{
    PlayPhrase();
    // A phrase that was played but not kept is no unsaved take, so nothing is returned, yet the
    // port is closed all the same.
    EXPECT_FALSE(m_session.EndUnattended());
    EXPECT_EQ(m_rig.Backend().OpenDevice(), -2);
}

// What came through the MIDI input is kept with what the keys played, each at the instant it
// came in (the session may see the input's messages a little late), with its own velocity and
// on the channel it sounded on; the pedal held down at the first note is down from tick 0.
TEST(SessionKeep, F8KeepsWhatCameThroughTheInputInTimeWithTheKeys)
{
    struct Step {
        double at;   // seconds into the phrase; 240 ticks a second
        double seen; // when the session sees it (a key's is when it is pressed)
        int key;     // a key of the computer keyboard, pressed (velocity 1) or released (0)
        std::uint32_t message; // else a message through the input
    };
    struct KeepCase {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    const auto in = [](double at, double seen, std::uint32_t message) {
        return Step{at, seen, 0, message};
    };
    // For a key step, message holds 1 for down and 0 for up, and a non-zero key is what tells it
    // from an input step.
    const auto key = [](double at, bool down) { return Step{at, at, 'Z', down ? 1u : 0u}; };
    const auto on = [](int note, int velocity) { return PackShortMessage(0x90, note, velocity); };
    const auto off = [](int note) { return PackShortMessage(0x80, note, 0); };
    const auto pedal = [](int value) { return PackShortMessage(0xB0, 64, value); };
    // Deltas follow from at, not seen. In the second case the input's note at 0.7 s is 0.2 s after
    // the key's, 48 ticks; its release at 0.9 s adds 48, and the key's release at 1.0 s adds 24,
    // though the session saw that one first. Releases are expected as note-ons with velocity 0,
    // even where a note-off came in.
    const KeepCase cases[] = {
        {"the input alone, on the channel it sounded on",
         {in(0.5, 0.5, PackShortMessage(0x92, 60, 77)), in(1.0, 1.0, PackShortMessage(0x82, 60, 0))},
         {"0 92 60 77", "120 92 60 0"}},
        {"with the keys, the input seen late",
         {key(0.5, true), in(0.7, 0.8, on(64, 90)), key(1.0, false), in(0.9, 1.05, off(64))},
         {"0 90 48 100", "48 90 64 90", "48 90 64 0", "24 90 48 0"}},
        {"the input's note first, seen after a key's",
         {in(0.45, 0.55, on(60, 30)), key(0.5, true), key(0.75, false), in(0.8, 0.8, off(60))},
         {"0 90 60 30", "12 90 48 100", "60 90 48 0", "12 90 60 0"}},
        {"the pedal held down at the first note",
         {in(0.2, 0.2, pedal(127)), in(0.5, 0.5, on(60, 70)), in(1.0, 1.0, off(60)),
          in(1.25, 1.25, pedal(0))},
         {"0 b0 64 127", "0 90 60 70", "120 90 60 0", "60 b0 64 0"}},
        {"the pedal pressed and let go before the first note",
         {in(0.1, 0.1, pedal(127)), in(0.2, 0.2, pedal(0)), in(0.5, 0.5, on(60, 70)),
          in(1.0, 1.0, off(60))},
         {"0 90 60 70", "120 90 60 0"}},
    };
    for (const KeepCase& c : cases) {
        // A rig and input of its own for each case, so no phrase carries over into the next.
        CSessionRig rig;
        CFakeInput input;
        rig.Start();
        rig.session->StartInput(input);
        rig.RunFor(2.0);
        std::vector<Step> steps = c.steps;
        // Sorting by seen keeps the waits below from being negative; steps seen at the same time
        // stay in their listed order.
        std::stable_sort(steps.begin(), steps.end(),
                         [](const Step& a, const Step& b) { return a.seen < b.seen; });
        double now = 0;
        for (const Step& step : steps) {
            rig.RunFor(step.seen - now);
            now = step.seen;
            if (step.key) {
                rig.session->Key(step.message ? Down(step.key) : Up(step.key));
            } else {
                // The last argument is how long ago the message came in: at 0.7 and seen at 0.8
                // gives 0.1 s. InputWoke then lets the session pick it up.
                input.Comes(step.message, true, step.seen - step.at);
                rig.session->InputWoke();
            }
        }
        rig.RunFor(1.0);
        EXPECT_TRUE(rig.session->CanKeep()) << c.name;
        EXPECT_TRUE(rig.session->Key(Down(kVkF8)));
        const auto events = rig.session->Take().Events();
        // first(8) on a shorter take would be out of range; the failure is noted and the remaining
        // cases still run.
        if (events.size() < 8) {
            ADD_FAILURE() << c.name << ": nothing was kept";
            continue;
        }
        for (const RecordedEvent& e : events.first(8))
            EXPECT_EQ(e.delta, 0u) << c.name;
        EXPECT_EQ(PlayedLines(events), c.expected) << c.name;
    }
}
