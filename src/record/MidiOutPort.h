#pragma once

#include "record/ScheduledPort.h"

#include <cstdint>

class CDeviceClock;
class CMidiOut;

// The scheduled port over the output port: each message goes to the open device with its due
// instant, a reading of the transport's clock: on the device's own timeline while the clock
// follows the device (a JACK port's frames), else an instant of the steady clock. A device
// that places messages on their instant (a JACK port, the built-in synth) wants them a lead
// ahead, which Lookahead() gives in counter units; any other device has no lead, takes each
// message when it is due and sends it at once.
class CMidiOutPort final : public CScheduledPort {
public:
    CMidiOutPort(CMidiOut& out, const CDeviceClock& clock) : m_out(out), m_clock(clock) {}

    void SendAt(std::uint32_t message, std::int64_t due) override;
    void DropQueued() override;
    void PrepareProgram(int channel, int program, int bankMsb) override;

    // How long before its instant the transport hands a message over, in counts of the clock:
    // the open device's lead and, for a device that holds messages until they are due, a
    // reserve for the window's thread waking late on a busy machine (tens of milliseconds now
    // and then). Handing over earlier costs nothing there: a stop drops what is not yet due.
    std::int64_t Lookahead() const;
    // How long after the play command the take starts, in counts of the clock: the device's
    // lead, so that the first events, handed over at the command, land on their instant.
    std::int64_t StartDelay() const;

private:
    CMidiOut& m_out;
    const CDeviceClock& m_clock;
};
