#include "midi/MidiThrough.h"

namespace {

// The data bytes a channel message carries after its status byte.
std::size_t DataBytes(std::uint8_t status)
{
    const std::uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

} // namespace

CMidiThrough::CMidiThrough() = default;

void CMidiThrough::Forget()
{
    for (Held& held : m_held)
        held = {};
    for (bool& down : m_sustain)
        down = false;
    m_heldCount = 0;
    m_status = 0;
    m_have = 0;
    m_inSysEx = false;
    m_release.store(false, std::memory_order_release);
}

std::size_t CMidiThrough::Take(std::uint8_t byte, std::uint8_t (&message)[3])
{
    if (byte >= 0xF8) return 0; // real time: dropped, and it interrupts nothing
    if (byte >= 0xF0) {
        // System exclusive and system common: dropped, with what follows up to the next status;
        // the running status ends.
        m_inSysEx = byte == 0xF0;
        m_status = 0;
        m_have = 0;
        return 0;
    }
    if (byte >= 0x80) {
        m_inSysEx = false;
        m_status = byte;
        m_have = 0;
        return 0;
    }
    if (m_inSysEx || m_status == 0) return 0; // data of nothing we pass
    m_data[m_have++] = byte;
    const std::size_t need = DataBytes(m_status);
    if (m_have < need) return 0;
    m_have = 0; // the status runs on for the next message
    message[0] = m_status;
    message[1] = m_data[0];
    message[2] = need == 2 ? m_data[1] : 0;
    return need + 1;
}

int CMidiThrough::Rewrite(const std::uint8_t* message, std::size_t length,
                          std::uint8_t (&out)[2][3], std::size_t (&lengths)[2])
{
    const std::uint8_t kind = message[0] & 0xF0;
    const int source = (message[0] & 0x0F) * 128 + message[1];
    const auto channel =
        static_cast<std::uint8_t>((m_channel.load(std::memory_order_relaxed) - 1) & 0x0F);
    int count = 0;
    auto put = [&](std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::size_t n) {
        out[count][0] = status;
        out[count][1] = data1;
        out[count][2] = data2;
        lengths[count] = n;
        ++count;
    };
    auto end = [&](std::uint8_t velocity) {
        Held& held = m_held[source];
        if (!held.on) return; // nothing of ours sounds for it
        put(static_cast<std::uint8_t>(0x80 | held.channel), held.note, velocity, 3);
        held = {};
        --m_heldCount;
    };

    switch (kind) {
    case 0x80:
        end(message[2]);
        break;
    case 0x90: {
        if (message[2] == 0) {
            end(64);
            break;
        }
        // A note struck again while held ends first, so that one note-off ends it.
        end(64);
        const int note = message[1] + m_shift.load(std::memory_order_relaxed);
        if (note < 0 || note > 127) break;
        put(static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note),
            message[2], 3);
        m_held[source] = {true, channel, static_cast<std::uint8_t>(note)};
        ++m_heldCount;
        break;
    }
    case 0xA0: {
        // Key pressure belongs to the note it presses.
        const Held& held = m_held[source];
        if (held.on)
            put(static_cast<std::uint8_t>(0xA0 | held.channel), held.note, message[2], 3);
        break;
    }
    case 0xB0:
        if (message[1] == 64) m_sustain[channel] = message[2] >= 64;
        put(static_cast<std::uint8_t>(0xB0 | channel), message[1], message[2], 3);
        break;
    case 0xC0:
        break; // the panel chooses the instrument
    default: // channel pressure, pitch bend
        put(static_cast<std::uint8_t>(kind | channel), message[1], message[2], length);
        break;
    }
    return count;
}
