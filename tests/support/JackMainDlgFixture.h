#pragma once

#include "app/MainDlg.h"
#include "midi/LinuxMidiBackend.h"
#include "support/JackServer.h"
#include "support/MessageRecorder.h"
#include "support/TakePrompt.h"
#include "support/TempDir.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The main window on the real back end, on the tests' X server, with a JACK server of its own
// and the JACK MIDI sink as the device, chosen from the device list as a player chooses it.
// Two beats a bar at tempo 240: the count-in takes half a second. The window is shown and
// active, the focus on the bank field; what choosing the device sent (the voice) is out of the
// way, so that m_received starts empty. Message boxes are recorded, not shown.
class JackMainDlgFixture : public ::testing::Test {
protected:
    enum class Desktop {
        kBare,    // the X server alone
        kManaged, // a window manager (openbox), for activation handed back as a desktop does
    };
    explicit JackMainDlgFixture(Desktop desktop = Desktop::kBare) : m_desktop(desktop) {}

    void SetUp() override;
    void TearDown() override;

    // Runs xdotool with the commands while the window goes on, collecting what the sink receives.
    void XdoTool(const std::vector<std::string>& commands);
    // Runs the window for a while, collecting what the sink receives.
    void RunFor(int ms);
    // Runs the window in its own modal loop, as the program runs it, while xdotool types; once
    // xdotool is done and a moment has passed for what follows, the window is closed. The take
    // was never saved: the close asks, and the answer lets it go.
    void ExecWhileTyping(const std::vector<std::string>& commands);
    // Adds what the sink has received by now to m_received.
    void Drain();

    const Desktop m_desktop;
    CWindowManager m_windowManager;
    CTempDir m_dir;
    CMessageRecorder m_messages;
    CJackServer m_server;
    CJackSink m_sink;
    std::unique_ptr<CLinuxMidiBackend> m_backend;
    std::unique_ptr<CMainDlg> m_dlg;
    std::unique_ptr<CTakePromptAnswer> m_discard;
    std::vector<std::string> m_received;
};
