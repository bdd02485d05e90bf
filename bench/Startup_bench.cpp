// Start-up time, as a player meets it: from launching the real plinkor until the X server maps
// its main window, with a JACK server running, on an X server and a JACK server of the
// benchmark's own; once with a JACK MIDI port as the device, read against a plain JACK MIDI
// keyboard's start (Debian's jack-keyboard), and once with the built-in synthesizer (through
// JACK), read against the floor below. Then where the time goes with the synth: the steps of
// start-up, in start-up's order, each timed in a fresh process of its own:
//   Qt and fonts      the application object, its style and font set-up
//   port enumeration  the MIDI back end: the ALSA sequencer and JACK port lists
//   SoundFont load    the synthesizer and its General MIDI SoundFont
//   the synth opened  the synth through the back end: its SoundFont and its audio output
//   window building   the main window built, started and shown until it is exposed
// The floor is a program of the benchmark's (startup_floor.cpp) that does, in the same order,
// only what the program's libraries must do before a window can show. All starts take turns,
// run by run, so the machine's drift weighs on each alike; further builds given take their
// turns too, with both devices.
// Usage: Startup_bench [runs [plinkor [other build...]]]   (11 runs of the program built with
// it when not given)
#include "Stats.h"
#include "app/AppLook.h"
#include "app/MainDlg.h"
#include "midi/FluidSynth.h"
#include "midi/LibraryReports.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/MidiOut.h"
#include "midi/RecordingMidiBackend.h"
#include "platform/QtMessageBox.h"
#include "support/ChildProcess.h"
#include "support/JackServer.h"
#include "support/Xvfb.h"

#include <QApplication>
#include <QWindow>
#include <X11/Xlib.h>

