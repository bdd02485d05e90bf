#include "play/KeyTable.h"

#include <array>

namespace {

// Indexed by virtual-key code; base note 0 marks a code that plays nothing.
constexpr std::array<PlayingKey, 256> MakeTable()
{
    std::array<PlayingKey, 256> table{};
    auto set = [&table](int code, int note, int slot) { table[code] = {note, slot}; };
    set(90, 48, 0);   // Z
    set(83, 49, 15);  // S
    set(88, 50, 1);   // X
    set(68, 51, 16);  // D
    set(67, 52, 2);   // C
    set(81, 53, 3);   // Q
    set(86, 53, 3);   // V
    set(50, 54, 18);  // 2
    set(71, 54, 18);  // G
    set(87, 55, 4);   // W
    set(66, 55, 4);   // B
    set(51, 56, 19);  // 3
    set(72, 56, 19);  // H
    set(69, 57, 5);   // E
    set(78, 57, 5);   // N
    set(52, 58, 20);  // 4
    set(74, 58, 20);  // J
    set(82, 59, 6);   // R
    set(77, 59, 6);   // M
    set(84, 60, 7);   // T
    set(188, 60, 7);  // ,
    set(54, 61, 22);  // 6
    set(76, 61, 22);  // L
    set(89, 62, 8);   // Y
    set(190, 62, 8);  // .
    set(55, 63, 23);  // 7
    set(187, 63, 23); // ;
    set(85, 64, 9);   // U
    set(191, 64, 9);  // /
    set(73, 65, 10);  // I
    set(226, 65, 10); // \ (ro)
    set(57, 66, 25);  // 9
    set(221, 66, 25); // ]
    set(79, 67, 11);  // O
    set(48, 68, 26);  // 0
    set(80, 69, 12);  // P
    set(189, 70, 27); // -
    set(192, 71, 13); // @
    set(219, 72, 14); // [
    set(220, 73, 29); // yen
    return table;
}

constexpr std::array<PlayingKey, 256> kTable = MakeTable();

} // namespace

const PlayingKey* FindPlayingKey(int keyCode)
{
    if (keyCode < 0 || keyCode >= 256 || kTable[static_cast<unsigned>(keyCode)].baseNote == 0)
        return nullptr;
    return &kTable[static_cast<unsigned>(keyCode)];
}

bool IsGapKey(int keyCode)
{
    switch (keyCode) {
    case 65:  // A
    case 70:  // F
    case 75:  // K
    case 186: // :
    case 49:  // 1
    case 53:  // 5
    case 56:  // 8
    case 222: // ^
        return true;
    default:
        return false;
    }
}
