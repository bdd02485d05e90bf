// scripts/test, the command CI runs: when the first suite fails, the suite under the
// sanitizers and the package test still run, and the script ends with a failure. The script runs
// from a copy of the scripts folder, beside a set-up that does nothing, with stand-ins for cmake,
// ctest and the package test that log their calls.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

void WriteScript(const fs::path& path, const std::string& text)
{
    WriteFile(path.string(), text);
    fs::permissions(path, fs::perms::owner_all);
}

struct ScriptRun {
    int status = -1;
    std::string log;
};

// Runs a copy of scripts/test with stand-ins; ctest fails for the build directory named failing.
ScriptRun RunTestScript(const CTempDir& dir, const std::string& failing)
{
    const fs::path bin = dir.Path() / "bin";
    const fs::path scripts = dir.Path() / "scripts";
    fs::create_directories(bin);
    fs::create_directories(scripts);
    fs::copy_file(fs::path(PLINKOR_SOURCE_DIR) / "scripts/test", scripts / "test");
    WriteScript(scripts / "setup", "#!/bin/sh\nexit 0\n");
    fs::create_directories(dir.Path() / "tests/package");
    WriteScript(dir.Path() / "tests/package/package_test.sh",
                "#!/bin/sh\necho \"package\" >> '" + (dir.Path() / "log").string() + "'\n" +
                    (failing == "package" ? "exit 1\n" : "exit 0\n"));
    const std::string log = (dir.Path() / "log").string();
    WriteScript(bin / "cmake", "#!/bin/sh\necho \"cmake $*\" >> '" + log + "'\n");
    WriteScript(bin / "ctest", "#!/bin/sh\necho \"ctest $2\" >> '" + log +
                                   "'\n"
                                   "case \"$2\" in */" +
                                   failing + ") exit 8;; esac\n");
    const std::string command = "PATH='" + bin.string() + "':\"$PATH\" bash '" +
                                (scripts / "test").string() + "' >/dev/null 2>&1";
    ScriptRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.log = ReadFile(log);
    return run;
}

} // namespace

TEST(TestScript, EveryStageRunsAndAFailureOfAnyFailsTheScript)
{
    struct Case {
        const char* failing;
        int status;
    };
    for (const Case& c :
         {Case{"build", 1}, Case{"build-sanitize", 1}, Case{"package", 1}, Case{"none", 0}}) {
        SCOPED_TRACE(c.failing);
        CTempDir dir;
        const ScriptRun run = RunTestScript(dir, c.failing);
        const std::string root = dir.Path().string();
        const std::string all =
            "ctest " + root + "/build\nctest " + root + "/build-sanitize\npackage\n";
        EXPECT_EQ(run.status, c.status);
        std::string stages;
        for (std::size_t at = 0; at < run.log.size();) {
            const std::size_t end = run.log.find('\n', at);
            const std::string line = run.log.substr(at, end + 1 - at);
            if (line.rfind("ctest ", 0) == 0 || line == "package\n") stages += line;
            at = end == std::string::npos ? run.log.size() : end + 1;
        }
        EXPECT_EQ(stages, all);
    }
}
