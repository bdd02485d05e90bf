// The program itself on a Wayland desktop (a headless sway of its own, Qt's native Wayland
// platform), with a pointer of the test's own through the compositor's virtual-pointer protocol,
// and what the compositor shows read back with grim: the right button on the window's own area
// opens the menu just below the press, as it does on X11.
#include "support/ChildProcess.h"
#include "support/JackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 800;
// Where the compositor places the window's content (floating, without a border or a title).
constexpr int kLeft = 200, kTop = 150;

bool OnPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a program to its end; its exit status.
int RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    CChildProcess process;
    if (!process.Start(argv, env, true)) return -1;
    std::string line;
    while (process.ReadLine(line, std::chrono::seconds(10))) {
    }
    for (int i = 0; i < 200 && process.Running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return process.Running() ? -1 : process.ExitStatus();
}

// A picture of the compositor's output as grim takes it (binary PPM), as RGB rows.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool Same(const Picture& other, int x, int y) const
    {
        const std::size_t at = 3 * (static_cast<std::size_t>(y) * width + x);
        return std::equal(rgb.begin() + at, rgb.begin() + at + 3, other.rgb.begin() + at);
    }
};

class WaylandProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(PLINKOR_WAYLAND_POINTER_PATH).empty())
            GTEST_SKIP() << "built without wayland-client: no pointer of the test's own";
        for (const char* program : {"sway", "grim", "swaymsg"})
            if (!OnPath(program)) GTEST_SKIP() << program << " is not installed";
        ASSERT_TRUE(m_jack.Start()) << m_jack.Failure(); // the synth's audio output
        fs::permissions(m_dir.Path(), fs::perms::owner_all | fs::perms::group_exec |
                                          fs::perms::others_exec | fs::perms::others_read);
        m_runtime = m_dir.Path() / "runtime";
        fs::create_directory(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all);
        WriteFile(m_dir.File("sway.conf"),
                  "output HEADLESS-1 resolution " + std::to_string(kWidth) + "x" +
                      std::to_string(kHeight) + " position 0 0\n"
                      "default_floating_border none\n"
                      "for_window [app_id=\"org.plinkor.Plinkor\"] floating enable, move position " +
                      std::to_string(kLeft) + " " + std::to_string(kTop) + "\n");
        std::vector<std::string> sway = {"sway", "-c", m_dir.File("sway.conf")};
        // sway refuses to run as root; the compositor then runs as nobody, in a runtime
        // directory of nobody's.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(m_runtime.c_str(), 65534, 65534), 0);
            sway.insert(sway.begin(),
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        m_env = {"XDG_RUNTIME_DIR=" + m_runtime.string(), "WAYLAND_DISPLAY=plinkor-wayland"};
        std::vector<std::string> swayEnv = m_env;
        swayEnv.insert(swayEnv.end(), {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                       "WLR_RENDERER=pixman", "WAYLAND_DISPLAY="});
        // sway names its socket itself; the program is told the socket's path.
        ASSERT_TRUE(m_sway.Start(sway, swayEnv, true));
        for (int i = 0; i < 300 && m_socket.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (const auto& entry : fs::directory_iterator(m_runtime)) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
                    m_socket = entry.path().string();
                if (name.rfind("sway-ipc.", 0) == 0) m_ipc = entry.path().string();
            }
        }
        ASSERT_FALSE(m_socket.empty()) << "sway did not start";
        m_env = {"XDG_RUNTIME_DIR=" + m_runtime.string(), "WAYLAND_DISPLAY=" + m_socket,
                 "SWAYSOCK=" + m_ipc};
    }
    void TearDown() override
    {
        m_program.Stop();
        m_sway.Stop();
        m_jack.Stop();
    }

    bool StartProgram()
    {
        std::vector<std::string> env = m_env;
        env.insert(env.end(), {"QT_QPA_PLATFORM=wayland", "PULSE_SERVER=unix:/nonexistent/pulse",
                               "LANGUAGE=en"});
        return m_program.Start({PLINKOR_PROGRAM_PATH}, env, true);
    }

    Picture Grab()
    {
        Picture picture;
        const std::string file = m_dir.File("shot.ppm");
        if (RunToEnd({"grim", "-t", "ppm", file}, m_env) != 0) return picture;
        std::ifstream in(file, std::ios::binary);
        std::string magic;
        int maximum = 0;
        in >> magic >> picture.width >> picture.height >> maximum;
        in.get();
        if (magic != "P6" || maximum != 255) return Picture{};
        picture.rgb.resize(static_cast<std::size_t>(3 * picture.width * picture.height));
        in.read(reinterpret_cast<char*>(picture.rgb.data()),
                static_cast<std::streamsize>(picture.rgb.size()));
        return picture;
    }

    // The pointer of the test's own, moved and clicked on the output's pixels.
    int Pointer(const std::vector<std::string>& commands)
    {
        std::vector<std::string> argv = {PLINKOR_WAYLAND_POINTER_PATH, std::to_string(kWidth),
                                         std::to_string(kHeight)};
        argv.insert(argv.end(), commands.begin(), commands.end());
        return RunToEnd(argv, m_env);
    }

    CTempDir m_dir;
    CJackServer m_jack;
    CChildProcess m_sway;
    CChildProcess m_program;
    fs::path m_runtime;
    std::string m_socket, m_ipc;
    std::vector<std::string> m_env;
};

