// The main of the tests that need a real X server: it starts Xvfb on a free display, runs the
// tests on Qt's xcb platform against it, and stops it by its process id. Listing the tests
// needs no server.
#include "support/ChildProcess.h"

#include "app/AppLook.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool Listing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    return false;
}

bool SocketExists(int display)
{
    struct stat info{};
    return stat(("/tmp/.X11-unix/X" + std::to_string(display)).c_str(), &info) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    CChildProcess xvfb;
    if (!Listing(argc, argv)) {
        int display = 100 + getpid() % 400;
        while (SocketExists(display) || access(("/tmp/.X" + std::to_string(display) + "-lock").c_str(), F_OK) == 0)
            ++display;
        // -noreset: the server keeps its keyboard set-up when its last client leaves.
        if (!xvfb.Start({"Xvfb", ":" + std::to_string(display), "-noreset", "-nolisten", "tcp",
                         "-screen", "0", "1024x768x24"},
                        {}, true)) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
        for (int i = 0; i < 100 && !SocketExists(display); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int result = 0;
    {
        QApplication app(argc, argv);
    SetUpApplicationLook();
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    xvfb.Stop();
    return result;
}
