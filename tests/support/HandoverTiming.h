#pragma once

#include "midi/MidiBackend.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// A back end in front of another that measures how early each scheduled message was handed
// over: a message handed over less than one JACK period before its instant may miss the cycle
// it falls in and go out late, through no fault of the sender's scheduling but because the
// thread that hands it over was held up. Timing tests run again when that happened, and name
// the lateness when it keeps happening.
class CHandoverTiming final : public CMidiBackend {
public:
    explicit CHandoverTiming(CMidiBackend& inner) : m_inner(inner) {}

    int GetNumDevs() override { return m_inner.GetNumDevs(); }
    std::string GetDevName(int id) override { return m_inner.GetDevName(id); }
    int Open(int id, MidiHandle* handle) override { return m_inner.Open(id, handle); }
    int ShortMsg(MidiHandle handle, std::uint32_t message) override
    {
        return m_inner.ShortMsg(handle, message);
    }
    int Reset(MidiHandle handle) override { return m_inner.Reset(handle); }
    int Close(MidiHandle handle) override { return m_inner.Close(handle); }
    int ShortMsgAt(MidiHandle handle, std::uint32_t message,
                   std::chrono::steady_clock::time_point due) override
    {
        const int result = m_inner.ShortMsgAt(handle, message, due);
        m_handovers.push_back({message, due - std::chrono::steady_clock::now()});
        return result;
    }
    int DropScheduled(MidiHandle handle) override { return m_inner.DropScheduled(handle); }
    std::chrono::nanoseconds ScheduleLead(MidiHandle handle) override
    {
        return m_inner.ScheduleLead(handle);
    }

    // The least time before its instant any message that matches was handed over since the
    // last ResetTiming; a negative one was handed over after it.
    std::chrono::steady_clock::duration
    LeastAhead(const std::function<bool(std::uint32_t message)>& matches) const
    {
        auto least = std::chrono::steady_clock::duration::max();
        for (const Handover& handover : m_handovers)
            if (matches(handover.message)) least = std::min(least, handover.ahead);
        return least;
    }
    void ResetTiming() { m_handovers.clear(); }

private:
    struct Handover {
        std::uint32_t message;
        std::chrono::steady_clock::duration ahead;
    };
    CMidiBackend& m_inner;
    std::vector<Handover> m_handovers;
};
