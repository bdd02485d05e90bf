#pragma once

#include <functional>

// Qt ends the program (exit status 1) when the connection to the X server or the Wayland
// compositor breaks, and says so first through its message handler; Xlib, when one of its own
// calls meets the broken connection, calls its I/O error handler and ends the program. While
// this object lives, either report runs onLoss once, before the program ends.
class CDisplayLossWatch {
public:
    explicit CDisplayLossWatch(std::function<void()> onLoss);
    ~CDisplayLossWatch();
    CDisplayLossWatch(const CDisplayLossWatch&) = delete;
    CDisplayLossWatch& operator=(const CDisplayLossWatch&) = delete;
};