#include <algorithm>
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
    int status = 0;
    bool ended = false;
    while (mapped < 0 && MillisecondsSince(start) < 10000 &&
           !(ended = waitpid(pid, &status, WNOHANG) == pid)) {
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
    if (mapped < 0) {
        // Why there was no window: the program ended first, or it still runs.
        if (ended && WIFEXITED(status))
            std::fprintf(stderr, "%s ended with status %d before a window\n", program,
                         WEXITSTATUS(status));
        else if (ended && WIFSIGNALED(status))
            std::fprintf(stderr, "%s ended by signal %d before a window\n", program,
                         WTERMSIG(status));
        else
            std::fprintf(stderr, "%s still runs without a window after 10 s\n", program);
    }
    for (int i = 0; !ended && i < 500; ++i) {
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        std::fprintf(stderr, "%s did not end when its window was closed\n", program);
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

// One kind of launch the benchmark times: a program, and for the program, the device its
// settings file names (-1: none written).
struct Launch {
    std::string label;
    std::string program;
    int device = -1;
};

// The settings file the program reads at start-up, naming the device to open.
void WriteSettings(int device)
{
    std::FILE* file = std::fopen("Plinkor.ini", "w");
    if (!file) return;
    std::fprintf(file, "[General]\nDevice=%d\n", device);
    std::fclose(file);
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::string program = argc > 2 ? argv[2] : PLINKOR_PROGRAM_PATH;
    CChildProcess xvfb;
    if (!StartXvfb(xvfb, 500)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    // An asynchronous server, as a desktop's JACK is: start-up needs no frame-exact MIDI, and
    // on a synchronous one here the program's first client waited out a whole client time-out.
    CJackServer jack;
    jack.SetSynchronous(false);
    if (!jack.Start()) {
        std::fprintf(stderr, "the JACK dummy server did not start: %s\n", jack.Failure().c_str());
        return 1;
    }
    // A JACK MIDI input for the program to open as its device.
    CJackSink sink;
    if (!sink.Start(jack)) {
        std::fprintf(stderr, "the JACK MIDI sink did not start\n");
        return 1;
    }
    int sinkPosition = -1;
    {
        SilenceLibraryReports();
        CLinuxMidiBackend backend;
        CMidiOut out(backend);
        if (out.CountDevices()) {
            out.ListDevices();
            sinkPosition = CJackSink::PositionIn(out);
        }
    }
    if (sinkPosition < 0) {
        std::fprintf(stderr, "the sink's port is not among the program's devices\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // A runtime directory of its own, as a desktop session gives one.
    const auto runtime = std::filesystem::temp_directory_path() /
                         ("plinkor-startup-run-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // And a session bus in it, as a desktop session has: without one, Qt's accessibility
    // bridge would try to start a bus at the first text a window sets.
    CChildProcess bus;
    const std::string busPath = (runtime / "bus").string();
    if (access("/usr/bin/dbus-daemon", X_OK) == 0 &&
        bus.Start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                   "--address=unix:path=" + busPath},
                  {}, true)) {
        for (int i = 0; i < 200 && access(busPath.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + busPath).c_str(), 1);
    } else {
        std::printf("note: no session bus (dbus-daemon is missing)\n");
    }
    // A directory of its own: a settings file of the user's is neither read nor written.
    const auto dir =
        std::filesystem::temp_directory_path() / ("plinkor-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    // The peer for a JACK port as the device: a plain JACK MIDI keyboard (Debian's
    // jack-keyboard), which opens its JACK client and shows its window.
    const std::string peer = "/usr/bin/jack-keyboard";
    const bool havePeer = access(peer.c_str(), X_OK) == 0;
    std::vector<Launch> launches = {
        {"plinkor, a JACK port as the device", program, sinkPosition},
        {"jack-keyboard", peer, -1},
        {"plinkor, the synth as the device", program, 0},
        {"the floor: its libraries alone, in its order", PLINKOR_STARTUP_FLOOR_PATH, -1},
    };
    if (!havePeer) launches.erase(launches.begin() + 1);
    for (int i = 3; i < argc; ++i) {
        launches.push_back({std::string(argv[i]) + ", a JACK port as the device", argv[i],
                            sinkPosition});
        launches.push_back({std::string(argv[i]) + ", the synth as the device", argv[i], 0});
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    const auto launch = [display](const Launch& each) {
        if (each.device >= 0) WriteSettings(each.device);
        return LaunchToMapped(display, each.program.c_str());
    };
    // The first start of each reads the files from disk; not counted.
    for (const Launch& each : launches)
        launch(each);
    std::vector<std::vector<double>> totals(launches.size());
    std::map<std::string, std::vector<double>> parts;
    for (int i = 0; i < runs; ++i) {
        for (std::size_t p = 0; p < launches.size(); ++p) {
            const double total = launch(launches[p]);
            if (total < 0) {
                std::fprintf(stderr, "%s mapped no window\n", launches[p].label.c_str());
                return 1;
            }
            totals[p].push_back(total);
        }
        for (const auto& [name, ms] : TimeSteps())
            parts[name].push_back(ms);
    }
    XCloseDisplay(display);
    if (!parts["failed"].empty()) std::printf("note: the synthesizer found no audio output\n");

    std::printf("launch to window mapped:\n");
    for (std::size_t p = 0; p < launches.size(); ++p)
        PrintSpread(("  " + launches[p].label).c_str(), totals[p], "ms");
    const auto index = [&launches](const char* label) {
        for (std::size_t p = 0; p < launches.size(); ++p)
            if (launches[p].label == label) return p;
        return launches.size();
    };
    const std::size_t port = index("plinkor, a JACK port as the device");
    const std::size_t synth = index("plinkor, the synth as the device");
    const std::size_t floor = index("the floor: its libraries alone, in its order");
    if (havePeer) {
        const std::size_t keyboard = index("jack-keyboard");
        const double ratio = Median(totals[port]) / Median(totals[keyboard]);
        std::printf("a JACK port as the device: plinkor %.1f ms, jack-keyboard %.1f ms, "
                    "ratio %.3f (goal at most 1.1)\n",
                    Median(totals[port]), Median(totals[keyboard]), ratio);
    } else {
        std::printf("jack-keyboard is not installed (Debian package jack-keyboard): no ratio\n");
    }
    std::vector<double> above;
    for (int i = 0; i < runs; ++i)
        above.push_back(totals[synth][static_cast<std::size_t>(i)] -
                        totals[floor][static_cast<std::size_t>(i)]);
    std::printf("the synth as the device: plinkor %.1f ms, the floor %.1f ms, plinkor / floor "
                "%.3f, above the floor %.1f ms (goal at most 5 ms)\n",
                Median(totals[synth]), Median(totals[floor]),
                Median(totals[synth]) / Median(totals[floor]),
                Median(totals[synth]) - Median(totals[floor]));
    PrintSpread("  the program above the floor, run by run", above, "ms");
    std::printf("where the time goes with the synth, each step timed in a fresh process:\n");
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
    sink.Stop();
    bus.Stop();
    jack.Stop();
    xvfb.Stop();
    return 0;
}
