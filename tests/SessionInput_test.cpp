// The session's MIDI input without a window or a server: an input of the test's own stands for
// the program's ports. What came in reaches the device when the input could not send it, lights
// and puts out the picture's keys, the input follows the panel's voice and lets go of its notes,
// and the connections are remembered in the settings file.
#include "midi/MidiInput.h"
#include "midi/ShortMessage.h"
#include "support/SessionRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// An input whose ports and messages the test sets; it notes what the session asks of it.
class CFakeInput final : public CMidiInput {
public:
    bool Open() override { return open = canOpen; }
    bool IsOpen() const override { return open; }
    void Close() override
    {
        open = false;
        ++closes;
    }
    void SetVoice(int channel_, int shift_) override
    {
        channel = channel_;
        shift = shift_;
    }
    void Release() override { ++releases; }
    int WakeFd() const override { return -1; }
    std::size_t Take(MidiInputMessage* out, std::size_t max) override
    {
        std::size_t taken = 0;
        for (; taken < max && !waiting.empty(); ++taken) {
            out[taken] = waiting.front();
            waiting.pop_front();
        }
        return taken;
    }
    bool TakePortsChanged() override { return std::exchange(portsChanged, false); }
    std::vector<std::string> Connections() override { return connected; }
    bool HasPort(const std::string& port) override
    {
        return std::find(ports.begin(), ports.end(), port) != ports.end();
    }
    bool ConnectFrom(const std::string& port) override
    {
        if (!open || !HasPort(port)) return false;
        if (std::find(connected.begin(), connected.end(), port) == connected.end())
            connected.push_back(port);
        return true;
    }

    void Comes(std::uint32_t message, bool played)
    {
        MidiInputMessage m;
        m.message = message;
        m.played = played;
        m.instant = std::chrono::steady_clock::now();
        waiting.push_back(m);
    }

    bool canOpen = true, open = false, portsChanged = false;
    int channel = 0, shift = 0, releases = 0, closes = 0;
    std::vector<std::string> ports, connected;
    std::deque<MidiInputMessage> waiting;
};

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
