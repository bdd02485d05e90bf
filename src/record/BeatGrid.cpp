/*
 * Works out each beat directly from the grid's start: at tempo 120 and frequency 1000, beat 3 is
 * due at m_start + 1500.
 */
#include "record/BeatGrid.h"

#include <algorithm>
#include <cmath>

std::int64_t CBeatGrid::Due(std::int64_t beat, int tempo, std::int64_t frequency) const
{
    const long double seconds =
        static_cast<long double>(beat) * 60.0L / static_cast<long double>(std::max(1, tempo));
    return m_start +
           static_cast<std::int64_t>(std::llround(seconds * static_cast<long double>(frequency)));
}
