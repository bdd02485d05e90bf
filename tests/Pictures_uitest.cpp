// The program's pictures: tool-bar buttons, pin and icon, and the crisp enlargements used on
// high-density screens.
#include "res/Pictures.h"

#include <QColor>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The command numbers of the main tool bar's buttons, by which ToolbarPicture is asked for their
// pictures.
constexpr int kPlay = 32779;
constexpr int kRecord = 1041;
constexpr int kStop = 32780;
constexpr int kSave = 1042;
constexpr int kAllNotesOff = 1040;
constexpr int kSetup = 32772;

// Colours are written as 0xAARRGGBB, with the alpha in the highest byte: FF is opaque.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kSilver = 0xFFC0C0C0;
constexpr QRgb kNavy = 0xFF000080;
constexpr QRgb kTransparent = 0x00000000;

// A pixel as compared here: its colour when opaque, kTransparent when fully transparent.
QRgb PixelAt(const QImage& image, int x, int y)
{
    const QRgb pixel = image.pixel(x, y);
    // A fully transparent pixel can still carry a colour, such as 0x00FFFFFF, which nobody sees.
    // Bringing them all to one value keeps pictures that look alike from comparing as different.
    // Partly transparent pixels keep their value.
    return qAlpha(pixel) == 0 ? kTransparent : pixel;
}

// Smoothed edges would leave alpha values between 0 and 255; the first one found settles the
// answer.
bool OnlyOpaqueOrTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (alpha != 0 && alpha != 255)
                return false;
        }
    }
    return true;
}

// Used with a lower limit, to catch a picture that is empty or nearly so. Partly transparent
// pixels do not count.
int OpaqueCount(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
    }
    return count;
}

