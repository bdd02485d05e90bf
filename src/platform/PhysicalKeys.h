#pragma once

#include <cstdint>

// The Windows virtual-key code of the key at an X11/Wayland keycode (evdev code + 8), as that
// key is coded on the Japanese 106/109 layout; 0 for a keycode with no code here. Keys are
// taken by position, so the piano rows play the same notes on US, ISO and JIS keyboards.
int VirtualKeyFromX11Keycode(std::uint32_t keycode);
