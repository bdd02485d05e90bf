#pragma once

#include <functional>

// Qt ends the program (exit status 1) when the connection to the X server or the Wayland
// compositor breaks, and says so first through its message handler. While this object lives,
// that report runs onLoss before Qt goes on to end the program.
class CDisplayLossWatch {
public:
    explicit CDisplayLossWatch(std::function<void()> onLoss);
    ~CDisplayLossWatch();
    CDisplayLossWatch(const CDisplayLossWatch&) = delete;
    CDisplayLossWatch& operator=(const CDisplayLossWatch&) = delete;
};
