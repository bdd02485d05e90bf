// The tests' JACK server: one that cannot start says why, in jackd's own words, so that a test
// that needs it fails with the cause, one that ends at start-up is started again; and two
// servers of one run have names of their own.
#include "support/JackProbe.h"
#include "support/JackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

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
