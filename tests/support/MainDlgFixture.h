#pragma once

#include "app/MainDlg.h"
#include "midi/RecordingMidiBackend.h"
#include "platform/Clock.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// A main window started in a fresh, empty directory (so with no settings file) on a recording
// back end with two devices, timed by a clock the test moves. Message boxes are recorded, not
// shown.
class MainDlgFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the window; the settings file may be written into Dir() before.
    void Start();
    // Shows the window, makes it active and gives the focus to widget.
    void ShowWithFocus(QWidget* widget);
    // The messages sent to the back end since the last call, which forgets them.
    std::vector<std::uint32_t> TakeMessages();
    // Records a take on the test's clock: the record command and five timer ticks half a second
    // apart through the count-in, then Z pressed pressAfter seconds later and held for half a
    // second, then the stop command.
    void RecordTake(double pressAfter = 0);

    CTempDir m_dir;
    CMessageRecorder m_messages;
    CRecordingMidiBackend m_backend{{"Synth A", "Port B"}};
    CManualClock m_clock;
    std::unique_ptr<CMainDlg> m_dlg;
};
