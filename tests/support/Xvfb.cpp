#include "support/Xvfb.h"

#include "support/ChildProcess.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool SocketExists(int display)
{
    struct stat info {};
    return stat(("/tmp/.X11-unix/X" + std::to_string(display)).c_str(), &info) == 0;
}

bool LockExists(int display)
{
    return access(("/tmp/.X" + std::to_string(display) + "-lock").c_str(), F_OK) == 0;
}

} // namespace

bool StartXvfb(CChildProcess& xvfb, int firstDisplay)
{
    int display = firstDisplay + getpid() % 400;
    while (SocketExists(display) || LockExists(display))
        ++display;
    const std::string name = ":" + std::to_string(display);
    // -noreset: the server keeps its keyboard set-up when its last client leaves.
    if (!xvfb.Start({"Xvfb", name, "-noreset", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                    {}, true))
        return false;
    // Only a server of our own: one that lost the display to another ends at once.
    for (int i = 0; i < 100 && xvfb.Running(); ++i) {
        if (SocketExists(display)) {
            setenv("DISPLAY", name.c_str(), 1);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
