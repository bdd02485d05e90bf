#pragma once

#include "support/ChildProcess.h"

#include <string>
#include <vector>

class CMidiOut;

// A JACK server on the dummy driver (no sound card needed), under a name of its own: unique
// to this object in this run, so that tests run side by side with each other and with other
// JACK servers on the machine, and never meet what a server of an earlier run left behind.
// While it runs, JACK_DEFAULT_SERVER names it, so the JACK clients this process makes find
// it. Stopped by its process id.
class CJackServer {
public:
    // period: frames per JACK cycle, at 48 kHz. realtime: the server and its clients' process
    // threads run with real-time priority (benchmarks; tests run without).
    explicit CJackServer(int period = 256, bool realtime = false);
    ~CJackServer();

    // Set before Start. Synchronous mode (-S, the default: a cycle ends when every client has run,
    // dummy driver's -w, the microseconds between cycles (on jackd 1.9.21 it sets the period
    // to that many microseconds' frames). A pace of JACK's clock against the machine's steady
    // clock (0.98: the server's frames run 2 % slow, as a slow sound card's), through
    // tests/support/jack_clock_pace.cpp loaded into jackd, its clients started here and this
    // process, which must link plinkor_jack_clock_pace for it.
    void SetSynchronous(bool synchronous) { m_synchronous = synchronous; }
    void SetDummyWait(int microseconds) { m_dummyWait = microseconds; }
    void SetClockPace(double pace) { m_clockPace = pace; }
    double ClockPace() const { return m_clockPace; }
    // The environment a JACK client run as a child process needs for this server.
    std::vector<std::string> ClientEnvironment() const;

    // Starts jackd and waits until it takes clients. False when jackd is missing or fails;
    // then Failure() says why, in jackd's own words where it gave any.
    bool Start();
    void Stop();
    const std::string& Name() const { return m_name; }
    const std::string& Failure() const { return m_failure; }

private:
    bool StartOnce();

    std::string m_name;
    int m_period;
    bool m_realtime;
    bool m_synchronous = true;
    int m_dummyWait = 0;
    double m_clockPace = 1.0;
    std::string m_failure;
    CChildProcess m_process;
};

// The project's JACK MIDI sink (tests/support/jack_sink.cpp): one MIDI input port
// "plinkor_sink:in", each message it receives printed as a line of hex bytes.
class CJackSink {
public:
    // frames: each line starts with the message's absolute frame and that frame's JACK time in
    // microseconds, "123456 2571234567 90 3c 64".
    bool Start(const CJackServer& server, bool frames = false);
    // The next message received, as "90 3c 64"; false when none arrives within timeout.
    bool Next(std::string& line, int timeoutMs = 5000)
    {
        return m_process.ReadLine(line, std::chrono::milliseconds(timeoutMs));
    }
    void Stop() { m_process.Stop(); }
    // Skips everything received up to and including the first message whose bytes are hex
    // ("9f 00 00"); false when none such arrives within timeout. A test sends such a mark after
    // what it wants out of the way: waiting for a quiet spell instead would end early on a
    // busy machine, and leave what came late to be taken for what the test checks.
    bool SkipThrough(const std::string& hex, int timeoutMs = 10000);

    // A message received by a sink started with frames.
    struct Arrival {
        long long frame = 0;  // the absolute frame it arrived on
        long long jackUs = 0; // JACK's time of that frame, in microseconds
        std::string hex;      // its bytes as printed, "90 3c 64"
        std::vector<int> bytes;
    };
    // The next message received; false when none arrives within timeout.
    bool NextArrival(Arrival& arrival, int timeoutMs);
    // Every message received until none has come for quietMs.
    std::vector<Arrival> Arrivals(int quietMs);

    static constexpr const char* kPortName = "plinkor_sink:in";
    // The device-list position of the sink's port among out's listed devices, or -1.
    static int PositionIn(const CMidiOut& out);

private:
    CChildProcess m_process;
};
