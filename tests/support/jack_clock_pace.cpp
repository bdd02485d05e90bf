// A slow or fast sound card for JACK on the dummy driver: loaded into jackd, its clients and
// the test (LD_PRELOAD, or linked), it scales the raw monotonic clock, JACK's own clock, by
// PLINKOR_JACK_CLOCK_PACE (0.98: 2 % slow). The dummy driver times its cycles on that clock,
// so the server's frames then run at that pace against the machine's steady clock, as a sound
// card's crystal does, while every JACK process agrees on JACK's time. Every other clock goes
// through unchanged. A process that links it may change the pace with PlinkorSetJackClockPace
// while no JACK server runs for it.
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);

double Valid(double pace)
{
    return pace > 0.1 && pace < 10 ? pace : 1.0;
}

std::atomic<double>& PaceValue()
{
    static std::atomic<double> pace{[] {
        const char* text = std::getenv("PLINKOR_JACK_CLOCK_PACE");
        return Valid(text ? std::atof(text) : 1.0);
    }()};
    return pace;
}

double Pace()
{
    return PaceValue().load(std::memory_order_relaxed);
}

} // namespace

extern "C" void PlinkorSetJackClockPace(double pace)
{
    PaceValue().store(Valid(pace), std::memory_order_relaxed);
}

extern "C" int clock_gettime(clockid_t clock, timespec* time)
{
    static const auto next = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int result = next(clock, time);
    if (result != 0 || clock != CLOCK_MONOTONIC_RAW || Pace() == 1.0) return result;
    const long double ns =
        (static_cast<long double>(time->tv_sec) * 1e9L + static_cast<long double>(time->tv_nsec)) *
        Pace();
    const auto whole = static_cast<long long>(ns);
    time->tv_sec = static_cast<time_t>(whole / 1'000'000'000);
    time->tv_nsec = static_cast<long>(whole % 1'000'000'000);
    return 0;
}
