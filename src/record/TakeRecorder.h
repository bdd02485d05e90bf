#pragma once

#include <cstdint>

// Where a message just sent to the output port goes to be recorded: the keys, the volume and
// pitch-bend trackbars and the pitch-bend reset hand over each message they have sent. The
// take keeps it only while one is being recorded (from its downbeat on); at any other time
// the call does nothing.
class CTakeRecorder {
public:
    // status, data1, data2: the message exactly as it was sent. counter: the clock's counter
    // reading at the instant the message happened (normally a reading taken right after the
    // send; a key event held back for a moment gives the reading of its own arrival).
    virtual void Record(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                        std::int64_t counter) = 0;

protected:
    ~CTakeRecorder() = default;
};