// True when big is small with every pixel repeated as a factor × factor block.
::testing::AssertionResult IsBlockEnlargement(const QImage& big, const QImage& small, int factor)
{
    // Checked first, because the loop derives its source positions from the larger picture and
    // would read outside a smaller source. With factor 1 the whole function is a plain comparison
    // of two pictures.
    if (big.size() != small.size() * factor)
        return ::testing::AssertionFailure() << "size " << big.width() << "x" << big.height();
    for (int y = 0; y < big.height(); ++y) {
        for (int x = 0; x < big.width(); ++x) {
            // Integer division finds the source pixel of a block: with factor 3, columns 3, 4 and
            // 5 all come from source column 1.
            if (PixelAt(big, x, y) != PixelAt(small, x / factor, y / factor)) {
                // Stops at the first difference and names its place, with both raw values in hex.
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << big.pixel(x, y)
                       << ", source " << small.pixel(x / factor, y / factor);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ToolbarPictures, MainBarOrder)
{
    // Comparing whole vectors checks the order and the number of the buttons as well as their
    // presence.
    EXPECT_EQ(MainToolbarCommands(), (std::vector<int>{kPlay, kRecord, kStop, kSave,
                                                       kAllNotesOff, kSetup}));
}

TEST(ToolbarPictures, EveryButtonHasItsOwnCrispPictureOnATransparentGround)
{
    // Each picture is compared with those before it, so every pair is compared once.
    std::vector<QImage> seen;
    for (int command : MainToolbarCommands()) {
        // Adds the command number to the failures inside the loop, which would otherwise not tell
        // which button they mean.
        SCOPED_TRACE(command);
        const QImage picture = ToolbarPicture(command);
        // Fatal on a wrong size, since the corners below are fixed places in a picture of 16 by
        // 15.
        ASSERT_EQ(picture.size(), QSize(16, 15));
        EXPECT_TRUE(picture.hasAlphaChannel());
        EXPECT_TRUE(OnlyOpaqueOrTransparent(picture));
        // Out of 240 pixels, enough must be drawn for a picture to be seen.
        EXPECT_GT(OpaqueCount(picture), 40);
        for (const QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 14), QPoint(15, 14)})
            EXPECT_EQ(PixelAt(picture, corner.x(), corner.y()), kTransparent);
        for (const QImage& other : seen)
            EXPECT_NE(picture, other);
        seen.push_back(picture);
    }
    // A number without a button picture gives a null image instead of some stand-by drawing.
    EXPECT_TRUE(ToolbarPicture(1064).isNull());
    EXPECT_TRUE(ToolbarPicture(0).isNull());
}

// One place in one button picture and the colour it must have; the text names the place when the
// check fails.
struct TellingPixel {
    int command;
    int x;
    int y;
    QRgb expected;
    const char* what;
};

TEST(ToolbarPictures, TellingPixels)
{
    // Many points come in pairs on either side of an edge, which fixes the shape exactly: the
    // triangle's tip is black at column 11 and column 12 is already clear. The disc reaches from 2
    // to 12 both ways, so its centre is (7, 7) and its radius 5. The point (3, 3) lies 4 columns
    // and 4 rows from the centre, about 5.7 away, and so must be clear; a square of the same width
    // would fail there.
    const TellingPixel cases[] = {
        {kPlay, 11, 7, kBlack, "tip of the triangle"},
        {kPlay, 12, 7, kTransparent, "right of the tip"},
        {kPlay, 3, 7, kBlack, "middle of the upright edge"},
        {kPlay, 3, 2, kBlack, "top corner"},
        {kPlay, 3, 12, kBlack, "bottom corner"},
        {kPlay, 4, 2, kTransparent, "right of the top corner"},
        {kPlay, 10, 4, kTransparent, "above the upper slope"},
        {kRecord, 7, 7, kRed, "centre of the disc"},
        {kRecord, 2, 7, kRed, "left rim"},
        {kRecord, 12, 7, kRed, "right rim"},
        {kRecord, 7, 2, kRed, "top rim"},
        {kRecord, 7, 12, kRed, "bottom rim"},
        {kRecord, 1, 7, kTransparent, "left of the disc"},
        {kRecord, 13, 7, kTransparent, "right of the disc"},
        {kRecord, 3, 3, kTransparent, "outside the round edge"},
        {kSave, 1, 1, kBlack, "case outline"},
        {kSave, 7, 7, kNavy, "case"},
        {kSave, 5, 3, kSilver, "shutter"},
        {kSave, 8, 3, kBlack, "shutter window"},
        {kSave, 7, 10, kWhite, "label"},
        {kAllNotesOff, 7, 7, kRed, "stroke across the stem"},
        {kAllNotesOff, 1, 1, kRed, "stroke's upper end"},
        {kAllNotesOff, 13, 13, kRed, "stroke's lower end"},
        {kAllNotesOff, 8, 2, kBlack, "stem"},
        {kAllNotesOff, 5, 11, kBlack, "note head"},
        {kSetup, 8, 3, kSilver, "hammer head"},
        {kSetup, 12, 7, kSilver, "hammer head's other end"},
        {kSetup, 5, 9, qRgb(0x80, 0x80, 0x00), "handle"},
        {kSetup, 0, 13, kTransparent, "beside the handle's end"},
    };
    for (const TellingPixel& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PixelAt(ToolbarPicture(c.command), c.x, c.y), c.expected)
            << std::hex << ToolbarPicture(c.command).pixel(c.x, c.y);
    }
}

TEST(ToolbarPictures, TriangleAndDiscAreMirrorImagesAboutTheirMiddleRow)
{
    for (int command : {kPlay, kRecord, kStop}) {
        SCOPED_TRACE(command);
        const QImage picture = ToolbarPicture(command);
        // Flips top to bottom only. With 15 rows, row 7 stays in place and row 2 changes with row
        // 12, so a shape drawn one row too high or too low fails.
        EXPECT_EQ(picture, picture.mirrored(false, true));
    }
}

TEST(ToolbarPictures, StopIsAFilledSquare)
{
    const QImage picture = ToolbarPicture(kStop);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Nine pixels each way, centred on (7, 7). The picture is 16 wide but 15 high, so 3
            // columns stay clear on the left and 4 on the right, with 3 rows above and below.
            const bool inside = x >= 3 && x <= 11 && y >= 3 && y <= 11;
            EXPECT_EQ(PixelAt(picture, x, y), inside ? kBlack : kTransparent) << x << "," << y;
        }
    }
}

