/*
 * Supplies the machine's clock from std::chrono::steady_clock, as one shared object created on
 * first use.
 */
#include "platform/Clock.h"

#include <chrono>

namespace {

class CSteadyClock final : public CClock {
public:
    std::int64_t Counter() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Must match the nanosecond cast in Counter, since TickCount divides one by the other.
    std::int64_t Frequency() const override { return 1'000'000'000; }
};

} // namespace

CClock& SystemClock()
{
    static CSteadyClock clock;
    return clock;
}
