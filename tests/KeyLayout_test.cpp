#include "panels/KeyLayout.h"
#include "panels/KeyPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// Virtual-key codes of the white keys from left to right (Z X C V B N M T Y U I O P @ [) and of
// the black keys from left to right (S D G H J 6 7 9 0 - yen).
constexpr int kWhiteCodes[] = {90, 88, 67, 86, 66, 78, 77, 84, 89, 85, 73, 79, 80, 192, 219};
constexpr int kBlackCodes[] = {83, 68, 71, 72, 74, 54, 55, 57, 48, 189, 220};

bool IsWhiteCode(int code)
{
    return std::find(std::begin(kWhiteCodes), std::end(kWhiteCodes), code) != std::end(kWhiteCodes);
}

bool IsBlackCode(int code)
{
    return std::find(std::begin(kBlackCodes), std::end(kBlackCodes), code) != std::end(kBlackCodes);
}

struct HitCase {
    int x;
    int y;
    int code;
};

struct MarkerCase {
    int slot;
    int x;
    int y;
};

} // namespace

TEST(KeyLayout, HitTestAtEdges)
{
    const HitCase cases[] = {
        {5, 30, 90},    {10, 20, 83},   {10, 27, 90},   {178, 10, 220}, {180, 10, 0},
        {12, 30, 0},
        // Frame rows and outside the picture.
        {5, 0, 0},      {5, 47, 0},     {5, -1, 0},     {-1, 30, 0},    {181, 30, 0},
        // Black row bounds: rows 1 and 26 are black keys, row 27 is the white key below.
        {8, 1, 83},     {8, 26, 83},    {8, 27, 90},    {16, 27, 88},   {12, 27, 0},
        // First and last columns of the black-key ranges.
        {8, 10, 83},    {16, 10, 83},   {7, 10, 90},    {17, 10, 88},   {20, 10, 68},
        {28, 10, 68},   {44, 10, 71},   {52, 10, 71},   {56, 10, 72},   {64, 10, 72},
        {68, 10, 74},   {76, 10, 74},   {92, 10, 54},   {100, 10, 54},  {104, 10, 55},
        {112, 10, 55},  {128, 10, 57},  {136, 10, 57},  {140, 10, 48},  {148, 10, 48},
        {152, 10, 189}, {160, 10, 189}, {176, 10, 220}, {179, 26, 220}, {175, 10, 219},
        // Between two black keys with no black key: the line hits nothing, the faces their key.
        {35, 10, 67},   {36, 10, 0},    {37, 10, 86},   {84, 10, 0},    {168, 10, 0},
        // First and last columns of the white-key ranges, at the bottom row.
        {1, 46, 90},    {11, 46, 90},   {13, 46, 88},   {23, 46, 88},   {25, 46, 67},
        {35, 46, 67},   {37, 46, 86},   {47, 46, 86},   {49, 46, 66},   {59, 46, 66},
        {61, 46, 78},   {71, 46, 78},   {73, 46, 77},   {83, 46, 77},   {85, 46, 84},
        {95, 46, 84},   {97, 46, 89},   {107, 46, 89},  {109, 46, 85},  {119, 46, 85},
        {121, 46, 73},  {131, 46, 73},  {133, 46, 79},  {143, 46, 79},  {145, 46, 80},
        {155, 46, 80},  {157, 46, 192}, {167, 46, 192}, {169, 46, 219}, {179, 46, 219},
        {180, 46, 0},
    };
    for (const HitCase& c : cases)
        EXPECT_EQ(KeyCodeAt(c.x, c.y), c.code) << "(" << c.x << ", " << c.y << ")";
}

// The keys are exactly the black keys and the white faces of the keyboard picture; the lines,
// the frame and the picture's last column hit nothing.
TEST(KeyLayout, KeysCoverThePictureKeysExactly)
{
    const KeyPicture keyboard = MakeKeyboardPicture();
    for (int y = 0; y < keyboard.height; ++y) {
        for (int x = 0; x < keyboard.width; ++x) {
            const bool black = keyboard.At(x, y) == kPictureBlack;
            const bool blackKey = black && y >= 1 && y <= 26 && x < 180 &&
                                  ((x > 0 && keyboard.At(x - 1, y) == kPictureBlack) ||
                                   keyboard.At(x + 1, y) == kPictureBlack);
            const int code = KeyCodeAt(x, y);
            if (blackKey) EXPECT_TRUE(IsBlackCode(code)) << x << ", " << y << ": " << code;
            else if (!black) EXPECT_TRUE(IsWhiteCode(code)) << x << ", " << y << ": " << code;
            else EXPECT_EQ(code, 0) << x << ", " << y;
        }
    }
}

TEST(KeyLayout, EachKeyHasOneCodeInPictureOrder)
{
    // A key's code is the same over its whole area, and the keys follow the piano's order.
    for (int key = 0; key < 15; ++key)
        for (int x = 12 * key + 1; x <= 12 * key + 11; ++x)
            EXPECT_EQ(KeyCodeAt(x, 40), kWhiteCodes[key]) << x;
    const int blackLeft[] = {8, 20, 44, 56, 68, 92, 104, 128, 140, 152, 176};
    for (int key = 0; key < 11; ++key)
        for (int y = 1; y <= 26; ++y)
            EXPECT_EQ(KeyCodeAt(blackLeft[key] + 2, y), kBlackCodes[key]) << key << ", " << y;
}

TEST(KeyLayout, MarkerOrigins)
{
    const MarkerCase cases[] = {
        {0, 3, 35},   {1, 15, 35},  {14, 171, 35}, // white keys: lower middle of the face
        {15, 9, 18},  {16, 21, 18}, {17, 33, 18},  // black positions: on the line right of j
        {28, 165, 18}, {29, 177, 18},
    };
    for (const MarkerCase& c : cases) {
        const PixelPoint origin = MarkerOrigin(c.slot);
        EXPECT_EQ(origin.x, c.x) << "slot " << c.slot;
        EXPECT_EQ(origin.y, c.y) << "slot " << c.slot;
    }
    // Only the left four columns of the last black position's marker lie in the picture.
    EXPECT_EQ(kKeyboardWidth - MarkerOrigin(29).x, 4);
    // The white-key markers stay inside their faces, the black-key markers inside their keys.
    const KeyPicture keyboard = MakeKeyboardPicture();
    for (int slot : {0, 7, 14}) {
        const PixelPoint origin = MarkerOrigin(slot);
        for (int dx = 0; dx < kMarkerSize; ++dx)
            EXPECT_EQ(keyboard.At(origin.x + dx, origin.y), kPictureWhite) << slot;
    }
    for (int slot : {15, 27}) {
        const PixelPoint origin = MarkerOrigin(slot);
        for (int dy = 0; dy < kMarkerSize; ++dy)
            EXPECT_EQ(keyboard.At(origin.x, origin.y + dy), kPictureBlack) << slot;
    }
}
