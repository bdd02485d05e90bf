/*
 * Copies a generated picture into a Qt image row by row, setting the alpha byte to opaque.
 */
#include "panels/PanelImage.h"

QImage ToImage(const KeyPicture& picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x) line[x] = 0xFF000000u | picture.At(x, y);
    }
    return image;
}
