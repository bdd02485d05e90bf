#pragma once

#include <cstdint>

// The beats of a record or play command on an exact grid: beat k is due k x 60 / tempo
// seconds after the command, so no rounding of a timer period accumulates. The tempo is read
// at each call, as the live setting stands.
class CBeatGrid {
public:
    // Starts the grid at the command's counter reading; no beat is counted yet.
    void Start(std::int64_t startCounter)
    {
        m_start = startCounter;
        m_counted = 0;
    }
    // Counts the next beat as come.
    void Count() { ++m_counted; }

    std::int64_t StartCounter() const { return m_start; }
    std::int64_t Counted() const { return m_counted; }
    // The counter reading at which beat k is due (a tempo below 1 counts as 1).
    std::int64_t Due(std::int64_t beat, int tempo, std::int64_t frequency) const;
    // The first beat not yet counted.
    std::int64_t NextDue(int tempo, std::int64_t frequency) const
    {
        return Due(m_counted + 1, tempo, frequency);
    }

private:
    std::int64_t m_start = 0;
    std::int64_t m_counted = 0;
};
