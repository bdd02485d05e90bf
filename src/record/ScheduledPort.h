#pragma once

#include <cstdint>

// Where the transport's timed messages go: the metronome's messages, the take's events during
// playback and the clean-up after it. Each message is packed as the output port's SendShort
// takes it and carries the instant it falls due, as a reading of the program's clock counter.
// A port that sends at once may ignore the instant (the transport then hands a message over
// when it is due); a port that can place a message on its exact instant holds it until then,
// so the transport may hand messages over ahead of time.
class CScheduledPort {
public:
    virtual void SendAt(std::uint32_t message, std::int64_t due) = 0;
    // Forgets every message handed over that has not yet fallen due; what is due has gone out.
    virtual void DropQueued() = 0;
    // Readies the instrument a program change to come will choose (channel and program
    // 0-based, bankMsb -1 for the channel's bank in force), so that choosing it costs the
    // device nothing when it falls due. A port whose device needs no readying ignores it.
    virtual void PrepareProgram(int /*channel*/, int /*program*/, int /*bankMsb*/) {}

protected:
    ~CScheduledPort() = default;
};
