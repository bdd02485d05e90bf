#include "support/JackServer.h"

#include "midi/MidiOut.h"
#include "support/JackMetadataEnv.h"

#include <jack/jack.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kNamePrefix = "plinkor-test-";

// The process id, a count within the process and the start time: no two runs share a name,
// and no server meets the semaphores a killed server of the same name left in /dev/shm.
std::string UniqueServerName()
{
    static std::atomic<int> count{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return kNamePrefix + std::to_string(getpid()) + "-" + std::to_string(count++) + "-" +
           std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count() %
                          1000000000);
}

// The process id in a test server's name "plinkor-test-PID-...", or 0.
pid_t TestServerPid(const std::string& fileName)
{
    const std::size_t at = fileName.find(kNamePrefix);
    if (at == std::string::npos) return 0;
    return static_cast<pid_t>(std::atol(fileName.c_str() + at + std::string(kNamePrefix).size()));
}

// JACK keeps a table of its servers in shared memory, with room for eight. A server that was
// killed keeps its place, and once the table is full no server on the machine starts ("Too
// many servers already active"). jackd itself frees a dead server's place only for a server
// of the same name; this frees every place whose process is gone, under the table's own lock,
// as jackd does. Places of running servers are left alone. Returns how many places are free
// after that (all of them when there is no table yet, none when it cannot be read).
int ReclaimDeadServerPlaces()
{
    constexpr std::uint32_t kMagic = 0x4a41434b; // "JACK"
    constexpr key_t kLockKey = 0x282929;         // the semaphore jackd locks the table with
    constexpr int kServers = 8;
    constexpr std::size_t kTableStart = 24; // magic, protocol, type, size, hdr_len, entry_len
    const int fd = open("/dev/shm/jack-shm-registry", O_RDWR | O_CLOEXEC);
    if (fd < 0) return kServers;
    struct stat info {};
    void* map = MAP_FAILED;
    if (fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) > kTableStart)
        map = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ | PROT_WRITE,
                   MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return 0;
    auto* bytes = static_cast<unsigned char*>(map);
    std::uint32_t magic = 0, headerLength = 0;
    std::memcpy(&magic, bytes, 4);
    std::memcpy(&headerLength, bytes + 16, 4);
    const std::size_t place = (headerLength - kTableStart) / kServers;
    const int lock = semget(kLockKey, 1, 0);
    sembuf take{0, -1, SEM_UNDO}, give{0, 1, SEM_UNDO};
    int free = 0;
    if (magic == kMagic && headerLength <= static_cast<std::size_t>(info.st_size) &&
        headerLength > kTableStart && place >= sizeof(pid_t) && lock >= 0 &&
        semop(lock, &take, 1) == 0) {
        for (int i = 0; i < kServers; ++i) {
            unsigned char* entry = bytes + kTableStart + static_cast<std::size_t>(i) * place;
            pid_t pid = 0;
            std::memcpy(&pid, entry, sizeof pid);
            if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) {
                std::memset(entry, 0, place);
                pid = 0;
            }
            if (pid == 0) ++free;
        }
        semop(lock, &give, 1);
    } else if (magic != kMagic) {
        free = kServers; // not yet made
    }
    munmap(map, static_cast<std::size_t>(info.st_size));
    return free;
}

// What a killed server leaves: its place in JACK's table of servers, and for the test servers
// (whose names carry the process id of their test) their files in /dev/shm; and a metadata
// environment no process holds, which a process killed while making it leaves unjoinable.
// Other servers' files are never touched.
int RemoveStaleJackState()
{
    const int free = ReclaimDeadServerPlaces();
    RemoveUnheldJackMetadata();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        const std::string name = entry.path().filename().string();
        const pid_t pid = TestServerPid(name);
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), error);
    }
    return free;
}

// What jackd printed before it ended or gave up, its last lines.
std::string LastLines(CChildProcess& process)
{
    std::string text, line;
    int lines = 0;
    while (process.ReadLine(line, std::chrono::milliseconds(200)) && lines < 200) {
        // Its banner says nothing of the cause.
        bool banner = line.empty();
        for (const char* text : {"jackdmp ", "Copyright ", "jackdmp comes with",
                                 "This is free software", "under certain conditions"})
            banner = banner || line.rfind(text, 0) == 0;
        if (banner) continue;
        if (++lines > 6) text.erase(0, text.find('\n') + 1);
        text += line + "\n";
    }
    return text.empty() ? "(no output)" : text;
}

} // namespace

CJackServer::CJackServer(int period, bool realtime)
    : m_name(UniqueServerName()), m_period(period), m_realtime(realtime)
{
}

CJackServer::~CJackServer()
{
    Stop();
}

