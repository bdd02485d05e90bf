// scripts/test, the command CI runs, and scripts/setup, the first thing a newcomer runs.
// scripts/test: when the first suite fails, the suite under the sanitizers and the package test
// still run; each stage ends with one line "NAME: N passed, N failed", the failed stages are
// named apart, and the script ends with a failure. No stage can hold it up: one over its time
// limit is stopped, and what a stage leaves running (even holding the script's output) is ended
// so that a reader of the output sees its end. The script runs from a copy of the scripts
// folder, beside a set-up that does nothing, with stand-ins for cmake, ctest and the package
// test that log their calls.
// scripts/setup: a user who is neither root nor has sudo gets one line saying so, with the
// apt-get line to run as root.
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

void WriteScript(const fs::path& path, const std::string& text)
{
    WriteFile(path.string(), text);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct CommandRun {
    int status = -1;
    std::string output; // standard output and error
    double seconds = 0;
};

CommandRun RunCommand(const std::string& command)
{
    CommandRun run;
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(("{ " + command + "; } </dev/null 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A live process (not one that has ended and waits to be reaped).
bool Alive(const std::string& pidFile)
{
    const std::string pid = Lines(ReadFile(pidFile)).empty() ? "" : Lines(ReadFile(pidFile))[0];
    if (pid.empty()) return false;
    const std::string stat = ReadFile("/proc/" + pid + "/stat");
    const auto end = stat.rfind(") ");
    return end != std::string::npos && stat.compare(end + 2, 1, "Z") != 0;
}

// A copy of scripts/test with stand-ins, in DIR:
// - ctest reports two tests for each build folder, the second failing in the folder named
//   ctestFails, and for the folder named hangs sleeps a minute first;
// - cmake --build fails for the folder named buildFails;
// - the package test passes, or fails when packageFails; with leaves, it leaves two sleeps
//   running, one holding its output and one in a process group of its own, which it writes
//   down in its work folder's list of jobs as the real one does.
struct StandIns {
    std::string ctestFails;
    std::string buildFails;
    std::string hangs;
    bool packageFails;
    bool leaves;
};

void MakeTestScript(const CTempDir& dir, const StandIns& s)
{
    const fs::path bin = dir.Path() / "bin";
    const fs::path scripts = dir.Path() / "scripts";
    fs::create_directories(bin);
    fs::create_directories(scripts);
    fs::copy_file(fs::path(PLINKOR_SOURCE_DIR) / "scripts/test", scripts / "test");
    fs::copy_file(fs::path(PLINKOR_SOURCE_DIR) / "scripts/processes.sh", scripts / "processes.sh");
    const std::string log = dir.File("log");
    WriteScript(scripts / "setup", "#!/bin/sh\necho \"setup $*\" >> '" + log + "'\n");
    fs::create_directories(dir.Path() / "tests/package");
    std::string package = "#!/bin/sh\necho package >> '" + log + "'\necho 'ok    one'\n";
    if (s.leaves)
        package += "sleep 60 &\necho $! > '" + dir.File("held.pid") +
                   "'\n"
                   "mkdir -p \"$1\"\nsetsid sleep 60 </dev/null >/dev/null 2>&1 &\n"
                   "echo $! > '" +
                   dir.File("grouped.pid") + "'\necho $! >> \"$1/jobs\"\n";
    package += s.packageFails
                   ? "echo 'FAIL  two (see two.log)'\necho 'package: 1 passed, 1 failed'\nexit 1\n"
                   : "echo 'ok    two'\necho 'package: 2 passed, 0 failed'\n";
    WriteScript(dir.Path() / "tests/package/package_test.sh", package);
    WriteScript(bin / "cmake", "#!/bin/sh\necho \"cmake $*\" >> '" + log +
                                   "'\n"
                                   "[ \"$1\" = --build ] && case \"$2\" in */" +
                                   s.buildFails + ") exit 1;; esac\nexit 0\n");
    WriteScript(bin / "ctest",
                "#!/bin/sh\necho \"ctest $2\" >> '" + log + "'\ncase \"$2\" in */" + s.hangs +
                    ") sleep 60;; esac\n"
                    "echo '1/2 Test #1: A.One ......   Passed    0.01 sec'\n"
                    "case \"$2\" in */" +
                    s.ctestFails +
                    ")\n"
                    "  echo '2/2 Test #2: A.Two ......***Failed    0.01 sec'\n"
                    "  echo '50% tests passed, 1 tests failed out of 2'; exit 8;;\n"
                    "esac\n"
                    "echo '2/2 Test #2: A.Two ......   Passed    0.01 sec'\n"
                    "echo '100% tests passed, 0 tests failed out of 2'\n");
}

CommandRun RunTestScript(const CTempDir& dir, const std::string& environment = "")
{
    return RunCommand("PATH='" + dir.File("bin") + "':\"$PATH\" " + environment + " bash '" +
                      dir.File("scripts/test") + "'");
}

// The stages each stand-in ran, in order.
std::string Stages(const std::string& log)
{
    std::string stages;
    for (const std::string& line : Lines(log))
        if (line.rfind("ctest ", 0) == 0 || line == "package") stages += line + "\n";
    return stages;
}

// The lines after "== Summary".
std::vector<std::string> Summary(const std::string& output)
{
    const std::vector<std::string> lines = Lines(output);
    std::vector<std::string> summary;
    bool in = false;
    for (const std::string& line : lines) {
        if (in) summary.push_back(line);
        if (line == "== Summary") in = true;
    }
    return summary;
}

} // namespace

TEST(TestScript, EveryStageRunsAndSaysHowItWentAndAFailureOfAnyFailsTheScript)
{
    struct Case {
        const char* name;
        StandIns standIns;
        int status;
        std::vector<std::string> summary;
    };
    const std::string passed = "tests: 2 passed, 0 failed";
    const std::string sanitizersPassed = "sanitizers: 2 passed, 0 failed";
    const std::string packagePassed = "package: 2 passed, 0 failed";
    const std::vector<Case> cases = {
        {"all pass", {"", "", "", false, false}, 0, {passed, sanitizersPassed, packagePassed, "== All passed"}},
        {"a test fails",
         {"build", "", "", false, false},
         1,
         {"tests: 1 passed, 1 failed", sanitizersPassed, packagePassed,
          "== Failed: tests (see @/build/logs/tests.log)"}},
        {"the build fails",
         {"", "build-sanitize", "", false, false},
         1,
         {passed, "sanitizers: 0 passed, 1 failed (no test ran: the build failed)", packagePassed,
          "== Failed: sanitizers (see @/build/logs/sanitizers.log)"}},
        {"the package test fails",
         {"", "", "", true, false},
         1,
         {passed, sanitizersPassed, "package: 1 passed, 1 failed",
          "== Failed: package (see @/build/logs/package.log)"}},
        {"two fail",
         {"build", "", "", true, false},
         1,
         {"tests: 1 passed, 1 failed", sanitizersPassed, "package: 1 passed, 1 failed",
          "== Failed: tests (see @/build/logs/tests.log)",
          "== Failed: package (see @/build/logs/package.log)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        MakeTestScript(dir, c.standIns);
        const CommandRun run = RunTestScript(dir);
        const std::string root = dir.Path().string();
        EXPECT_EQ(run.status, c.status) << run.output;
        std::vector<std::string> summary;
        for (std::string line : c.summary) {
            if (const auto at = line.find('@'); at != std::string::npos) line.replace(at, 1, root);
            summary.push_back(line);
        }
        EXPECT_EQ(Summary(run.output), summary) << run.output;
        // (A suite whose build failed runs no ctest.)
        EXPECT_EQ(Stages(ReadFile(dir.File("log"))),
                  "ctest " + root + "/build\n" +
                      (c.standIns.buildFails.empty() ? "ctest " + root + "/build-sanitize\n" : "") +
                      "package\n");
        // The set-up is asked for everything the tests need.
        EXPECT_THAT(ReadFile(dir.File("log")), HasSubstr("setup test\n"));
        // The stages' output is shown as it comes, and kept in their logs.
        EXPECT_THAT(run.output, HasSubstr("1/2 Test #1: A.One"));
        EXPECT_THAT(ReadFile(dir.File("build/logs/package.log")), HasSubstr("ok    one\n"));
    }
}

TEST(TestScript, AStageOverItsTimeLimitIsStoppedAndTheRestStillRuns)
{
    CTempDir dir;
    MakeTestScript(dir, {"", "", "build", false, false});
    const CommandRun run = RunTestScript(dir, "PLINKOR_STAGE_LIMIT=3");
    EXPECT_LT(run.seconds, 30) << run.output;
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output, HasSubstr("== tests stopped after its limit of 3 s"));
    const std::vector<std::string> summary = Summary(run.output);
    ASSERT_FALSE(summary.empty()) << run.output;
    EXPECT_THAT(summary[0], HasSubstr("tests: 0 passed, 1 failed"));
    EXPECT_EQ(Stages(ReadFile(dir.File("log"))), "ctest " + dir.Path().string() +
                                                     "/build\nctest " + dir.Path().string() +
                                                     "/build-sanitize\npackage\n");
}

TEST(TestScript, WhatAStageLeftRunningIsEndedAndAReaderOfTheOutputSeesItsEnd)
{
    CTempDir dir;
    MakeTestScript(dir, {"", "", "", false, true});
    // Through a pipe, as CI and `scripts/test | tee` read it: the reader ends when the last
    // writer has gone.
    const CommandRun run = RunCommand("PATH='" + dir.File("bin") + "':\"$PATH\" bash '" +
                                      dir.File("scripts/test") + "' 2>&1 | cat");
    EXPECT_LT(run.seconds, 30) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("== All passed"));
    EXPECT_FALSE(Alive(dir.File("held.pid"))) << "the process holding the stage's output";
    EXPECT_FALSE(Alive(dir.File("grouped.pid"))) << "the process in a group of its own";
    // Whatever the test makes of it, nothing of it stays.
    for (const char* file : {"held.pid", "grouped.pid"}) {
        const std::vector<std::string> pid = Lines(ReadFile(dir.File(file)));
        if (!pid.empty() && Alive(dir.File(file))) kill(std::stoi(pid[0]), SIGKILL);
    }
}

// scripts/setup as a user who is not root, on a system without sudo (or with it), where the
// packages are missing (dpkg-query, a stand-in, knows none of them).
TEST(SetupScript, WithoutRootItInstallsThroughSudoAndWithoutSudoItSaysWhatToRun)
{
    for (const bool haveSudo : {false, true}) {
        SCOPED_TRACE(haveSudo ? "with sudo" : "without sudo");
        CTempDir dir;
        fs::permissions(dir.Path(), fs::perms::all);
        const fs::path bin = dir.Path() / "bin";
        fs::create_directories(bin);
        fs::copy_file(fs::path(PLINKOR_SOURCE_DIR) / "scripts/setup", dir.Path() / "setup");
        fs::permissions(dir.Path() / "setup", fs::perms::all);
        // The commands the script may run, and nothing else (no sudo unless given).
        for (const char* command : {"bash", "id", "env"}) {
            const CommandRun which = RunCommand(std::string("command -v ") + command);
            ASSERT_EQ(which.status, 0) << command;
            fs::create_symlink(Lines(which.output).at(0), bin / command);
        }
        const std::string asked = dir.File("asked");
        const std::string calls = dir.File("calls");
        WriteScript(bin / "dpkg-query", "#!" + (bin / "bash").string() +
                                            "\necho \"${@: -1}\" >> '" + asked + "'\nexit 1\n");
        WriteScript(bin / "apt-get", "#!" + (bin / "bash").string() + "\necho \"apt-get $*\" >> '" +
                                         calls + "'\n");
        if (haveSudo)
            WriteScript(bin / "sudo", "#!" + (bin / "bash").string() + "\necho \"sudo $*\" >> '" +
                                          calls + "'\n");
        WriteFile(asked, "");
        WriteFile(calls, "");
        fs::permissions(asked, fs::perms::all);
        fs::permissions(calls, fs::perms::all);
        // Not root: as the user nobody when the test runs as root.
        const std::string user = getuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups "
                                               : "";
        const CommandRun run = RunCommand(user + "/usr/bin/env -i PATH='" + bin.string() +
                                          "' bash '" + dir.File("setup") + "' run");

        std::string packages;
        for (const std::string& package : Lines(ReadFile(asked))) packages += " " + package;
        ASSERT_THAT(packages, HasSubstr(" g++ ")) << run.output;
        const std::string install = "apt-get install -y -q --no-install-recommends" + packages;
        if (haveSudo) {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(ReadFile(calls),
                      "sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q\n"
                      "sudo env DEBIAN_FRONTEND=noninteractive " +
                          install + "\n");
        } else {
            EXPECT_EQ(run.status, 1);
            const std::vector<std::string> lines = Lines(run.output);
            ASSERT_EQ(lines.size(), 1u) << run.output;
            EXPECT_THAT(lines[0], HasSubstr("run this as root, or install sudo"));
            EXPECT_THAT(lines[0], HasSubstr("as root: apt-get update && " + install));
            EXPECT_EQ(lines[0].substr(lines[0].size() - install.size()), install);
            EXPECT_EQ(ReadFile(calls), "") << "nothing is installed";
        }
    }
}
