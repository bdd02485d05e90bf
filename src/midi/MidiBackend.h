#pragma once

#include <cstdint>
#include <string>

// A handle to an open output device; 0 means none.
using MidiHandle = std::uintptr_t;

// The platform's MIDI output: exactly the six operations the output port relies on.
// Device ids run from 0 to GetNumDevs() - 1; id -1 is the mapper, which routes to the
// system's synthesizer.
class CMidiBackend {
public:
    virtual ~CMidiBackend() = default;

    // The number of output devices, the mapper not counted.
    virtual int GetNumDevs() = 0;
    // The product name of device id (0 <= id < GetNumDevs()).
    virtual std::string GetDevName(int id) = 0;
    // Opens device id (-1 for the mapper). 0 and a non-zero handle on success, else non-zero.
    virtual int Open(int id, MidiHandle* handle) = 0;
    // Sends one packed short message at once. 0 means sent.
    virtual int ShortMsg(MidiHandle handle, std::uint32_t message) = 0;
    // Silences the device: a note-off for every sounding note on every channel, then sustain
    // off and All Notes Off.
    virtual int Reset(MidiHandle handle) = 0;
    // Closes the handle.
    virtual int Close(MidiHandle handle) = 0;
};
