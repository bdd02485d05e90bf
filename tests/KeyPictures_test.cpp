/*
 * Checks the two pictures the key view is built from, the keyboard and the marker of a held key,
 * pixel by pixel and without opening a window. One test samples single points on both sides of the
 * edges, another compares two whole rows with strings, and the last one checks the marker. Each
 * test builds its own picture, so none depends on another.
 */
#include "panels/KeyPictures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PixelCase {
    const char* what;
    int x;
    int y;
    std::uint32_t colour;
};

} // namespace

TEST(KeyPictures, KeyboardIsBlackFrameLinesAndKeysOnWhite)
{
    const KeyPicture keyboard = MakeKeyboardPicture();
    // The sizes are asserted, not just expected, so that a picture of another size ends the test
    // before pixels are read. The width is 15 white keys of 12 columns each plus the closing line:
    // 15 * 12 + 1 = 181.
    ASSERT_EQ(keyboard.width, 181);
    ASSERT_EQ(keyboard.height, 48);
    ASSERT_EQ(keyboard.pixels.size(), 181u * 48u);

    const PixelCase cases[] = {
        {"top frame, left end", 0, 0, kPictureBlack},
        {"top frame over a face", 5, 0, kPictureBlack},
        {"top frame, right end", 180, 0, kPictureBlack},
        {"bottom frame over a face", 5, 47, kPictureBlack},
        {"bottom frame, right end", 180, 47, kPictureBlack},
        {"left line", 0, 30, kPictureBlack},
        {"line between keys 0 and 1, below the black key", 12, 46, kPictureBlack},
        {"line between keys 2 and 3, no black key", 36, 10, kPictureBlack},
        {"right line", 180, 46, kPictureBlack},
        {"face of white key 0, top left", 1, 1, kPictureWhite},
        {"face of white key 0, bottom right", 11, 46, kPictureWhite},
        {"face of white key 0 beside the black key", 7, 26, kPictureWhite},
        {"face of white key 0 below the black key", 8, 27, kPictureWhite},
        {"face of white key 14, bottom right", 179, 46, kPictureWhite},
        {"face of white key 14 beside the cut-off black key", 175, 10, kPictureWhite},
        {"face of white key 2 where no black key is", 35, 10, kPictureWhite},
        {"face of white key 3 where no black key is", 37, 10, kPictureWhite},
        {"black key 0, top left", 8, 1, kPictureBlack},
        {"black key 0, bottom right", 16, 26, kPictureBlack},
        {"black key 0 over the line", 12, 20, kPictureBlack},
        {"right of black key 0", 17, 10, kPictureWhite},
        {"black key of white key 12, right edge", 160, 26, kPictureBlack},
        {"right of black key of white key 12", 161, 26, kPictureWhite},
        {"cut-off black key, left edge", 176, 1, kPictureBlack},
        {"cut-off black key, bottom", 178, 26, kPictureBlack},
        {"cut-off black key at the picture edge", 180, 26, kPictureBlack},
        {"below the cut-off black key", 177, 27, kPictureWhite},
    };
    for (const PixelCase& c : cases)
        EXPECT_EQ(keyboard.At(c.x, c.y), c.colour) << c.what << " (" << c.x << ", " << c.y << ")";
}

TEST(KeyPictures, KeyboardHasExactlySixteenLinesAndElevenBlackKeys)
{
    const KeyPicture keyboard = MakeKeyboardPicture();
    // Row 40 crosses only the vertical lines; row 20 also crosses the black keys, each of
    // which is a black run; white runs lie between them.
    std::string row40;
    std::string row20;
    for (int x = 0; x < keyboard.width; ++x) {
        row40 += keyboard.At(x, 40) == kPictureBlack ? '#' : '.';
        row20 += keyboard.At(x, 20) == kPictureBlack ? '#' : '.';
    }
    // A white face is 11 columns wide, so a face and its line repeat every 12 columns and line n
    // stands at x = 12 * n.
    const std::string face(11, '.');
    std::string expected40 = "#";
    for (int key = 0; key < 15; ++key) expected40 += face + "#";
    EXPECT_EQ(row40, expected40);
    // The literals join without a gap, so a black key may be split between two of them: black key
    // 5 covers x 68 to 76, four columns in the first literal and five in the second. The last run
    // is five columns because the picture ends at x 180.
    EXPECT_EQ(row20, "#.......#########...#########.......#.......#########...#########...####"
                     "#####.......#.......#########...#########.......#.......#########...####"
                     "#####...#########.......#.......#####");
}

TEST(KeyPictures, MarkerIsSolidRedSevenBySeven)
{
    const KeyPicture marker = MakeMarkerPicture();
    ASSERT_EQ(marker.width, 7);
    ASSERT_EQ(marker.height, 7);
    ASSERT_EQ(marker.pixels.size(), 49u);
    for (std::uint32_t pixel : marker.pixels) EXPECT_EQ(pixel, 0xFF0000u);
}
