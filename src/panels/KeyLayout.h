#pragma once

// Where the keys of the keyboard view lie: which computer key a mouse press plays and where a
// held key's marker goes. Points are in the view's pixels, (0, 0) at its top-left corner.

// A key's columns, both ends included, and the Windows virtual-key code of the computer key
// (Japanese layout) that plays the same note.
struct KeyRange {
    int xFrom;
    int xTo;
    int keyCode;
};

// The black keys, rows 1 to 26; tested before the white keys.
inline constexpr int kBlackKeyTop = 1;
inline constexpr int kBlackKeyBottom = 26;
inline constexpr KeyRange kBlackKeyRanges[] = {
    {8, 16, 83},    {20, 28, 68},   {44, 52, 71},   {56, 64, 72},   {68, 76, 74},  {92, 100, 54},
    {104, 112, 55}, {128, 136, 57}, {140, 148, 48}, {152, 160, 189}, {176, 179, 220}};

// The white key faces, rows 1 to 46.
inline constexpr int kWhiteKeyTop = 1;
inline constexpr int kWhiteKeyBottom = 46;
inline constexpr KeyRange kWhiteKeyRanges[] = {
    {1, 11, 90},    {13, 23, 88},   {25, 35, 67},   {37, 47, 86},    {49, 59, 66},
    {61, 71, 78},   {73, 83, 77},   {85, 95, 84},   {97, 107, 89},   {109, 119, 85},
    {121, 131, 73}, {133, 143, 79}, {145, 155, 80}, {157, 167, 192}, {169, 179, 219}};

// The virtual-key code of the key under (x, y); 0 where no key is (lines, frame, outside).
int KeyCodeAt(int x, int y);

struct PixelPoint {
    int x;
    int y;
};

// Top-left corner of the marker of KeyStateTable slot 0-29: slots 0-14 in the lower middle of
// white key i, slots 15-29 on the line right of white key j, in the lower part of its black
// key. The marker of slot 29 sticks out of the picture; only its left four columns show.
PixelPoint MarkerOrigin(int slot);
