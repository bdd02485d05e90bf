#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture of the keyboard view, generated pixel for pixel. Pixels are stored row by row from
// the top, each as 0x00RRGGBB (the layout of a Qt RGB32 pixel without its alpha byte).
struct KeyPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

inline constexpr std::uint32_t kPictureBlack = 0x000000;
inline constexpr std::uint32_t kPictureWhite = 0xFFFFFF;
inline constexpr std::uint32_t kMarkerRed = 0xFF0000;

inline constexpr int kKeyboardWidth = 181;
inline constexpr int kKeyboardHeight = 48;
inline constexpr int kMarkerSize = 7;

// Bitmap 129: 15 white keys between 16 black lines in a black frame, with 11 black keys on
// top; the last black key is cut off by the right edge.
KeyPicture MakeKeyboardPicture();

// Bitmap 130: the solid red square that marks a held key.
KeyPicture MakeMarkerPicture();
