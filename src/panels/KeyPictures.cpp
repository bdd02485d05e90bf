#include "panels/KeyPictures.h"

namespace {

constexpr int kWhiteKeys = 15;
constexpr int kKeyPitch = 12;     // a white key face and the line to its left
constexpr int kBlackKeyLeft = 8;  // from the left line of white key j to its black key
constexpr int kBlackKeyWidth = 9; // centred on the line between white keys j and j + 1
constexpr int kBlackKeyBottom = 26;

// Whether white key j has a black key to its right (E, B and the second E, B have none).
constexpr bool kHasBlackKey[kWhiteKeys] = {true,  true, false, true,  true, true,  false, true,
                                           true,  false, true, true,  true, false, true};

void FillRect(KeyPicture& picture, int left, int top, int right, int bottom, std::uint32_t colour)
{
    for (int y = top; y <= bottom && y < picture.height; ++y)
        for (int x = left; x <= right && x < picture.width; ++x)
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = colour;
}

KeyPicture MakeFilled(int width, int height, std::uint32_t colour)
{
    return KeyPicture{width, height,
                      std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), colour)};
}

} // namespace

KeyPicture MakeKeyboardPicture()
{
    KeyPicture picture = MakeFilled(kKeyboardWidth, kKeyboardHeight, kPictureWhite);
    const int last = kKeyboardHeight - 1;
    FillRect(picture, 0, 0, kKeyboardWidth - 1, 0, kPictureBlack);
    FillRect(picture, 0, last, kKeyboardWidth - 1, last, kPictureBlack);
    for (int line = 0; line <= kWhiteKeys; ++line)
        FillRect(picture, line * kKeyPitch, 1, line * kKeyPitch, last - 1, kPictureBlack);
    for (int j = 0; j < kWhiteKeys; ++j) {
        if (!kHasBlackKey[j]) continue;
        const int left = j * kKeyPitch + kBlackKeyLeft;
        FillRect(picture, left, 1, left + kBlackKeyWidth - 1, kBlackKeyBottom, kPictureBlack);
    }
    return picture;
}

KeyPicture MakeMarkerPicture()
{
    return MakeFilled(kMarkerSize, kMarkerSize, kMarkerRed);
}
