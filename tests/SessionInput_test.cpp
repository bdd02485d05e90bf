// The session's MIDI input without a window or a server: an input of the test's own stands for
// the program's ports. What came in reaches the device when the input could not send it, lights
// and puts out the picture's keys, the input follows the panel's voice and lets go of its notes,
// and the connections are remembered in the settings file.
#include "midi/MidiInput.h"
#include "midi/ShortMessage.h"
#include "record/RecordedEvent.h"
#include "support/FakeMidiInput.h"
#include "support/SessionRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A take's events, one line each: delta, status (hex), data 1 and 2.
std::vector<std::string> Lines(const std::vector<RecordedEvent>& events)
{
    std::vector<std::string> lines;
    char line[32];
    for (const RecordedEvent& e : events) {
        std::snprintf(line, sizeof line, "%u %02x %u %u", e.delta, e.status, e.data1, e.data2);
        lines.push_back(line);
    }
    return lines;
}

class SessionInputTest : public ::testing::Test {
protected:
    std::string Ini() const { return m_rig.dir.File("Plinkor.ini"); }

    CSessionRig m_rig;
    CSession& m_session = *m_rig.session;
    CFakeInput m_input;
};

} // namespace

TEST_F(SessionInputTest, WhatTheInputCouldNotSendGoesToTheDeviceAndThePictureHoldsItsNotes)
{
    m_rig.Start();
    m_session.StartInput(m_input);
    m_rig.TakeMessages();
    const int repaints = m_rig.Changes(SessionChange::kHeldKeys);
    // Middle C came through on the device already; the E did not. Neither is sent twice.
    m_input.Comes(PackShortMessage(0x90, 60, 100), true);
    m_input.Comes(PackShortMessage(0x90, 64, 90), false);
    m_input.Comes(PackShortMessage(0xB0, 64, 127), false);
    m_session.InputWoke();
    EXPECT_THAT(m_rig.TakeMessages(),
                ElementsAre(PackShortMessage(0x90, 64, 90), PackShortMessage(0xB0, 64, 127)));
    EXPECT_EQ(m_session.HeldKeys().keys[7], 1);
    EXPECT_EQ(m_session.HeldKeys().keys[9], 1);
    EXPECT_EQ(m_rig.Changes(SessionChange::kHeldKeys), repaints + 2);
    // Its release puts its key out.
    m_input.Comes(PackShortMessage(0x80, 60, 0), true);
    m_session.InputWoke();
    EXPECT_EQ(m_session.HeldKeys().keys[7], 0);
    // All notes off ends what the input holds, and the picture lets go of it.
    m_session.AllNotesOff();
    EXPECT_EQ(m_input.releases, 1);
    EXPECT_EQ(m_session.HeldKeys().keys[9], 0);
}

TEST_F(SessionInputTest, TheInputFollowsThePanelsChannelAndShiftAndADeviceChangeEndsItsNotes)
{
    m_rig.Start();
    m_session.StartInput(m_input);
    EXPECT_EQ(m_input.channel, 1);
    m_session.ChooseChannel(3);
    EXPECT_EQ(m_input.channel, 3);
    m_session.SetKeyShift(-5);
    EXPECT_EQ(m_input.shift, -5);
    ASSERT_TRUE(m_session.ChooseDevice(2).Ok());
    EXPECT_EQ(m_input.releases, 1);
}

TEST_F(SessionInputTest, TheConnectionsAreRememberedAndConnectedAgain)
{
    WriteFile(Ini(), "[General]\nDevice=1\n[Input]\nPort1=keys:out\nPort2=gone:out\n");
    m_rig.Start();
    m_input.ports = {"keys:out", "pads:out", "hand:out"};
    m_input.connected = {"hand:out"};
    m_session.StartInput(m_input);
    EXPECT_THAT(m_input.connected, ElementsAre("hand:out", "keys:out"));
    // A remembered port that appears later is connected when the input reports it.
    m_input.ports.push_back("gone:out");
    m_input.portsChanged = true;
    m_session.InputWoke();
    EXPECT_THAT(m_input.connected, ElementsAre("hand:out", "keys:out", "gone:out"));
    // The keys are taken away by hand; a remembered port that is not there stays remembered.
    m_input.connected = {"hand:out", "gone:out"};
    m_input.ports = {"keys:out", "hand:out"};
    m_session.CloseInput();
    EXPECT_EQ(m_input.closes, 1);
    const std::string ini = ReadFile(Ini());
    EXPECT_THAT(ini, HasSubstr("[Input]\nPort1=hand:out\nPort2=gone:out\n"));
    EXPECT_THAT(ini, ::testing::Not(HasSubstr("keys:out")));
}

