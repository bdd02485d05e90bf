#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The median, the 99th percentile and the largest of a set of figures, n of them.
struct Spread {
    std::size_t n = 0;
    double median = 0;
    double p99 = 0;
    double max = 0;
};

inline Spread SpreadOf(std::vector<double> values)
{
    Spread spread;
    spread.n = values.size();
    if (values.empty()) return spread;
    std::sort(values.begin(), values.end());
    const auto at = [&values](double q) {
        return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
    };
    spread.median = at(0.5);
    spread.p99 = at(0.99);
    spread.max = values.back();
    return spread;
}

// Prints the median, the 99th percentile and the largest of a set of figures.
inline void PrintSpread(const char* what, const std::vector<double>& values, const char* unit)
{
    if (values.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    const Spread spread = SpreadOf(values);
    std::printf("%s: n=%zu median %.3f %s, p99 %.3f %s, max %.3f %s\n", what, spread.n, spread.median,
                unit, spread.p99, unit, spread.max, unit);
}
