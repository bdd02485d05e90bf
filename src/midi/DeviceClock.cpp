#include "midi/DeviceClock.h"

#include "midi/MidiOut.h"

#include <algorithm>

std::int64_t CDeviceClock::SystemNs() const
{
    const std::int64_t counts = m_system.Counter();
    const std::int64_t frequency = m_system.Frequency();
    if (frequency == kFrequency) return counts;
    return static_cast<std::int64_t>(static_cast<long double>(counts) * kFrequency /
                                     static_cast<long double>(frequency));
}

std::int64_t CDeviceClock::Read() const
{
    const std::int64_t systemNs = SystemNs();
    CMidiBackend::DeviceTime time;
    const bool device = m_out.ReadDeviceTime(time);
    const std::int64_t source = device ? time.ns : systemNs;
    if (!m_read) {
        m_offset = 0;
        m_read = true;
    } else if (device != m_device) {
        // Another timeline: the counter goes on from its last reading by the machine's clock.
        m_offset = m_lastCounter + (systemNs - m_lastSystemNs) - source;
    }
    m_device = device;
    m_pace = device ? time.pace : 1.0;
    m_lastSystemNs = systemNs;
    m_lastCounter = source + m_offset;
    return m_lastCounter;
}

double CDeviceClock::Pace() const
{
    Read();
    // The device's pace is measured, not known, and over a second or two a busy server's late
    // cycles can make it look slower than it is: a wait by it is never stretched, and ends 1 %
    // early rather than late, which costs one more short wait where a late one could miss its
    // instant.
    return m_device ? std::max(m_pace, 1.0) * 1.01 : 1.0;
}

bool CDeviceClock::OnDevice() const
{
    Read();
    return m_device;
}

bool CDeviceClock::ToDeviceTime(std::int64_t counter, std::int64_t& deviceNs) const
{
    Read();
    deviceNs = counter - m_offset;
    return m_device;
}

std::int64_t CDeviceClock::FromDeviceTime(std::int64_t deviceNs) const
{
    Read();
    return deviceNs + m_offset;
}
