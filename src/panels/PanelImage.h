#pragma once

#include "panels/KeyPictures.h"

#include <QColor>
#include <QImage>

#include <cstdint>

// A generated picture as a Qt image of the same size.
QImage ToImage(const KeyPicture& picture);

// A colour held as 0x00BBGGRR (red in the low byte).
inline QColor ColorFromBgr(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}
