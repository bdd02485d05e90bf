// The tests' JACK server: one that cannot start says why, in jackd's own words, so that a test
// that needs it fails with the cause, one that ends at start-up is started again, one starts
// though a killed process left JACK's metadata environment unjoinable; and two servers of one
// run have names of their own.
#include "support/JackMetadataEnv.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

TEST(JackServerFixture, AServerThatCannotStartNamesTheCause)
{
    // A jackd that fails as jackd does when JACK's table of servers is full: its banner on
    // standard output, the cause on standard error.
    CTempDir dir;
    const fs::path bin = dir.Path() / "bin";
    fs::create_directories(bin);
    WriteFile((bin / "jackd").string(), "#!/bin/sh\n"
                                        "echo 'jackdmp 1.9.21'\n"
                                        "echo 'Copyright 2001-2005 Paul Davis and others.'\n"
                                        "echo 'Too many servers already active' >&2\n"
                                        "exit 255\n");
    fs::permissions(bin / "jackd", fs::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    CJackServer server;
    const bool started = server.Start();
    setenv("PATH", path.c_str(), 1);

    EXPECT_FALSE(started);
    EXPECT_NE(server.Failure().find(server.Name()), std::string::npos) << server.Failure();
    EXPECT_NE(server.Failure().find("Too many servers already active"), std::string::npos)
        << server.Failure();
    EXPECT_EQ(server.Failure().find("Copyright"), std::string::npos) << server.Failure();
}

TEST(JackServerFixture, AServerThatEndsAtStartUpIsStartedAgain)
{
    // A jackd that ends at start-up twice, as one does that lost a race for a place in JACK's
    // table of servers, and then starts.
    CTempDir dir;
    const fs::path bin = dir.Path() / "bin";
    fs::create_directories(bin);
    const std::string real = "/usr/bin/jackd";
    const std::string count = (dir.Path() / "starts").string();
    WriteFile((bin / "jackd").string(),
              "#!/bin/sh\n"
              "echo x >> '" + count + "'\n"
              "if [ $(wc -l < '" + count + "') -le 2 ]; then\n"
              "  echo 'Too many servers already active' >&2; exit 255\n"
              "fi\n"
              "exec " + real + " \"$@\"\n");
    fs::permissions(bin / "jackd", fs::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    CJackServer server;
    const bool started = server.Start();
    setenv("PATH", path.c_str(), 1);

    EXPECT_TRUE(started) << server.Failure();
    EXPECT_TRUE(JackServerHasPort("system:playback_1")) << "the server takes clients";
    server.Stop();
}

TEST(JackServerFixture, EveryServerOfARunHasANameOfItsOwn)
{
    CJackServer first, second;
    EXPECT_NE(first.Name(), second.Name());
    EXPECT_EQ(first.Name().rfind("plinkor-test-" + std::to_string(getpid()) + "-", 0), 0u);
}

// A metadata environment, on folders of the test's own standing for /dev/shm and /proc: removed
// when no process holds it, kept while one maps it or holds one of its files open.
TEST(JackServerFixture, OnlyAMetadataEnvironmentNoProcessHoldsIsRemoved)
{
    struct Case {
        const char* what;
        // The one process's memory map: ID stands for the device and inode of the environment's
        // region file, ENV for the environment's folder.
        const char* maps;
        bool openFile; // the process holds the environment's region file open
        bool removed;
    };
    const Case cases[] = {
        {"no process holds it", "7f00-7f10 r-xp 00000000 08:01 1 /usr/lib/libjack.so.0\n", false,
         true},
        {"a process maps it", "7f00-7f10 rw-s 00000000 ID ENV/__db.001\n", false, false},
        {"a process holds a file open", "", true, false},
        {"a process of another mount namespace maps a file of the same path",
         "7f00-7f10 rw-s 00000000 00:01 999999999 ENV/__db.001\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        const fs::path env = dir.Path() / "shm" / ("jack_db-" + std::to_string(getuid()));
        fs::create_directories(env);
        WriteFile((env / "__db.001").string(), "");
        struct stat region {};
        ASSERT_EQ(stat((env / "__db.001").c_str(), &region), 0);
        char id[64];
        std::snprintf(id, sizeof id, "%x:%02x %llu", major(region.st_dev), minor(region.st_dev),
                      static_cast<unsigned long long>(region.st_ino));
        const fs::path process = dir.Path() / "proc" / "4242";
        fs::create_directories(process / "fd");
        std::string maps = c.maps;
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"ID", id},
                                       std::pair<std::string, std::string>{"ENV", env.string()}})
            if (const std::size_t at = maps.find(from); at != std::string::npos)
                maps.replace(at, from.size(), to);
        WriteFile((process / "maps").string(), maps);
        fs::create_symlink("/dev/null", process / "fd" / "0");
        if (c.openFile) fs::create_symlink(env / "__db.001", process / "fd" / "1");

        EXPECT_EQ(RemoveUnheldJackMetadata(dir.Path() / "shm", dir.Path() / "proc"), c.removed);
        EXPECT_EQ(fs::exists(env), !c.removed);
    }
    CTempDir empty;
    fs::create_directories(empty.Path() / "proc");
    EXPECT_FALSE(RemoveUnheldJackMetadata(empty.Path() / "shm", empty.Path() / "proc"))
        << "no environment, nothing to remove";
}

TEST(JackServerFixture, AServerStartsThoughAKilledProcessLeftAnEnvironmentNobodyCanJoin)
{
    // What a JACK process killed while it made the environment leaves: the folder and an empty
    // region file. Made only when no process of the machine holds the real one.
    const fs::path env = "/dev/shm/jack_db-" + std::to_string(getuid());
    if (fs::exists(env) && !RemoveUnheldJackMetadata())
        GTEST_SKIP() << "another JACK process holds " << env << " now";
    fs::create_directories(env);
    WriteFile((env / "__db.001").string(), "");

    CJackServer server;
    ASSERT_TRUE(server.Start()) << server.Failure();
    EXPECT_TRUE(JackServerHasPort("system:playback_1")) << "the server takes clients";
    EXPECT_GT(fs::file_size(env / "__db.001"), 0u) << "the server made an environment of its own";
    server.Stop();
}
