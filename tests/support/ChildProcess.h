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
    // Waits at most timeout for the process to end by itself. True when it has ended.
    bool WaitForExit(std::chrono::milliseconds timeout);
    // How the process ended, once Running() or WaitForExit() has seen it end: its exit status,
    // or 1000 + the signal that killed it (so that a kill is told from an exit with 128 + the
    // signal); -1 while it runs or when Stop() ended it.
    int ExitStatus() const { return m_exitStatus; }
    pid_t Pid() const { return m_pid; }

    // Reads one line of standard output, waiting at most timeout. False on time-out or end.
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout);

private:
    pid_t m_pid = -1;
    int m_exitStatus = -1;
    int m_out = -1;
    std::string m_pending;
};

// Runs a program to its end, its standard error going nowhere, and gives back what it printed;
// a line that takes longer than lineTimeout to come ends the wait.
std::string OutputOf(const std::vector<std::string>& argv, std::chrono::milliseconds lineTimeout);
