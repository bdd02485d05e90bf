#include "app/MainApp.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display Qt would end with its own words on platform plugins; unless a platform
    // is chosen by name (such as offscreen), say what is missing instead.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        std::fputs("Plinkor: needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is "
                   "set); start it from the desktop or from a terminal in it\n",
                   stderr);
        return 1;
    }
    CMainApp app;
    return app.Run(argc, argv);
}
