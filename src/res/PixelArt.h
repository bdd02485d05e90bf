#pragma once

// Pixel art written as rows of letters, one letter a pixel, for the program's small pictures.

#include <QImage>

#include <initializer_list>

// Letters of the classic palette's colours in pixel art:
//   K black   M maroon  E green   O olive   N navy    P purple  T teal    S silver
//   D grey    R red     L lime    Y yellow  B blue    F fuchsia A aqua    W white
// and '.' for a transparent pixel.
//
// Returns a picture in QImage::Format_ARGB32 as wide as the rows and as high as their count;
// every row must be as long as the first. Any other letter is a programming error and shows
// as a transparent pixel.
QImage ImageFromArt(std::initializer_list<const char*> rows);
