#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// Prints the median, the 99th percentile and the largest of a set of figures.
inline void PrintSpread(const char* what, std::vector<double> values, const char* unit)
{
    if (values.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const auto at = [&values](double q) {
        return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
    };
    std::printf("%s: n=%zu median %.3f %s, p99 %.3f %s, max %.3f %s\n", what, values.size(), at(0.5), unit,
                at(0.99), unit, values.back(), unit);
}
