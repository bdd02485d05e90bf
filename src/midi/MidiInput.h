#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A message that came in at the MIDI input, as it was played through: on the panel's channel,
// shifted, packed like a short message (ShortMessage.h).
struct MidiInputMessage {
    std::uint32_t message = 0;
    std::uint32_t frame = 0; // the audio frame it came in on (JACK's clock); 0 when none
    bool played = false;     // it went out to the device already (in JACK's process callback)
    // When it came in, on the steady clock: its frame's instant for JACK, RtMidi's arrival for
    // ALSA.
    std::chrono::steady_clock::time_point instant{};
    // Its frame on the device's own clock (nanoseconds of frames, as the JACK port's clock
    // reads them), so that a take on that clock records it at its frame; -1 when there is none.
    std::int64_t deviceNs = -1;
};

// The program's MIDI input: ports that other programs connect to, played through on the
// panel's voice. What the window must see (the piano picture, a device that the input cannot
// reach itself) waits for it; WakeFd() becomes readable then.
class CMidiInput {
public:
    virtual ~CMidiInput() = default;

    // Opens the input ports that can be had now (again, for one whose server went away); true
    // when one is open.
    virtual bool Open() = 0;
    // Whether every input port that Open opens is open and working.
    virtual bool IsOpen() const = 0;
    // Ends what the input holds and closes its ports.
    virtual void Close() = 0;
    // The panel's channel (1-16) and key shift.
    virtual void SetVoice(int channel, int shift) = 0;
    // Ends every note the input holds (all notes off, a change of device).
    virtual void Release() = 0;

    // Readable while something waits: messages, or ports that came or went. -1 when none.
    virtual int WakeFd() const = 0;
    // Takes up to max messages that came in.
    virtual std::size_t Take(MidiInputMessage* out, std::size_t max) = 0;
    // Whether ports came or went, or connections changed, since the last call.
    virtual bool TakePortsChanged() = 0;

    // The names of the ports connected to the input now.
    virtual std::vector<std::string> Connections() = 0;
    // Whether a port of that name exists now.
    virtual bool HasPort(const std::string& port) = 0;
    // Connects the named port to the input; false when there is no such port.
    virtual bool ConnectFrom(const std::string& port) = 0;
};
