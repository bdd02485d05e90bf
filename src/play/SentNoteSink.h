#pragma once

#include <cstdint>

// Where the keyboard player hands every note message it has just sent, so that a take being
// recorded keeps it. The side that records implements it; it may ignore the message.
class CSentNoteSink {
public:
    virtual void NoteSent(std::uint8_t status, std::uint8_t note, std::uint8_t velocity) = 0;

protected:
    ~CSentNoteSink() = default;
};
