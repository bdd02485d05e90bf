#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// A program run as a child process, with its standard output read through a pipe. It is
// stopped by its process id when the object goes.
class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts argv[0] (looked up on PATH) with extra environment entries NAME=VALUE. A quiet
    // child's standard error goes nowhere.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               bool quiet = false);
    // Ends the process (SIGTERM, then SIGKILL when it has not ended within grace) and reaps it.
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(1));
    bool Running();
    pid_t Pid() const { return m_pid; }
    // How the process ended, once Running() has seen it end: its exit status, or 128 + the
    // signal that ended it; -1 before.
    int ExitStatus() const { return m_exitStatus; }

    // Reads one line of standard output, waiting at most timeout. False on time-out or end.
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout);

private:
    pid_t m_pid = -1;
    int m_exitStatus = -1;
    int m_out = -1;
    std::string m_pending;
};
