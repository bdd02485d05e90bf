/*
 * Forks and executes a program whose standard output arrives through a pipe that ReadLine cuts
 * into lines. m_pid is above zero only while there is a child not yet reaped: Running() and Stop()
 * both reap it and set it back to -1, so no later signal can reach a process id the system has
 * given to another process. The pipe outlives the child, so its last lines can still be read until
 * Stop() closes it.
 */
#include "support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

CChildProcess::~CChildProcess()
{
    Stop();
}

bool CChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          bool quiet)
{
    m_exitStatus = -1;
    int fds[2];
    // O_CLOEXEC keeps both ends out of any program executed later. The copy dup2 makes in the
    // child does not carry the flag, so its standard output survives the exec.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;

    // Everything that allocates is done before the fork: in the child of a process with several
    // threads, another thread's lock on the heap would stay held for good.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid < 0) {
        close(fds[0]);
        close(fds[1]);
        m_pid = -1;
        return false;
    }
    if (m_pid == 0) {
        // The child: its own process group, gone when the test process goes (even by a crash),
        // its output into the pipe.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, the death signal would not come any more; the
        // changed parent id shows that.
        if (getppid() != parent) _exit(127);
        dup2(fds[1], STDOUT_FILENO);
        if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, STDERR_FILENO);
        }
        execvpe(argp[0], argp.data(), envp.data());
        // Reached only when the exec failed. Start still returns true, and the failure shows as
        // exit status 127. _exit leaves the parent's copied stdio buffers unflushed.
        _exit(127);
    }
    // With this end left open, the reader would not see the end of the output when the child ends.
    close(fds[1]);
    m_out = fds[0];
    return true;
}

bool CChildProcess::Running()
{
    if (m_pid <= 0) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        // An exit with 3 gives 3, a death by SIGKILL (9) gives 1009.
        m_exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        return false;
    }
    return true;
}

bool CChildProcess::WaitForExit(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (Running()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void CChildProcess::Stop(std::chrono::milliseconds grace)
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // A grace of 1000 ms makes 100 rounds of 10 ms; one below 10 ms makes none and goes
        // straight to SIGKILL.
        for (long i = 0; i < grace.count() / 10; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    if (m_out >= 0) {
        close(m_out);
        m_out = -1;
    }
}

bool CChildProcess::ReadLine(std::string& line, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Lines already taken from the pipe come first, even with no time left: after a read of
        // "a\nb\n" this call gives "a" and the next "b".
        const auto newline = m_pending.find('\n');
        if (newline != std::string::npos) {
            line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            return true;
        }
        if (m_out < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // With no time left, what has already arrived is still read.
        pollfd pfd{m_out, POLLIN, 0};
        // A negative timeout would make poll wait without limit, hence the floor of 0.
        const int ready = poll(&pfd, 1, static_cast<int>(std::max<long>(0, left.count())));
        // A signal cut the wait short; the next round waits only for what is left until the
        // deadline.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[512];
        const ssize_t n = read(m_out, buffer, sizeof buffer);
        if (n <= 0) return false;
        m_pending.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string OutputOf(const std::vector<std::string>& argv, std::chrono::milliseconds lineTimeout)
{
    // Its destructor stops the program on return, also when a slow line ended the reading.
    CChildProcess process;
    if (!process.Start(argv, {}, true)) return {};
    std::string all, line;
    while (process.ReadLine(line, lineTimeout))
        all += line + "\n";
    return all;
}
