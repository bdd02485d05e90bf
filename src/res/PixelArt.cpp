/*
 * Turns drawings made of letters into images and enlarges images without smoothing. ImageFromArt
 * finds each letter's position in kPaletteLetters and uses it as an index into ClassicPalette(),
 * so the two must keep the same order. ScaledByWholePixels repeats pixels, and AddCrispPixmaps
 * calls it for the copies that CrispIcon gathers in one icon.
 */
#include "res/PixelArt.h"

#include "res/Pictures.h"

#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// A letter's position is its palette index: K is 0 (black), S is 7 (silver), R is 9 (red).
constexpr std::string_view kPaletteLetters = "KMEONPTSDRLYBFAW";

// The palette index of a pixel-art letter, or -1 for '.' and unknown letters.
int PaletteIndexOfLetter(char letter)
{
    const auto index = kPaletteLetters.find(letter);
    return index == std::string_view::npos ? -1 : static_cast<int>(index);
}

} // namespace

const std::array<QRgb, 16>& ClassicPalette()
{
    static const std::array<QRgb, 16> palette{
        qRgb(0x00, 0x00, 0x00), qRgb(0x80, 0x00, 0x00), qRgb(0x00, 0x80, 0x00),
        qRgb(0x80, 0x80, 0x00), qRgb(0x00, 0x00, 0x80), qRgb(0x80, 0x00, 0x80),
        qRgb(0x00, 0x80, 0x80), qRgb(0xC0, 0xC0, 0xC0), qRgb(0x80, 0x80, 0x80),
        qRgb(0xFF, 0x00, 0x00), qRgb(0x00, 0xFF, 0x00), qRgb(0xFF, 0xFF, 0x00),
        qRgb(0x00, 0x00, 0xFF), qRgb(0xFF, 0x00, 0xFF), qRgb(0x00, 0xFF, 0xFF),
        qRgb(0xFF, 0xFF, 0xFF)};
    return palette;
}

QImage ImageFromArt(std::initializer_list<const char*> rows)
{
    // The first row sets the width: longer rows are cut, shorter ones stay transparent at the end.
    // An empty list must not be dereferenced, hence the test.
    const int width = rows.size() == 0 ? 0 : static_cast<int>(std::strlen(*rows.begin()));
    QImage image(width, static_cast<int>(rows.size()), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the loop skips those without a colour.
    image.fill(Qt::transparent);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < width && row[x] != '\0'; ++x) {
            const int index = PaletteIndexOfLetter(row[x]);
            if (index >= 0)
                image.setPixel(x, y, ClassicPalette()[static_cast<std::size_t>(index)]);
        }
        ++y;
    }
    return image;
}

QImage ScaledByWholePixels(const QImage& picture, int factor)
{
    if (picture.isNull() || factor < 1)
        return QImage();
    const bool indexed = picture.format() == QImage::Format_Indexed8;
    // Only two pixel sizes remain after this: one byte for indexed pictures, four for the rest.
    const QImage source = indexed ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    QImage result(source.width() * factor, source.height() * factor, source.format());
    // A failed allocation gives a null image, which has no lines to write to.
    if (result.isNull())
        return result;
    // The new image does not take over the colour table; without it the copied indices would have
    // no colours.
    if (indexed)
        result.setColorTable(source.colorTable());
    // On the pixel data, row by row: each source pixel repeated factor times, then the widened
    // row copied factor - 1 times. (The icon's largest copy alone has 65 536 pixels; a
    // setPixel() call for each was a noticeable part of building the main window.)
    const auto scaleRows = [&](auto pixelType) {
        using Pixel = decltype(pixelType);
        // Counts pixels only, not the padding of a line to four bytes: an indexed row of 42 pixels
        // copies 42 bytes of a 44-byte line.
        const std::size_t rowBytes = static_cast<std::size_t>(result.width()) * sizeof(Pixel);
        for (int y = 0; y < source.height(); ++y) {
            const auto* from = reinterpret_cast<const Pixel*>(source.constScanLine(y));
            auto* first = reinterpret_cast<Pixel*>(result.scanLine(y * factor));
            for (int x = 0; x < source.width(); ++x)
                std::fill_n(first + x * factor, factor, from[x]);
            for (int copy = 1; copy < factor; ++copy)
                std::memcpy(result.scanLine(y * factor + copy), first, rowBytes);
        }
    };
    // The argument's value is unused; its type selects the pixel size, which must match the format
    // chosen above.
    if (indexed)
        scaleRows(uchar{});
    else
        scaleRows(QRgb{});
    return result;
}

void AddCrispPixmaps(QIcon& icon, const QImage& picture, QIcon::State state)
{
    // A 16 × 15 picture is added at 16 × 15, 32 × 30 and 48 × 45.
    for (int factor = 1; factor <= 3; ++factor)
        icon.addPixmap(QPixmap::fromImage(ScaledByWholePixels(picture, factor)), QIcon::Normal,
                       state);
}

QIcon CrispIcon(const QImage& picture)
{
    QIcon icon;
    AddCrispPixmaps(icon, picture);
    return icon;
}
