// Start-up time, as a player meets it: from launching the real plinkor until the X server maps
// its main window, with a JACK server running (the built-in synthesizer plays through it), on
// an X server and a JACK server of the benchmark's own. Then where the time goes: the steps
// of start-up, in start-up's order, each timed in a fresh process of its own:
//   Qt and fonts      the application object, its style and font set-up
//   port enumeration  the MIDI back end: the ALSA sequencer and JACK port lists
//   SoundFont load    the synthesizer and its General MIDI SoundFont
//   the synth opened  the synth through the back end: its SoundFont and its audio output
//   window building   the main window built, started and shown until it is exposed
// Both figures are read against the floor: a program of the benchmark's (startup_floor.cpp)
// that does, in the same order, only what the program's libraries must do before a window can
// show. Its starts take turns with the program's, run by run, so the machine's drift weighs on
// both alike; further programs given (a peer, another build) take their turns too.
// Usage: Startup_bench [runs [program...]]   (11 runs of the program built with it when not
// given)
#include "Stats.h"
#include "app/AppLook.h"
#include "app/MainDlg.h"
#include "midi/FluidSynth.h"
#include "midi/LibraryReports.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/RecordingMidiBackend.h"
#include "platform/QtMessageBox.h"
#include "support/ChildProcess.h"
#include "support/JackServer.h"
#include "support/Xvfb.h"

#include <QApplication>
#include <QWindow>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Launches the program and waits for the X server to map a top-level window of it. The time
// in milliseconds, or a negative figure when no window came within 10 s.
double LaunchToMapped(Display* display, const char* program)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, "plinkor", static_cast<char*>(nullptr));
        _exit(127);
    }
    double mapped = -1;
    Window window = 0;
    while (mapped < 0 && MillisecondsSince(start) < 10000) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                mapped = MillisecondsSince(start);
                window = event.xmap.window;
                break;
            }
        }
        if (mapped < 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Closed as a player closes it, by the window's close box: killed, it would leave the JACK
    // server waiting for a client that is gone, and the next start would wait with it.
    if (window) {
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &close);
        XFlush(display);
    }
    for (int i = 0; i < 500 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    return mapped;
}

// Start-up's steps in a fresh process, each timed; the figures come back through a pipe.
std::map<std::string, double> TimeSteps()
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string report;
        const auto step = [&report](const char* name, Clock::time_point start) {
            report += std::string(name) + " " + std::to_string(MillisecondsSince(start)) + "\n";
        };
        int argc = 1;
        char name[] = "plinkor";
        char* argv[] = {name, nullptr};
        // Everything goes before the child ends: a JACK client that is not closed would leave
        // the server waiting for it.
        {
            Clock::time_point start = Clock::now();
            QApplication app(argc, argv);
            SetUpApplicationLook();
            InstallQtMessageBox();
            step("qt", start);

            start = Clock::now();
            CLinuxMidiBackend backend;
            backend.GetNumDevs();
            step("ports", start);

            start = Clock::now();
            {
                CFluidSynth synth;
                synth.Load(backend.SoundFontPath());
            }
            step("soundfont", start);
            start = Clock::now();
            MidiHandle synth = 0;
            if (backend.Open(-1, &synth) != 0) report += "failed 1\n";
            step("audio", start);

            start = Clock::now();
            CRecordingMidiBackend quiet;
            {
                CMainDlg dlg(quiet);
                dlg.OnInitDialog();
                dlg.show();
                while (!dlg.windowHandle() || !dlg.windowHandle()->isExposed())
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                step("window", start);
            }
        }
        if (write(fds[1], report.data(), report.size()) < 0) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    std::map<std::string, double> steps;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        const std::size_t space = line.find(' ');
        if (space != std::string::npos)
            steps[line.substr(0, space)] = std::stod(line.substr(space + 1));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return steps;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    std::vector<std::string> programs{argc > 2 ? argv[2] : PLINKOR_PROGRAM_PATH,
                                      PLINKOR_STARTUP_FLOOR_PATH};
    for (int i = 3; i < argc; ++i)
        programs.emplace_back(argv[i]);
    CChildProcess xvfb;
    if (!StartXvfb(xvfb, 500)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    CJackServer jack;
    if (!jack.Start()) {
        std::fprintf(stderr, "the JACK dummy server did not start: %s\n", jack.Failure().c_str());
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // A runtime directory of its own, as a desktop session gives one.
    const auto runtime = std::filesystem::temp_directory_path() /
                         ("plinkor-startup-run-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // A directory of its own: a settings file of the user's is neither read nor written.
    const auto dir =
        std::filesystem::temp_directory_path() / ("plinkor-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    // The first start of each reads the files from disk; not counted.
    for (const std::string& program : programs)
        LaunchToMapped(display, program.c_str());
    std::vector<std::vector<double>> totals(programs.size());
    std::map<std::string, std::vector<double>> parts;
    for (int i = 0; i < runs; ++i) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const double total = LaunchToMapped(display, programs[p].c_str());
            if (total < 0) {
                std::fprintf(stderr, "%s mapped no window\n", programs[p].c_str());
                return 1;
            }
            totals[p].push_back(total);
        }
        for (const auto& [name, ms] : TimeSteps())
            parts[name].push_back(ms);
    }
    XCloseDisplay(display);
    if (!parts["failed"].empty()) std::printf("note: the synthesizer found no audio driver\n");

    PrintSpread("launch to window mapped (total)", totals[0], "ms");
    PrintSpread("  the floor: its libraries alone, in its order", totals[1], "ms");
    std::vector<double> above;
    for (int i = 0; i < runs; ++i)
        above.push_back(totals[0][static_cast<std::size_t>(i)] - totals[1][static_cast<std::size_t>(i)]);
    PrintSpread("  the program above the floor, run by run", above, "ms");
    for (std::size_t p = 2; p < programs.size(); ++p)
        PrintSpread(("launch to window mapped: " + programs[p]).c_str(), totals[p], "ms");
    std::printf("where the time goes, each step timed in a fresh process:\n");
    const std::pair<const char*, const char*> labels[] = {
        {"qt", "  Qt and fonts"},          {"ports", "  port enumeration"},
        {"soundfont", "  SoundFont load"}, {"audio", "  the synth opened (SoundFont, audio out)"},
        {"window", "  window building"},
    };
    for (const auto& [key, label] : labels)
        PrintSpread(label, parts[key], "ms");
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(runtime);
    jack.Stop();
    xvfb.Stop();
    return 0;
}
