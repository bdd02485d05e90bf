#include "platform/PhysicalKeys.h"

#include <array>

namespace {

constexpr std::array<std::uint8_t, 256> MakeTable()
{
    std::array<std::uint8_t, 256> vk{};
    // The digit row: 1-9 at keycodes 10-18, 0 at 19, then - ^ yen.
    for (int i = 0; i < 9; ++i) vk[10 + i] = static_cast<std::uint8_t>('1' + i);
    vk[19] = '0';
    vk[20] = 189; // -
    vk[21] = 222; // ^
    vk[132] = 220; // yen
    const char* top = "QWERTYUIOP";
    for (int i = 0; i < 10; ++i) vk[24 + i] = static_cast<std::uint8_t>(top[i]);
    vk[34] = 192; // @
    vk[35] = 219; // [
    const char* home = "ASDFGHJKL";
    for (int i = 0; i < 9; ++i) vk[38 + i] = static_cast<std::uint8_t>(home[i]);
    vk[47] = 187; // ;
    vk[48] = 186; // :
    vk[51] = 221; // ] (left of Enter)
    const char* bottom = "ZXCVBNM";
    for (int i = 0; i < 7; ++i) vk[52 + i] = static_cast<std::uint8_t>(bottom[i]);
    vk[59] = 188; // ,
    vk[60] = 190; // .
    vk[61] = 191; // /
    vk[97] = 226; // \ (ro, left of the right Shift)
    vk[9] = 27;   // Esc
    vk[22] = 8;   // Backspace
    vk[23] = 9;   // Tab
    vk[36] = 13;  // Enter
    vk[104] = 13; // keypad Enter
    vk[65] = 32;  // space
    vk[86] = 107; // keypad +
    vk[82] = 109; // keypad -
    vk[63] = 106; // keypad *
    vk[106] = 111; // keypad /
    // Keypad digits (with Num Lock) and the decimal point.
    const int keypad[10] = {90, 87, 88, 89, 83, 84, 85, 79, 80, 81};
    for (int i = 0; i < 10; ++i) vk[static_cast<std::size_t>(keypad[i])] = static_cast<std::uint8_t>(96 + i);
    vk[91] = 110;
    // F1-F10 at 67-76, F11 and F12 at 95 and 96.
    for (int i = 0; i < 10; ++i) vk[67 + i] = static_cast<std::uint8_t>(112 + i);
    vk[95] = 122;
    vk[96] = 123;
    // Arrows and the editing block.
    vk[111] = 38; // up
    vk[116] = 40; // down
    vk[113] = 37; // left
    vk[114] = 39; // right
    vk[110] = 36; // Home
    vk[115] = 35; // End
    vk[112] = 33; // Page Up
    vk[117] = 34; // Page Down
    vk[118] = 45; // Insert
    vk[119] = 46; // Delete
    // Modifiers.
    vk[50] = 16;  // left Shift
    vk[62] = 16;  // right Shift
    vk[37] = 17;  // left Ctrl
    vk[105] = 17; // right Ctrl
    vk[64] = 18;  // left Alt
    vk[108] = 18; // right Alt
    vk[66] = 20;  // Caps Lock
    return vk;
}

constexpr std::array<std::uint8_t, 256> kTable = MakeTable();

} // namespace

int VirtualKeyFromX11Keycode(std::uint32_t keycode)
{
    return keycode < kTable.size() ? kTable[keycode] : 0;
}
