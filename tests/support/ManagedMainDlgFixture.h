#pragma once

#include "support/MainDlgFixture.h"
#include "support/WindowManager.h"

// The started main window of MainDlgFixture under a window manager (openbox) on the tests' X
// server, for what only a managed desktop does: activation, stacking, the close of Alt+F4.
// m_ended tells when the window's modal run has ended.
class ManagedMainDlgFixture : public MainDlgFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits until the window manager has given the window the keyboard. An application's own
    // request for activation may be refused as focus stealing, so it is asked for as a task
    // bar asks for it when the window's own request has not been enough.
    bool Activate();

    CWindowManager m_windowManager;
    bool m_ended = false;
};
