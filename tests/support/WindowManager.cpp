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

// The window a check property names: "NAME(WINDOW): window id # 0x200001" gives its id.
std::string CheckWindowOf(const std::vector<std::string>& where)
{
    std::vector<std::string> argv = {"xprop"};
    argv.insert(argv.end(), where.begin(), where.end());
    argv.push_back("_NET_SUPPORTING_WM_CHECK");
    const std::string line = XpropLine(argv);
    const std::size_t hash = line.find("window id # ");
    return hash == std::string::npos ? std::string() : line.substr(hash + 12);
}

} // namespace

bool CWindowManager::Start()
{
    // A window manager that has ended leaves its check property on the root window, naming a
    // window that is gone: it goes first, so that only this one's own check window counts.
    XpropLine({"xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"});
    if (!m_process.Start({"openbox", "--sm-disable"}, {}, true)) return false;
    // A managing window manager names its check window on the root window, and the check
    // window names itself.
    for (int i = 0; i < 100; ++i) {
        const std::string check = CheckWindowOf({"-root"});
        if (!check.empty() && CheckWindowOf({"-id", check}) == check) return true;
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
