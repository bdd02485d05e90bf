#pragma once

#include "midi/MidiBackend.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// A back end that plays nothing and records everything: the devices it offers are set by the
// test, and every call is kept in order. Used by tests and benchmarks.
class CRecordingMidiBackend final : public CMidiBackend {
public:
    struct Call {
        enum Kind { Open, ShortMsg, Reset, Close } kind;
        int device;            // the device id of the handle (-1 is the mapper)
        std::uint32_t message; // for ShortMsg
        bool operator==(const Call&) const = default;
    };

    explicit CRecordingMidiBackend(std::vector<std::string> deviceNames = {"Test Synth"});

    int GetNumDevs() override;
    std::string GetDevName(int id) override;
    int Open(int id, MidiHandle* handle) override;
    int ShortMsg(MidiHandle handle, std::uint32_t message) override;
    int Reset(MidiHandle handle) override;
    int Close(MidiHandle handle) override;

    // Opening these device ids fails, as for a device another program holds, with this result
    // (one of the failures of midi/OpenFailure.h).
    std::set<int> m_failingIds;
    int m_failingResult = 1;
    std::vector<std::string> m_deviceNames;
    std::vector<Call> m_calls;

    // The messages sent, in order, to any device.
    std::vector<std::uint32_t> Messages() const;
    // The id of the device that is open now, or nothing (-2) when none is.
    int OpenDevice() const;
    void Clear() { m_calls.clear(); }

private:
    static constexpr int kNone = -2;
    int m_open = kNone; // one device at a time, like a port that is held exclusively
};