TEST(ToolbarPictures, DisabledLookIsGreyedByQt)
{
    for (int command : MainToolbarCommands()) {
        SCOPED_TRACE(command);
        const QImage picture = ToolbarPicture(command);
        const QIcon icon = CrispIcon(picture);
        const QImage normal = icon.pixmap(QSize(16, 15), QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(QSize(16, 15), QIcon::Disabled).toImage();
        // Fatal, because the loops below read all 16 by 15 pixels of this picture.
        ASSERT_EQ(disabled.size(), QSize(16, 15));
        // Factor 1: the normal look must be the source itself, pixel by pixel.
        EXPECT_TRUE(IsBlockEnlargement(normal, picture, 1));
        EXPECT_NE(disabled, normal);
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The shape keeps its outline, but its colours are gone.
                EXPECT_EQ(qAlpha(disabled.pixel(x, y)) == 0, qAlpha(picture.pixel(x, y)) == 0);
                // Clear pixels are left out, since their colour is not seen and says nothing about
                // greying.
                if (qAlpha(disabled.pixel(x, y)) != 0) {
                    // Saturation runs from 0 to 255; the limit leaves room for a slight tint of
                    // the grey.
                    EXPECT_LT(QColor(disabled.pixel(x, y)).hsvSaturation(), 40) << x << "," << y;
                }
            }
        }
    }
    // Black has no saturation to begin with, so the loop above cannot tell whether it was greyed.
    // Its lightness can: it starts at 0 and must rise above 60. The point read is the triangle's
    // tip, which is opaque black in the source.
    const QIcon play = CrispIcon(ToolbarPicture(kPlay));
    const QColor tip = play.pixmap(QSize(16, 15), QIcon::Disabled).toImage().pixelColor(11, 7);
    EXPECT_GT(tip.lightness(), 60) << "a disabled black shape is drawn lighter";
}

TEST(PinPictures, UpAndDownLooks)
{
    // The argument is the pressed state: false gives the free pin, true the pin stuck in the
    // board.
    const QImage up = PinPicture(false);
    const QImage down = PinPicture(true);
    for (const QImage& picture : {up, down}) {
        ASSERT_EQ(picture.size(), QSize(14, 10));
        EXPECT_TRUE(OnlyOpaqueOrTransparent(picture));
        EXPECT_GT(OpaqueCount(picture), 30);
    }
    EXPECT_NE(up, down);
    EXPECT_NE(PixelAt(up, 0, 4), kTransparent) << "the free needle reaches the left edge";
    EXPECT_EQ(PixelAt(down, 0, 4), kTransparent) << "the needle is in the board";
    EXPECT_EQ(PixelAt(up, 10, 4), kRed);
    EXPECT_EQ(PixelAt(down, 9, 4), kRed);

    const QIcon icon = PinIcon();
    // The icon carries both looks by state, Off for up and On for down, so a checkable button can
    // change its picture by being checked.
    EXPECT_TRUE(IsBlockEnlargement(icon.pixmap(QSize(14, 10), QIcon::Normal, QIcon::Off).toImage(),
                                   up, 1));
    EXPECT_TRUE(IsBlockEnlargement(icon.pixmap(QSize(14, 10), QIcon::Normal, QIcon::On).toImage(),
                                   down, 1));
    // At a pixel ratio of 2 the same 14 by 10 size holds 28 by 20 real pixels, each source pixel a
    // block of 2 by 2.
    EXPECT_TRUE(IsBlockEnlargement(
        icon.pixmap(QSize(14, 10), 2.0, QIcon::Normal, QIcon::On).toImage(), down, 2));
}

TEST(AppIconPictures, SixteenColourPicturesOfTwoSizes)
{
    const auto& palette = ClassicPalette();
    for (int size : {16, 32}) {
        SCOPED_TRACE(size);
        const QImage picture = AppIconPicture(size);
        ASSERT_EQ(picture.size(), QSize(size, size));
        // An indexed picture keeps colour numbers and a table, which is what makes the limit of 16
        // colours below meaningful.
        EXPECT_EQ(picture.format(), QImage::Format_Indexed8);
        EXPECT_LE(picture.colorCount(), 16);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // For an indexed picture this gives the colour from its table, not the index, so
                // it can be looked up in the palette.
                const QRgb pixel = picture.pixel(x, y);
                EXPECT_NE(std::find(palette.begin(), palette.end(), pixel), palette.end())
                    << x << "," << y;
            }
        }
    }
    // Only the two drawn sizes exist as pictures; 48 is offered by AppIcon() as an enlargement,
    // not here.
    EXPECT_TRUE(AppIconPicture(24).isNull());
    EXPECT_TRUE(AppIconPicture(48).isNull());
}

