#pragma once

#include "support/ChildProcess.h"

#include <string>

// A window manager (openbox) on the tests' X server, for what only a managed desktop has:
// activation, stacking and the window states. Stopped by its process id.
class CWindowManager {
public:
    ~CWindowManager() { Stop(); }
    // Starts openbox and waits until it manages the screen. False when it does not.
    bool Start();
    void Stop() { m_process.Stop(); }

private:
    CChildProcess m_process;
};

// The value of a window's property as xprop prints it (after the "=" of its line), or an empty
// text when the window has none.
std::string WindowProperty(unsigned long windowId, const std::string& property);
