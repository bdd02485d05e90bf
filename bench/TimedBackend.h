#pragma once

#include "midi/MidiBackend.h"

#include <chrono>
#include <cstdint>
#include <vector>

// A back end with one device that keeps, for every message sent, the message and the steady
// clock's reading when it arrived. Room is reserved up front, so a send allocates nothing.
class CTimedBackend final : public CMidiBackend {
public:
    struct Sent {
        std::uint32_t message;
        std::chrono::steady_clock::time_point at;
    };
    explicit CTimedBackend(std::size_t room = 1 << 20) { m_sent.reserve(room); }

    int GetNumDevs() override { return 1; }
    std::string GetDevName(int) override { return "Timed"; }
    int Open(int, MidiHandle* handle) override
    {
        *handle = 1;
        return 0;
    }
    int ShortMsg(MidiHandle, std::uint32_t message) override
    {
        if (m_sent.size() < m_sent.capacity())
            m_sent.push_back({message, std::chrono::steady_clock::now()});
        return 0;
    }
    int Reset(MidiHandle) override { return 0; }
    int Close(MidiHandle) override { return 0; }

    std::vector<Sent> m_sent;
};
