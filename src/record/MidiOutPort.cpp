#include "record/MidiOutPort.h"

#include "midi/DeviceClock.h"
#include "midi/MidiOut.h"

#include <chrono>

namespace {

// How much earlier than the device's lead the transport hands a message over.
constexpr std::int64_t kHandOverReserveMs = 30;

// The clock's counter reads the steady clock; a count becomes an instant of it.
std::chrono::steady_clock::time_point InstantOf(std::int64_t counts, std::int64_t frequency)
{
    const long double ns =
        static_cast<long double>(counts) * 1e9L / static_cast<long double>(frequency);
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(static_cast<std::int64_t>(ns))));
}

} // namespace

void CMidiOutPort::SendAt(std::uint32_t message, std::int64_t due)
{
    // Off the device, the clock's own reading is the steady clock's.
    std::int64_t ns = 0;
    if (m_clock.ToDeviceTime(due, ns))
        m_out.SendShortAtDeviceTime(message, ns);
    else
        m_out.SendShortAt(message, InstantOf(ns, CDeviceClock::kFrequency));
}

void CMidiOutPort::DropQueued()
{
    m_out.DropScheduled();
}

void CMidiOutPort::PrepareProgram(int channel, int program, int bankMsb)
{
    m_out.PrepareProgram(channel, program, bankMsb);
}

std::int64_t CMidiOutPort::StartDelay() const
{
    const long double ns = static_cast<long double>(m_out.ScheduleLead().count());
    return static_cast<std::int64_t>(ns * static_cast<long double>(m_clock.Frequency()) / 1e9L);
}

std::int64_t CMidiOutPort::Lookahead() const
{
    const std::int64_t lead = StartDelay();
    return lead > 0 ? lead + kHandOverReserveMs * (m_clock.Frequency() / 1000) : 0;
}
