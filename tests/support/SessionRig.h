#pragma once

#include "midi/RecordingMidiBackend.h"
#include "platform/Clock.h"
#include "record/TransportTimer.h"
#include "session/Session.h"
#include "session/SessionListener.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// A session as the main window holds it, without a window: a recording back end with two
// devices, a clock the test moves, a timer that remembers its wake-ups (RunUntil hands them
// back as a perfect event loop would), and a listener that counts what was reported and
// plays the velocity up-down. The current directory is a fresh, empty one, where the
// settings file may be written before Start.
class CSessionRig : private CSessionListener, private CTransportTimer {
public:
    CSessionRig() = default;
    explicit CSessionRig(std::vector<std::string> devices) : m_backend(std::move(devices)) {}

    // Start-up as the window runs it; the texts of the messages it returned are kept.
    void Start()
    {
        session->LoadSettings(CurrentDir());
        Keep(session->ListDevices());
        Keep(session->OpenStartDevice());
        session->SendStartVoice();
    }

    // The messages sent to the back end since the last call, which forgets them.
    std::vector<std::uint32_t> TakeMessages()
    {
        std::vector<std::uint32_t> messages = m_backend.Messages();
        m_backend.Clear();
        return messages;
    }

    // Runs time on by that long, waking each timer at its instant, the earliest first.
    void RunFor(double seconds)
    {
        const std::int64_t until =
            clock.Counter() + static_cast<std::int64_t>(seconds * CManualClock::kFrequency);
        for (;;) {
            const auto next =
                std::min_element(m_armed.begin(), m_armed.end(),
                                 [](auto& a, auto& b) { return a.second < b.second; });
            if (next == m_armed.end() || next->second > until) break;
            const int id = next->first;
            if (next->second > clock.Counter()) clock.AdvanceCounts(next->second - clock.Counter());
            m_armed.erase(next);
            if (id == kPlaybackTimer)
                session->OnPlaybackTimer();
            else
                session->OnTimer(id);
        }
        if (until > clock.Counter()) clock.AdvanceCounts(until - clock.Counter());
    }

    int Changes(SessionChange what) const
    {
        const auto found = m_changes.find(what);
        return found == m_changes.end() ? 0 : found->second;
    }

    CTempDir dir;
    CManualClock clock;
    CRecordingMidiBackend& Backend() { return m_backend; }
    int velocity = 100;
    std::vector<SessionResult> results; // what start-up returned that was not a success

private:
    CRecordingMidiBackend m_backend{{"Synth A", "Port B"}};
    std::map<int, std::int64_t> m_armed;
    std::map<SessionChange, int> m_changes;

public:
    // Made last: it holds references to all of the above. Half a megabyte: off the stack.
    std::unique_ptr<CSession> session{new CSession(m_backend, clock, *this, *this)};

private:
    static std::string CurrentDir() { return std::filesystem::current_path().string(); }
    void Keep(SessionResult result)
    {
        if (!result.Ok()) results.push_back(std::move(result));
    }
    void SessionChanged(SessionChange what) override { ++m_changes[what]; }
    int VelocitySetting() const override { return velocity; }
    void WakeAt(int timerId, std::int64_t due) override { m_armed[timerId] = due; }
    void Cancel(int timerId) override { m_armed.erase(timerId); }
};
