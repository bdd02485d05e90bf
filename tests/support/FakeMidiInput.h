/*
 * Replaces the MIDI input with plain public fields that are both its settings and its record. A
 * test sets canOpen, ports and portsChanged and queues messages with Comes(); the code under test
 * then calls the CMidiInput methods, and the test reads back the voice, the connections and the
 * counts.
 */
#pragma once

#include "midi/MidiInput.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

// An input whose ports and messages the test sets; it notes what the session asks of it.
class CFakeInput final : public CMidiInput {
public:
    // An assignment, not a comparison: a refused opening also leaves the input closed.
    bool Open() override { return open = canOpen; }
    bool IsOpen() const override { return open; }
    void Close() override
    {
        open = false;
        ++closes;
    }
    void SetVoice(int channel_, int shift_) override
    {
        channel = channel_;
        shift = shift_;
    }
    void Release() override { ++releases; }
    int WakeFd() const override { return -1; }
    std::size_t Take(MidiInputMessage* out, std::size_t max) override
    {
        // Oldest first; what does not fit stays for the next call. With three waiting and max 2,
        // the calls give 2, then 1.
        std::size_t taken = 0;
        for (; taken < max && !waiting.empty(); ++taken) {
            out[taken] = waiting.front();
            waiting.pop_front();
        }
        return taken;
    }
    // Reading clears the flag, so one change is reported once.
    bool TakePortsChanged() override { return std::exchange(portsChanged, false); }
    std::vector<std::string> Connections() override { return connected; }
    bool HasPort(const std::string& port) override
    {
        return std::find(ports.begin(), ports.end(), port) != ports.end();
    }
    bool ConnectFrom(const std::string& port) override
    {
        if (!open || !HasPort(port)) return false;
        // Connecting a port again succeeds without listing it twice.
        if (std::find(connected.begin(), connected.end(), port) == connected.end())
            connected.push_back(port);
        return true;
    }

    // A message that came in ago seconds before the session sees it.
    void Comes(std::uint32_t message, bool played, double ago = 0)
    {
        MidiInputMessage m;
        m.message = message;
        m.played = played;
        // The fractional seconds need the cast to the clock's own ticks; ago 0.5 puts the instant
        // half a second back.
        m.instant = std::chrono::steady_clock::now() -
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(ago));
        waiting.push_back(m);
    }

    bool canOpen = true, open = false, portsChanged = false;
    int channel = 0, shift = 0, releases = 0, closes = 0;
    std::vector<std::string> ports, connected;
    std::deque<MidiInputMessage> waiting;
};
