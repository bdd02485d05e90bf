// The main of the tests that need a real X server: it starts Xvfb on a free display, runs the
// tests on Qt's xcb platform against it, and stops it by its process id. Listing the tests
// needs no server.
#include "support/ChildProcess.h"
#include "support/Xvfb.h"

#include "app/AppLook.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

bool Listing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    CChildProcess xvfb;
    if (!Listing(argc, argv)) {
        if (!StartXvfb(xvfb, 100)) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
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