// One place in the icon picture of the given size, with its colour and a name for failures.
struct IconPixel {
    int size;
    int x;
    int y;
    QRgb expected;
    const char* what;
};

TEST(AppIconPictures, KeysAndOutlines)
{
    // In the large picture the gaps between the white keys are columns 10 and 21, and the black
    // keys stand over them. Column 15 is white both at row 5 and at row 20, so the middle key must
    // run on between the black ones. The small picture is a drawing of its own with its gaps at
    // columns 5 and 10, not half of the large one, so it has its own points.
    const IconPixel cases[] = {
        {32, 10, 8, kBlack, "first black key over the first gap"},
        {32, 21, 8, kBlack, "second black key over the second gap"},
        {32, 12, 18, kBlack, "first black key's lower end"},
        {32, 10, 21, kBlack, "first gap below the black key"},
        {32, 21, 25, kBlack, "second gap below the black key"},
        {32, 4, 22, kWhite, "first white key"},
        {32, 15, 22, kWhite, "second white key"},
        {32, 26, 22, kWhite, "third white key"},
        {32, 15, 5, kWhite, "second white key between the black keys"},
        {32, 15, 20, kWhite, "second white key below the black keys"},
        {32, 0, 16, kBlack, "left outline"},
        {32, 31, 16, kBlack, "right outline"},
        {32, 16, 31, kBlack, "bottom outline"},
        {32, 16, 0, kBlack, "top outline"},
        {16, 5, 4, kBlack, "first black key"},
        {16, 10, 4, kBlack, "second black key"},
        {16, 2, 11, kWhite, "first white key"},
        {16, 7, 11, kWhite, "second white key"},
        {16, 12, 11, kWhite, "third white key"},
        {16, 7, 4, kWhite, "second white key between the black keys"},
        {16, 5, 12, kBlack, "first gap"},
        {16, 10, 12, kBlack, "second gap"},
        {16, 0, 8, kBlack, "left outline"},
        {16, 15, 8, kBlack, "right outline"},
        {16, 7, 15, kBlack, "bottom outline"},
    };
    for (const IconPixel& c : cases) {
        SCOPED_TRACE(c.what);
        // Both traces are shown on failure, as the two sizes share names such as "left outline".
        SCOPED_TRACE(c.size);
        EXPECT_EQ(AppIconPicture(c.size).pixel(c.x, c.y), c.expected);
    }
}