bool CJackServer::Start()
{
    // JACK's table holds few servers, and other tests (and other programs) run theirs: a start
    // waits for a free place. A server that ends at start-up or takes no clients is started
    // again; all within a bound, so that no test waits for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string failures;
    for (int attempt = 1;; ++attempt) {
        Stop();
        bool placed = false;
        while (!(placed = RemoveStaleJackState() > 0) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (placed && StartOnce()) return true;
        if (!placed) m_failure = "no free place in JACK's table of servers";
        failures += "attempt " + std::to_string(attempt) + ": " + m_failure + "\n";
        // jackd not there at all: no use in starting it again.
        if (m_failure.find("fork failed") != std::string::npos ||
            m_failure.find("jackd: not found") != std::string::npos ||
            std::chrono::steady_clock::now() >= deadline || attempt >= 4) {
            Stop();
            m_failure = failures;
            return false;
        }
    }
}

std::vector<std::string> CJackServer::ClientEnvironment() const
{
    std::vector<std::string> env{"JACK_DEFAULT_SERVER=" + m_name, "JACK_NO_START_SERVER=1"};
    if (m_clockPace != 1.0) {
        std::string preload = "LD_PRELOAD=";
        preload.append(PLINKOR_JACK_CLOCK_PACE_PATH);
        env.push_back(std::move(preload));
        env.push_back("PLINKOR_JACK_CLOCK_PACE=" + std::to_string(m_clockPace));
    }
    return env;
}

bool CJackServer::StartOnce()
{
    m_failure.clear();
    using SetPace = void (*)(double);
    auto* setPace = reinterpret_cast<SetPace>(dlsym(RTLD_DEFAULT, "PlinkorSetJackClockPace"));
    if (m_clockPace != 1.0 && !setPace) {
        m_failure = "a paced JACK clock needs the test to link plinkor_jack_clock_pace";
        return false;
    }
    if (setPace) setPace(m_clockPace);
    std::vector<std::string> command{"sh", "-c", "exec \"$@\" 2>&1", "sh", "jackd",
                                     m_realtime ? "--realtime" : "--no-realtime", "-t", "10000",
                                     "-n", m_name};
    if (m_synchronous) command.emplace_back("-S");
    for (const char* arg : {"-d", "dummy", "-r", "48000", "-p"})
        command.emplace_back(arg);
    command.push_back(std::to_string(m_period));
    if (m_dummyWait > 0) {
        command.emplace_back("-w");
        command.push_back(std::to_string(m_dummyWait));
    }
    std::vector<std::string> env;
    for (const std::string& entry : ClientEnvironment())
        if (entry.rfind("JACK_", 0) != 0) env.push_back(entry);
    // jackd's errors go to its standard error: with its output they come through the pipe,
    // to be quoted when it fails. A generous client time-out: on a busy machine a client that
    // is late for a period would otherwise be thrown out by the server.
    if (!m_process.Start(command, env, true)) {
        m_failure = "jackd could not be started (fork failed)";
        return false;
    }
    setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    // Until the server takes clients, or jackd has ended (then there is nothing to wait for).
    // The probe is a client of this process: a probe run as a process of its own and stopped
    // when jackd ended could be stopped while it was making JACK's metadata environment, and
    // leave one nobody can join.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    bool up = false;
    while (!up && std::chrono::steady_clock::now() < deadline && m_process.Running()) {
        jack_status_t status{};
        jack_client_t* probe =
            jack_client_open("plinkor_test_wait", JackOptions(JackNoStartServer | JackServerName),
                             &status, m_name.c_str());
        if (probe) {
            jack_client_close(probe);
            up = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (up && m_process.Running()) return true;
    const bool ended = !m_process.Running();
    m_failure = "JACK server \"" + m_name + "\" " +
                (ended ? "ended at start-up" : "took no clients within 10 s") + "; jackd said:\n" +
                LastLines(m_process);
    return false;
}

void CJackServer::Stop()
{
    // The server needs a moment to take its leave of JACK's shared tables. One that has a
    // client that ended without closing (a program stopped by a signal) takes twelve client
    // time-outs to leave, synchronous as it is: it is killed sooner, and the place it kept in
    // the table freed here.
    const bool running = m_process.Running();
    m_process.Stop(std::chrono::seconds(3));
    if (running) ReclaimDeadServerPlaces();
    unsetenv("JACK_DEFAULT_SERVER");
}

bool CJackSink::Start(const CJackServer& server, bool frames)
{
    const std::string sink = PLINKOR_JACK_SINK_PATH;
    std::vector<std::string> command{sink};
    if (frames) command.push_back("--frames");
    if (!m_process.Start(command, server.ClientEnvironment()))
        return false;
    std::string line;
    return m_process.ReadLine(line, std::chrono::seconds(5)) && line == "ready";
}

bool CJackSink::SkipThrough(const std::string& hex, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    while (m_process.ReadLine(line, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now()))) {
        if (line.size() >= hex.size() && line.compare(line.size() - hex.size(), hex.size(), hex) == 0 &&
            (line.size() == hex.size() || line[line.size() - hex.size() - 1] == ' '))
            return true;
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    return false;
}

int CJackSink::PositionIn(const CMidiOut& out)
{
    for (int position = 0; position <= out.DeviceCount(); ++position)
        if (out.DeviceName(position) == kPortName) return position;
    return -1;
}

bool CJackSink::NextArrival(Arrival& arrival, int timeoutMs)
{
    std::string line;
    if (!Next(line, timeoutMs)) return false;
    std::istringstream in(line);
    unsigned long long us = 0;
    in >> arrival.frame >> us;
    arrival.jackUs = static_cast<long long>(us);
    std::getline(in >> std::ws, arrival.hex);
    arrival.bytes.clear();
    std::istringstream bytes(arrival.hex);
    std::string hex;
    while (bytes >> hex)
        arrival.bytes.push_back(std::stoi(hex, nullptr, 16));
    return true;
}

std::vector<CJackSink::Arrival> CJackSink::Arrivals(int quietMs)
{
    std::vector<Arrival> all;
    Arrival arrival;
    while (NextArrival(arrival, quietMs))
        all.push_back(arrival);
    return all;
}
