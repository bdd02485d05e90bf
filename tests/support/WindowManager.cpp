#include "support/WindowManager.h"

#include <chrono>
#include <thread>

namespace {

std::string XpropLine(const std::vector<std::string>& argv)
{
    CChildProcess xprop;
    if (!xprop.Start(argv, {}, true)) return {};
    std::string line;
    if (!xprop.ReadLine(line, std::chrono::seconds(5))) line.clear();
    xprop.Stop();
    return line;
}

} // namespace

bool CWindowManager::Start()
{
    // A window manager that ran before left its check window's name on the root window (and
    // the next one may get the same window id): it goes first, so that what is waited for is
    // the new one's, set once it manages the screen.
    for (const char* property : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"})
        XpropLine({"xprop", "-root", "-remove", property});
    if (!m_process.Start({"openbox", "--sm-disable"}, {}, true)) return false;
    // A managing window manager names its check window on the root window.
    for (int i = 0; i < 100; ++i) {
        if (XpropLine({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
            std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string WindowProperty(unsigned long windowId, const std::string& property)
{
    const std::string line = XpropLine({"xprop", "-id", std::to_string(windowId), property});
    const std::size_t equals = line.find(" = ");
    return equals == std::string::npos ? std::string() : line.substr(equals + 3);
}
