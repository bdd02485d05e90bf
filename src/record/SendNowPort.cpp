/*
 * Passes each message straight to the output port and ignores its due time.
 */
#include "record/SendNowPort.h"

#include "midi/MidiOut.h"

void CSendNowPort::SendAt(std::uint32_t message, std::int64_t)
{
    m_out.SendShort(message);
}