// The box around every pixel that differs between two pictures; empty when none does.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

Box Difference(const Picture& before, const Picture& after)
{
    Box box;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            if (!after.Same(before, x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

} // namespace

TEST_F(WaylandProgramTest, TheRightButtonOnTheWindowsOwnAreaOpensTheMenuBelowThePress)
{
    const Picture empty = Grab();
    ASSERT_EQ(empty.width, kWidth) << "grim took no picture";
    ASSERT_TRUE(StartProgram());
    // The window is up once the compositor shows it where it was put.
    Picture shown;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shown = Grab();
        if (shown.width == kWidth && !shown.Same(empty, kLeft + 5, kTop + 5) &&
            !shown.Same(empty, kLeft + 390, kTop + 130))
            break;
    }
    ASSERT_TRUE(m_program.Running()) << "the program ended at start-up";
    ASSERT_FALSE(shown.Same(empty, kLeft + 5, kTop + 5)) << "the window never showed";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    shown = Grab();

    // A press on the window's own area (right of the pitch trackbar, below the pin), and on
    // a label ("Shift"): the menu's top left corner is 20 pixels below the press.
    struct PressCase {
        const char* what;
        int x, y;
    };
    for (const PressCase& press : {PressCase{"the window's own area", 386, 24},
                                   PressCase{"a label", 15, 97}}) {
        SCOPED_TRACE(press.what);
        const int x = kLeft + press.x, y = kTop + press.y;
        ASSERT_EQ(Pointer({"move:" + std::to_string(x) + "," + std::to_string(y), "sleep:100",
                           "click:273", "sleep:600"}),
                  0);
        const Picture withMenu = Grab();
        const Box menu = Difference(shown, withMenu);
        ASSERT_FALSE(menu.Empty()) << "no menu opened";
        EXPECT_NEAR(menu.left, x, 3);
        EXPECT_NEAR(menu.top, y + 20, 3);
        EXPECT_GT(menu.right - menu.left, 60) << "a menu's width";
        // A left click beside the menu, on the window's own area, closes it.
        ASSERT_EQ(Pointer({"move:" + std::to_string(kLeft + 386) + "," + std::to_string(kTop + 24),
                           "click:272", "sleep:400"}),
                  0);
        const Box left = Difference(shown, Grab());
        EXPECT_TRUE(left.Empty()) << "the menu stayed open: " << left.left << "," << left.top
                                  << " to " << left.right << "," << left.bottom;
    }

    // The pin: Wayland has no stay-on-top, and the window stays as it was, shown and answering.
    ASSERT_EQ(Pointer({"move:" + std::to_string(kLeft + 385) + "," + std::to_string(kTop + 8),
                       "click:272", "sleep:400", "click:272", "sleep:400"}),
              0);
    EXPECT_TRUE(m_program.Running());
    const Picture pinned = Grab();
    EXPECT_FALSE(pinned.Same(empty, kLeft + 5, kTop + 5)) << "the window went away";
    ASSERT_EQ(Pointer({"move:" + std::to_string(kLeft + 386) + "," + std::to_string(kTop + 24),
                       "click:273", "sleep:600"}),
              0);
    EXPECT_NEAR(Difference(pinned, Grab()).top, kTop + 44, 3) << "the menu opens as before";
}
