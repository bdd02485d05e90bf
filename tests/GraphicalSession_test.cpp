// The program started outside a graphical session, as from a console or over ssh without X
// forwarding: without DISPLAY and WAYLAND_DISPLAY it says so in one line and ends with status 1;
// with either of them set it goes on to Qt (which here finds no server to connect to).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ProgramRun {
    int status = -1;
    std::string printed;
};

// Runs the program with the environment's display settings removed and ASSIGNMENTS (NAME=VALUE
// words) added; what it prints on either stream, and its exit status (-1 for a signal).
ProgramRun RunProgram(const std::string& assignments)
{
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                assignments + " XDG_RUNTIME_DIR=/nonexistent timeout 60 '" +
                                PLINKOR_PROGRAM_PATH + "' </dev/null 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.printed.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const char* const kNoSession =
    "Plinkor: needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); start it "
    "from the desktop or from a terminal in it\n";

} // namespace

TEST(GraphicalSession, WithoutADisplayItSaysSoInOneLineAndEndsWithStatus1)
{
    const ProgramRun run = RunProgram("");
    EXPECT_EQ(run.printed, kNoSession);
    EXPECT_EQ(run.status, 1);
}

TEST(GraphicalSession, WithADisplayOfEitherKindItGoesOnToTheWindowSystem)
{
    for (const char* assignment : {"DISPLAY=:4095", "WAYLAND_DISPLAY=plinkor-no-such-display",
                                   "DISPLAY= QT_QPA_PLATFORM=xcb"}) {
        SCOPED_TRACE(assignment);
        const ProgramRun run = RunProgram(assignment);
        EXPECT_EQ(run.printed.find("needs a graphical session"), std::string::npos) << run.printed;
        EXPECT_NE(run.status, 0);
    }
}