TEST(AppIconPictures, IconHoldsEverySizeByWholePixels)
{
    const QIcon icon = AppIcon();
    const QList<QSize> sizes = icon.availableSizes();
    // Each offered size is a whole multiple of the picture it is drawn from. 48 is 3 times 16, as
    // 32 does not divide it; 64, 128 and 256 are 2, 4 and 8 times 32. A size with no whole factor
    // would need smoothing.
    struct {
        int size;
        int drawnFrom;
    } const cases[] = {{16, 16}, {32, 32}, {48, 16}, {64, 32}, {128, 32}, {256, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_TRUE(sizes.contains(QSize(c.size, c.size)));
        // Asking for a size the icon holds gives that picture unscaled, so the block comparison
        // sees the stored pixels.
        const QImage shown = icon.pixmap(QSize(c.size, c.size)).toImage();
        EXPECT_TRUE(IsBlockEnlargement(shown, AppIconPicture(c.drawnFrom), c.size / c.drawnFrom));
    }
    // Together with the checks in the loop, this rules out further sizes beyond those listed.
    EXPECT_EQ(sizes.size(), static_cast<qsizetype>(std::size(cases)));
}

TEST(AppIconSvg, IsAStandaloneSvgOfTheSameDrawing)
{
    // The document is read back as XML and its rectangles are painted into a picture, which must
    // then equal the 32 by 32 icon.
    const QByteArray svg = AppIconSvg();
    ASSERT_TRUE(svg.startsWith("<?xml"));
    QXmlStreamReader reader(svg);
    QImage drawn(32, 32, QImage::Format_ARGB32);
    // A new QImage has undefined content. Clearing it makes places that no rectangle covers show
    // up as transparent.
    drawn.fill(Qt::transparent);
    int roots = 0;
    while (!reader.atEnd()) {
        // Text, comments and end tags carry nothing to draw.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("svg")) {
            // Counts svg elements at any depth, so a nested one would fail the check for a single
            // root as well.
            ++roots;
            EXPECT_EQ(reader.namespaceUri(), QLatin1String("http://www.w3.org/2000/svg"));
            EXPECT_EQ(reader.attributes().value("version"), QLatin1String("1.1"));
            EXPECT_EQ(reader.attributes().value("viewBox"), QLatin1String("0 0 32 32"));
        } else if (reader.name() == QLatin1String("rect")) {
            const auto attributes = reader.attributes();
            // A missing x or y reads as 0, which is also its default in SVG. Coordinates that are
            // not whole numbers read as 0 too and would spoil the picture.
            const QRect rect(attributes.value("x").toInt(), attributes.value("y").toInt(),
                             attributes.value("width").toInt(),
                             attributes.value("height").toInt());
            const QColor fill(attributes.value("fill").toString());
            ASSERT_TRUE(fill.isValid());
            // The painter lives for this statement only, so none is active when the picture is
            // compared. Rectangles are painted in document order, later ones over earlier ones, as
            // an SVG viewer does.
            QPainter(&drawn).fillRect(rect, fill);
        }
    }
    // The loop also ends on a parse error, as atEnd() is then true, so a broken document shows
    // only here.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(roots, 1);
    EXPECT_TRUE(IsBlockEnlargement(drawn, AppIconPicture(32), 1));
}

TEST(CrispPictures, EnlargementRepeatsWholePixels)
{
    // Neighbouring pixels of clashing colours and alpha, where any smoothing would show.
    QImage fixture(3, 2, QImage::Format_ARGB32);
    fixture.setPixel(0, 0, kBlack);
    fixture.setPixel(1, 0, kWhite);
    fixture.setPixel(2, 0, kTransparent);
    fixture.setPixel(0, 1, kRed);
    fixture.setPixel(1, 1, kTransparent);
    fixture.setPixel(2, 1, kNavy);
    // Replaces the clear pixel set above, so the fixture holds opaque, clear and half transparent
    // pixels side by side.
    fixture.setPixel(1, 1, 0x80FF8000); // half transparent
    // Any format of the source, one pixel or one row at a time.
    for (QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        const QImage source = fixture.convertToFormat(format);
        // The expectation comes from the converted source, not from the fixture: RGB32 has no
        // alpha, and premultiplying can round the colours of the half transparent pixel. Comparing
        // with the fixture would blame the enlargement for these changes.
        const QImage colours = source.convertToFormat(QImage::Format_ARGB32);
        for (int factor : {1, 2, 3, 4, 16}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << ", factor " << factor);
            EXPECT_TRUE(IsBlockEnlargement(ScaledByWholePixels(source, factor), colours, factor));
        }
    }
    const QImage indexed = ScaledByWholePixels(AppIconPicture(16), 3);
    // An indexed source stays indexed when enlarged, so the icon keeps its small colour table.
    EXPECT_EQ(indexed.format(), QImage::Format_Indexed8);
    EXPECT_TRUE(IsBlockEnlargement(indexed, AppIconPicture(16), 3));
    // A factor of 0 or a null source gives a null image.
    EXPECT_TRUE(ScaledByWholePixels(fixture, 0).isNull());
    EXPECT_TRUE(ScaledByWholePixels(QImage(), 2).isNull());
}

