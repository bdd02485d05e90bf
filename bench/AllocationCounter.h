#pragma once

#include <atomic>
#include <cstddef>

// Counts every allocation made through operator new in this program, so a benchmark can show
// that a path allocates nothing.
std::size_t AllocationCount();
