#pragma once

#include "record/ScheduledPort.h"

class CMidiOut;

// The scheduled port over the output port as it is: every message is sent the moment it is
// handed over, so nothing is ever queued and there is nothing to drop.
class CSendNowPort final : public CScheduledPort {
public:
    explicit CSendNowPort(CMidiOut& out) : m_out(out) {}

    void SendAt(std::uint32_t message, std::int64_t due) override;
    void DropQueued() override {}

private:
    CMidiOut& m_out;
};
