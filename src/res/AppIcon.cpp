/*
 * Draws the program icon from lists of coloured rectangles, as bitmaps and as SVG. IconRects gives
 * the list for a size in painting order; AppIconPicture paints it into an indexed image, and
 * AppIconSvg writes the 32-pixel list as rect elements. AppIcon enlarges those bitmaps by whole
 * factors. Both outputs take their colours from ClassicPalette().
 */
#include "res/Pictures.h"

#include <QPixmap>
#include <QString>
#include <QVector>

#include <vector>

namespace {

// Indices into ClassicPalette(), so they must follow its order.
enum EColour { kBlack = 0, kSilver = 7, kGrey = 8, kWhite = 15 };

// One filled rectangle of the icon in a palette colour; later ones cover earlier ones.
struct IconRect {
    int x;
    int y;
    int width;
    int height;
    int colour;
};

// The icon as rectangles, at 16 or 32 pixels: a black ground that shows as the outlines, three
// white keys with their silver front edges, and two black keys across the gaps between them.
std::vector<IconRect> IconRects(int size)
{
    // Order matters: the white keys leave columns 10 and 21 black as gaps, and the black keys,
    // columns 7 to 13 and 18 to 24, are painted over them afterwards.
    if (size == 32) {
        return {
            {0, 0, 32, 32, kBlack},  {1, 1, 9, 30, kWhite},   {11, 1, 10, 30, kWhite},
            {22, 1, 9, 30, kWhite},  {1, 28, 9, 3, kSilver},  {11, 28, 10, 3, kSilver},
            {22, 28, 9, 3, kSilver}, {7, 0, 7, 20, kBlack},   {18, 0, 7, 20, kBlack},
            {8, 1, 1, 18, kGrey},    {19, 1, 1, 18, kGrey},
        };
    }
    if (size == 16) {
        return {
            {0, 0, 16, 16, kBlack},  {1, 1, 4, 14, kWhite},  {6, 1, 4, 14, kWhite},
            {11, 1, 4, 14, kWhite},  {1, 14, 4, 1, kSilver}, {6, 14, 4, 1, kSilver},
            {11, 14, 4, 1, kSilver}, {4, 0, 3, 10, kBlack},  {9, 0, 3, 10, kBlack},
        };
    }
    return {};
}

QString HexColour(QRgb rgb)
{
    // The mask drops the alpha byte, and zero padding keeps six digits: navy, 0xFF000080, becomes
    // "#000080".
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QImage AppIconPicture(int size)
{
    const std::vector<IconRect> rects = IconRects(size);
    if (rects.empty())
        return QImage();
    QImage image(size, size, QImage::Format_Indexed8);
    const auto& palette = ClassicPalette();
    image.setColorTable(QVector<QRgb>(palette.begin(), palette.end()));
    image.fill(0u);
    // In an indexed image setPixel() takes a colour table index, not an RGB value.
    for (const IconRect& rect : rects) {
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            for (int x = rect.x; x < rect.x + rect.width; ++x)
                image.setPixel(x, y, static_cast<uint>(rect.colour));
        }
    }
    return image;
}

QIcon AppIcon()
{
    QIcon icon;
    for (int size : kAppIconSizes) {
        // 48 is no multiple of 32, so it is the 16-pixel picture times 3; 256 is the 32-pixel one
        // times 8. A size that is no multiple of 16 would come out too small, as the division
        // drops the remainder.
        const int base = size % 32 == 0 ? 32 : 16;
        icon.addPixmap(QPixmap::fromImage(ScaledByWholePixels(AppIconPicture(base), size / base)));
    }
    return icon;
}

QByteArray AppIconSvg()
{
    QString svg = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"32\" height=\"32\"\n"
        "     viewBox=\"0 0 32 32\" shape-rendering=\"crispEdges\">\n"
        "  <title>Plinkor</title>\n");
    const auto& palette = ClassicPalette();
    // SVG also paints later elements over earlier ones, so the list's order still holds.
    for (const IconRect& rect : IconRects(32)) {
        svg +=
            QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                .arg(rect.x)
                .arg(rect.y)
                .arg(rect.width)
                .arg(rect.height)
                .arg(HexColour(palette[static_cast<std::size_t>(rect.colour)]));
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}
