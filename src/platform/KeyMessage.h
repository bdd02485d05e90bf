#pragma once

#include <cstdint>

// A key message as the main window's pre-translation hook sees it: its kind, the Windows
// virtual-key code of the key (on the Japanese 106/109 layout, by physical position) and the
// key-data word, whose bit 30 is set when the key was already down (auto-repeat). The keyboard
// picture hands the hook messages of its own, made from mouse presses, with key data 48; the
// computer keyboard's always count one press (bits 0-15 are 1).
struct KeyMessage {
    static constexpr std::uint32_t kKeyDown = 0x0100;
    static constexpr std::uint32_t kKeyUp = 0x0101;
    static constexpr std::uint32_t kSysKeyDown = 0x0104; // a key pressed while Alt is held
    static constexpr std::uint32_t kSysKeyUp = 0x0105;
    static constexpr std::uint32_t kRepeatBit = 1u << 30;
    static constexpr std::uint32_t kPictureKeyData = 48;

    std::uint32_t message = 0;
    int keyCode = 0;
    std::uint32_t keyData = 0;

    bool IsRepeat() const { return (keyData & kRepeatBit) != 0; }
    bool IsFromPicture() const { return keyData == kPictureKeyData; }
};
