#include "support/JackServer.h"

#include <chrono>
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

bool CJackServer::Start()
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
    m_process.Stop();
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