TEST(CrispPictures, HighDensityScreensGetExactEnlargements)
{
    const QImage picture = ToolbarPicture(kRecord);
    const QIcon icon = CrispIcon(picture);
    for (qreal ratio : {2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        // The size is in logical pixels: 16 by 15 at ratio 2 gives 32 by 30 real ones, and 48 by
        // 45 at ratio 3. Were the icon to hold only the small picture, Qt would not have these to
        // give.
        const QPixmap pixmap = icon.pixmap(QSize(16, 15), ratio);
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_TRUE(IsBlockEnlargement(pixmap.toImage(), picture, static_cast<int>(ratio)));
    }
}

// Draws every picture enlarged into one sheet in the build folder, to be looked at: the tool
// bar as shown (normal and disabled), then 8 times enlarged; the pin up and down; the icon.
// Beside it the icon's SVG document.
TEST(PictureSheet, DrawsEveryPictureEnlarged)
{
    const int gap = 8;
    const QColor face(0xD4, 0xD0, 0xC8);
    // Six columns of 128 plus a gap each and one gap at the left make 824 wide. The height of 718
    // is a sum with room to spare for the rows below.
    QImage sheet(6 * (128 + gap) + gap, 2 * 15 + 2 * 120 + 3 * 128 + 8 * gap,
                 QImage::Format_ARGB32);
    // Sets the undefined pixels of the new image, and gives the transparent parts of the pictures
    // a tool bar's grey to show through.
    sheet.fill(face);
    QPainter painter(&sheet);
    int x = gap;
    for (int command : MainToolbarCommands()) {
        const QIcon icon = CrispIcon(ToolbarPicture(command));
        painter.drawPixmap(x, gap, icon.pixmap(QSize(16, 15)));
        // The disabled look stands beside the normal one: 16 pixels of picture and 8 of gap.
        painter.drawPixmap(x + 24, gap, icon.pixmap(QSize(16, 15), QIcon::Disabled));
        painter.drawImage(x, 15 + 2 * gap, ScaledByWholePixels(ToolbarPicture(command), 8));
        // Qt makes the disabled look at its normal size first; enlarging that result shows its
        // pixels as they are.
        const QImage disabled = icon.pixmap(QSize(16, 15), QIcon::Disabled).toImage();
        painter.drawImage(x, 15 + 120 + 3 * gap, ScaledByWholePixels(disabled, 8));
        x += 128 + gap;
    }
    // Below both enlarged rows: the second starts at 15 + 120 + 24 = 159 and ends at 279, and one
    // gap more gives 287.
    const int y = 15 + 240 + 4 * gap;
    painter.drawImage(gap, y, ScaledByWholePixels(PinPicture(false), 8));
    painter.drawImage(gap, y + 80 + gap, ScaledByWholePixels(PinPicture(true), 8));
    // Right of the enlarged pin, which is 14 * 8 = 112 wide: 8 + 112 + 8 = 128.
    painter.drawPixmap(gap + 112 + gap, y, PinIcon().pixmap(QSize(14, 10)));
    painter.drawImage(gap + 136 + 2 * gap, y, ScaledByWholePixels(AppIconPicture(16), 8));
    // Factor 4 makes the large icon 128 wide, as factor 8 does for the small one. That one starts
    // at 160 and ends at 288, so this one starts at 296.
    painter.drawImage(gap + 264 + 3 * gap, y, ScaledByWholePixels(AppIconPicture(32), 4));
    int iconX = gap + 392 + 4 * gap;
    for (int size : {16, 32, 48, 64, 128}) {
        painter.drawPixmap(iconX, y, AppIcon().pixmap(QSize(size, size)));
        // The sizes differ, so each step is the width just drawn plus a gap: from 432 the next
        // icons start at 456, 496, 552 and 624.
        iconX += size + gap;
    }
    // Ends the painting before the sheet is saved.
    painter.end();
    EXPECT_TRUE(sheet.save(QStringLiteral(PLINKOR_BINARY_DIR "/pictures.png")));

    QFile svg(QStringLiteral(PLINKOR_BINARY_DIR "/plinkor.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    // write() gives the number of bytes taken, or -1 on an error, so an incomplete file fails too.
    EXPECT_EQ(svg.write(AppIconSvg()), AppIconSvg().size());
}

} // namespace