TEST_F(SessionInputTest, WithoutJackTheRememberedPortsStayAsTheyAreAndComeBackWithIt)
{
    const std::string before = "[General]\nDevice=1\n[Input]\nPort1=keys:out\n";
    WriteFile(Ini(), before);
    m_rig.Start();
    m_input.canOpen = false;
    m_input.ports = {"keys:out"};
    m_session.StartInput(m_input);
    EXPECT_THAT(m_input.connected, IsEmpty());
    m_session.ReopenInput();
    EXPECT_THAT(m_input.connected, IsEmpty());
    m_input.canOpen = true;
    m_session.ReopenInput();
    EXPECT_THAT(m_input.connected, ElementsAre("keys:out"));
    m_input.open = false; // the server went again
    m_session.CloseInput();
    EXPECT_EQ(ReadFile(Ini()), before);
}

// What a player does on the MIDI keyboard around the downbeat, and what the take then begins
// with after its eight initial events: a note or the pedal held into the downbeat is in the
// take from tick 0 as it sounded, and what was pressed and released within the count-in leaves
// nothing, also when the session sees it only after the downbeat (it came in before).
TEST_F(SessionInputTest, WhatTheInputHoldsAtTheDownbeatStartsTheTake)
{
    struct Step {
        double at;   // seconds from the record command; the downbeat is at 2.5, 240 ticks a second
        double seen; // when the session sees it
        std::uint32_t message;
    };
    struct PickupCase {
        const char* name;
        std::vector<Step> steps;
        std::vector<RecordedEvent> expected;
    };
    const auto on = [](int note, int velocity) { return PackShortMessage(0x90, note, velocity); };
    const auto off = [](int note) { return PackShortMessage(0x80, note, 0); };
    const auto pedal = [](int value) { return PackShortMessage(0xB0, 64, value); };
    const PickupCase cases[] = {
        {"a note held across the downbeat",
         {{2.4, 2.4, on(60, 90)}, {3.0, 3.0, off(60)}},
         {{0, 0x90, 60, 90}, {120, 0x90, 60, 0}}},
        {"a note pressed and released in the count-in", {{1.0, 1.0, on(62, 100)}, {1.5, 1.5, off(62)}}, {}},
        {"a note pressed and released just before the downbeat, seen after it",
         {{2.40, 2.55, on(62, 100)}, {2.48, 2.55, off(62)}, {2.75, 2.75, on(64, 70)}},
         {{60, 0x90, 64, 70}}},
        {"a note held from the count-in, released just before the downbeat, seen after it",
         {{1.0, 1.0, on(65, 100)}, {2.45, 2.6, off(65)}, {2.75, 2.75, on(64, 70)}},
         {{60, 0x90, 64, 70}}},
        {"a note pressed just before the downbeat, seen after one played in the take",
         {{2.45, 2.6, on(67, 50)}, {2.55, 2.55, on(69, 60)}, {3.0, 3.0, off(67)}},
         {{0, 0x90, 67, 50}, {12, 0x90, 69, 60}, {108, 0x90, 67, 0}}},
        {"the pedal held across the downbeat",
         {{1.0, 1.0, pedal(127)}, {2.6, 2.6, on(60, 80)}, {2.75, 2.75, off(60)}, {3.0, 3.0, pedal(0)}},
         {{0, 0xB0, 64, 127}, {24, 0x90, 60, 80}, {36, 0x90, 60, 0}, {60, 0xB0, 64, 0}}},
        {"the pedal held since before the record command",
         {{-0.5, -0.5, pedal(100)}, {2.75, 2.75, on(60, 80)}},
         {{0, 0xB0, 64, 100}, {60, 0x90, 60, 80}}},
        {"the pedal pressed and released in the count-in",
         {{0.5, 0.5, pedal(127)}, {1.5, 1.5, pedal(0)}, {2.75, 2.75, on(60, 80)}},
         {{60, 0x90, 60, 80}}},
        {"the pedal let go just before the downbeat, seen after it",
         {{1.0, 1.0, pedal(127)}, {2.45, 2.6, pedal(0)}, {2.75, 2.75, on(60, 80)}},
         {{60, 0x90, 60, 80}}},
    };
    for (const PickupCase& c : cases) {
        CSessionRig rig;
        CFakeInput input;
        rig.Start();
        rig.session->StartInput(input);
        rig.RunFor(1.0);
        std::vector<Step> steps = c.steps;
        std::stable_sort(steps.begin(), steps.end(),
                         [](const Step& a, const Step& b) { return a.seen < b.seen; });
        double now = -1.0;
        bool recording = false;
        const auto runTo = [&](double t) {
            if (!recording && t >= 0) {
                rig.RunFor(-now);
                now = 0;
                rig.session->Record();
                recording = true;
            }
            rig.RunFor(t - now);
            now = t;
        };
        for (const Step& step : steps) {
            runTo(step.seen);
            input.Comes(step.message, true, step.seen - step.at);
            rig.session->InputWoke();
        }
        runTo(3.5);
        rig.session->Stop();
        const auto events = rig.session->Take().Events();
        ASSERT_GE(events.size(), 8u) << c.name;
        EXPECT_EQ(Lines({events.begin() + 8, events.end()}), Lines(c.expected)) << c.name;
    }
}
