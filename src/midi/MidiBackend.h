#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// A handle to an open output device; 0 means none.
using MidiHandle = std::uintptr_t;

// The platform's MIDI output: the six operations the output port relies on, and sends that
// carry their due instant. Device ids run from 0 to GetNumDevs() - 1; id -1 is the mapper,
// which routes to the system's synthesizer.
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

    // Scheduled sends. A device that can place a message on its due instant (an instant of
    // std::chrono::steady_clock) does so when it is handed over up to ScheduleLead() ahead; by
    // default there is no lead and the message is sent at once, the caller having waited.
    virtual int ShortMsgAt(MidiHandle handle, std::uint32_t message,
                           std::chrono::steady_clock::time_point /*due*/)
    {
        return ShortMsg(handle, message);
    }
    // Drops what was handed over with ShortMsgAt and has not gone out yet.
    virtual int DropScheduled(MidiHandle /*handle*/) { return 0; }
    // Readies the instrument that a program change to program on channel (both 0-based) will
    // choose, with bankMsb as the bank (-1: the channel's bank in force), so that the change
    // costs nothing when it comes. A device with nothing to ready does nothing. 0 when ready.
    virtual int PrepareProgram(MidiHandle /*handle*/, int /*channel*/, int /*program*/,
                               int /*bankMsb*/)
    {
        return 0;
    }
    // How long before its due instant a scheduled message is best handed over.
    virtual std::chrono::nanoseconds ScheduleLead(MidiHandle /*handle*/) { return {}; }

    // The device's own clock, for a device that keeps one (a JACK port counts the server's
    // frames): its reading now, in nanoseconds of its frames, and its pace against the steady
    // clock. False for a device that goes by the steady clock.
    struct DeviceTime {
        std::int64_t ns = 0;
        double pace = 1.0;
    };
    virtual bool ReadDeviceTime(MidiHandle /*handle*/, DeviceTime& /*time*/) { return false; }
    // A scheduled send whose due instant is a reading of the device's own clock, in
    // nanoseconds of its frames; a device without a clock of its own sends at once.
    virtual int ShortMsgAtDeviceTime(MidiHandle handle, std::uint32_t message,
                                     std::int64_t /*dueNs*/)
    {
        return ShortMsg(handle, message);
    }
};
