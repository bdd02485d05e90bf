#include "record/RecordBuffer.h"

#include "midi/ShortMessage.h"
#include "record/SmfWriter.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint32_t kMaxDelta = std::numeric_limits<std::uint32_t>::max();

std::uint32_t Saturate(std::uint64_t value)
{
    return value > kMaxDelta ? kMaxDelta : static_cast<std::uint32_t>(value);
}

} // namespace

CRecordBuffer::CRecordBuffer(const CClock& clock) : m_clock(clock) {}

void CRecordBuffer::Reset()
{
    m_count = 0;
    m_recorded = false;
    m_open = false;
    m_unsaved = false;
}

void CRecordBuffer::Begin(const RecordSettings& settings, std::int64_t tickZeroCounter)
{
    m_events.fill(RecordedEvent{});
    m_count = 0;
    m_snapshot = settings;
    m_recorded = true;
    m_open = true;
    m_unsaved = true;
    m_tickZero = tickZeroCounter;
    m_lastTick = 0;
    m_placedFrom = 0;
}

void CRecordBuffer::End()
{
    m_open = false;
}

void CRecordBuffer::Append(std::uint32_t delta, std::uint32_t message)
{
    if (m_count >= kCapacity) return;
    Store(delta, message);
    m_placedFrom = m_count;
}

void CRecordBuffer::Store(std::uint32_t delta, std::uint32_t message)
{
    RecordedEvent& event = m_events[m_count++];
    event.delta = delta;
    event.status = static_cast<std::uint8_t>(message & 0xFF);
    event.data1 = static_cast<std::uint8_t>((message >> 8) & 0xFF);
    event.data2 = static_cast<std::uint8_t>((message >> 16) & 0xFF);
    m_lastTick += delta;
}

void CRecordBuffer::Record(std::uint32_t message)
{
    RecordAt(message, m_clock.Counter());
}

void CRecordBuffer::RecordAt(std::uint32_t message, std::int64_t counter)
{
    if (!m_open || m_count >= kCapacity) return;
    const std::uint64_t tick = TicksAt(counter);
    // Only an event stored with an explicit delta can lie ahead of the clock.
    if (tick >= m_lastTick) {
        Store(Saturate(tick - m_lastTick), message);
        return;
    }
    // Its place is after the last event not later than it, found from the end, where it
    // nearly always is (a few events back at most); never before an event stored with an
    // explicit delta.
    std::uint32_t at = m_count;
    std::uint64_t before = m_lastTick; // the tick of the event before the place
    while (at > m_placedFrom && before > tick) {
        --at;
        before -= m_events[at].delta;
    }
    // Right after an appended event that lies ahead of it, it takes that event's tick.
    const std::uint32_t delta = before < tick ? Saturate(tick - before) : 0;
    if (at == m_count) {
        Store(delta, message);
        return;
    }
    std::copy_backward(m_events.begin() + at, m_events.begin() + m_count,
                       m_events.begin() + m_count + 1);
    ++m_count;
    m_events[at] = RecordedEvent{delta, ShortMessageStatus(message), ShortMessageData1(message),
                                 ShortMessageData2(message)};
    m_events[at + 1].delta -= delta;
}

bool CRecordBuffer::RemoveAtTickZero(std::uint8_t status, std::uint8_t data1)
{
    std::uint32_t found = m_count;
    for (std::uint32_t i = 0; i < m_count && m_events[i].delta == 0; ++i)
        if (m_events[i].status == status && m_events[i].data1 == data1) found = i;
    if (found == m_count) return false;
    // It lies at tick 0 with a delta of 0: the events after it keep theirs.
    std::copy(m_events.begin() + found + 1, m_events.begin() + m_count, m_events.begin() + found);
    --m_count;
    if (found < m_placedFrom) --m_placedFrom;
    return true;
}

std::uint32_t CRecordBuffer::ElapsedTicks() const
{
    return Saturate(TicksAt(m_clock.Counter()));
}

std::uint64_t CRecordBuffer::TicksAt(std::int64_t counter) const
{
    const std::int64_t frequency = m_clock.Frequency();
    if (counter <= m_tickZero || frequency <= 0) return 0;
    if (m_snapshot.resolution <= 0 || m_snapshot.tempo <= 0) return 0;

    // ticks = elapsed counts x resolution x tempo / (60 x frequency), halved with double
    // speed, rounded to the nearest tick. Whole periods of the divisor are taken out first
    // so that no length of take overflows the product.
    const std::uint64_t elapsed = static_cast<std::uint64_t>(counter - m_tickZero);
    const std::uint64_t ticksPerPeriod = static_cast<std::uint64_t>(m_snapshot.resolution) *
                                         static_cast<std::uint64_t>(m_snapshot.tempo);
    const std::uint64_t period =
        60 * static_cast<std::uint64_t>(frequency) * (m_snapshot.doubleSpeed ? 2 : 1);
    const std::uint64_t whole = elapsed / period;
    const std::uint64_t rest = elapsed % period;
    std::uint64_t restTicks;
    if (ticksPerPeriod <= std::numeric_limits<std::uint64_t>::max() / period) {
        restTicks = (rest * ticksPerPeriod + period / 2) / period;
    } else {
        const long double exact = static_cast<long double>(rest) *
                                  static_cast<long double>(ticksPerPeriod) /
                                  static_cast<long double>(period);
        restTicks = static_cast<std::uint64_t>(exact + 0.5L);
    }
    return whole * ticksPerPeriod + restTicks;
}

bool CRecordBuffer::SaveSmf(const std::filesystem::path& path)
{
    if (!::SaveSmf(path, *this)) return false;
    m_unsaved = false;
    return true;
}
