#include "support/JackServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <thread>
#include <unistd.h>

CJackServer::CJackServer()
    : m_name("plinkor-test-" + std::to_string(getpid()))
{
}

CJackServer::~CJackServer()
{
    Stop();
}

namespace {

// Whether any JACK server runs on this machine.
bool AnyJackServerRuns()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (comm >> name && (name == "jackd" || name == "jackdbus")) return true;
    }
    return false;
}

// JACK keeps a table of its servers in shared memory, with room for a few only. A server that
// was killed keeps its place, and once the table is full no server starts. With no server
// running, nothing there is in use, so it can go.
void RemoveStaleJackState()
{
    if (AnyJackServerRuns()) return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("jack", 0) == 0) std::filesystem::remove_all(entry.path(), error);
    }
}

} // namespace

bool CJackServer::Start()
{
    if (StartOnce()) return true;
    Stop();
    RemoveStaleJackState();
    return StartOnce();
}

bool CJackServer::StartOnce()
{
    // A generous client time-out: on a busy machine a client that is late for a period would
    // otherwise be thrown out by the server.
    if (!m_process.Start({"jackd", "--no-realtime", "-t", "10000", "-n", m_name, "-d", "dummy",
                          "-r", "48000", "-p", "256"},
                         {}, true))
        return false;
    setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    CChildProcess wait;
    if (!wait.Start({"jack_wait", "-w", "-t", "10", "-s", m_name}, {}, true)) return false;
    std::string line;
    bool up = false;
    while (wait.ReadLine(line, std::chrono::seconds(12)))
        if (line.find("available") != std::string::npos) up = true;
    return up && m_process.Running();
}

void CJackServer::Stop()
{
    // The server needs a moment to take its leave of JACK's shared tables; killed, it would
    // keep its place there.
    m_process.Stop(std::chrono::seconds(10));
    unsetenv("JACK_DEFAULT_SERVER");
}

bool CJackSink::Start(const CJackServer& server)
{
    const std::string sink = PLINKOR_JACK_SINK_PATH;
    if (!m_process.Start({sink}, {"JACK_DEFAULT_SERVER=" + server.Name(), "JACK_NO_START_SERVER=1"}))
        return false;
    std::string line;
    return m_process.ReadLine(line, std::chrono::seconds(5)) && line == "ready";
}
