#include "support/WindowManager.h"

#include <chrono>
#include <cstdlib>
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

// The window a _NET_SUPPORTING_WM_CHECK line names ("... window id # 0x400001"), or 0.
unsigned long CheckWindow(const std::string& line)
{
    const std::size_t hash = line.find("# ");
    if (line.find("window id") == std::string::npos || hash == std::string::npos) return 0;
    return std::strtoul(line.c_str() + hash + 2, nullptr, 0);
}

} // namespace

bool CWindowManager::Start()
{
    // A window manager that has ended leaves its check property on the root window, naming a
    // window that is gone: it is removed first, so that only this one's own check counts.
    CChildProcess remove;
    if (remove.Start({"xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"}, {}, true)) {
        for (int i = 0; i < 100 && remove.Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        remove.Stop();
    }
    if (!m_process.Start({"openbox", "--sm-disable"}, {}, true)) return false;
    // A managing window manager names its check window on the root window, and that window
    // names itself the same way (the window of one that has ended is gone, and names nothing).
    for (int i = 0; i < 200 && m_process.Running(); ++i) {
        const unsigned long check =
            CheckWindow(XpropLine({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}));
        if (check != 0 &&
            CheckWindow(XpropLine({"xprop", "-id", std::to_string(check),
                                   "_NET_SUPPORTING_WM_CHECK"})) == check)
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
