#pragma once

// The program's pictures: the main tool bar's six button pictures, the pin of the stay-on-top
// bar and the program icon. All are pixel art drawn by our own code, and every way of showing
// them keeps them crisp: larger copies are made by repeating whole pixels, never by smoothing.

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QRgb>

#include <array>
#include <vector>

// The classic 16-colour palette, in its usual order: black, maroon, green, olive, navy,
// purple, teal, silver, grey, red, lime, yellow, blue, fuchsia, aqua, white.
const std::array<QRgb, 16>& ClassicPalette();

// Size of a main tool-bar button picture and of the pin picture.
inline constexpr int kToolbarPictureWidth = 16;
inline constexpr int kToolbarPictureHeight = 15;
inline constexpr int kPinPictureWidth = 14;
inline constexpr int kPinPictureHeight = 10;

// The commands of the main tool bar's buttons, in the order of the buttons: play, record,
// stop, save, all notes off, setup.
std::vector<int> MainToolbarCommands();

// The 16 × 15 picture of the main tool-bar button that sends commandId, with a transparent
// background (every pixel fully opaque or fully transparent); a null image for any other id.
QImage ToolbarPicture(int commandId);

// The 14 × 10 picture of the pin bar's one button (command 1064, stay on top), with a
// transparent background: the pin lying on its side while the button is up, pushed into the
// board while it is down.
QImage PinPicture(bool down);

// The pin button's icon: the up look for the unchecked state, the down look for the checked
// one, with crisp copies for high-density screens.
QIcon PinIcon();

// The program icon, a close-up of three white piano keys with two black keys, as a picture
// in the 16 colours of ClassicPalette(): 16 × 16 or 32 × 32 pixels; a null image for other
// sizes.
QImage AppIconPicture(int size);

// The sizes at which AppIcon() holds the program icon.
inline constexpr std::array<int, 6> kAppIconSizes{16, 32, 48, 64, 128, 256};

// The program icon at every size of kAppIconSizes, each drawn from the 32 × 32 picture (or,
// at 48, from the 16 × 16 one) by repeating whole pixels.
QIcon AppIcon();

// The same drawing as the 32 × 32 icon picture as a standalone SVG 1.1 document (UTF-8) with a
// 32 × 32 view box, for the scalable icon of the desktop's icon theme.
QByteArray AppIconSvg();

// picture enlarged factor times, each pixel becoming a factor × factor block of its colour
// (an indexed picture stays indexed, with the same colours).
QImage ScaledByWholePixels(const QImage& picture, int factor);

// An icon of picture that stays crisp on high-density screens: besides picture itself it
// holds copies enlarged 2 and 3 times by whole pixels, so that Qt picks an exact copy at
// device pixel ratios 2 and 3 instead of smoothing the small one. Disabled looks are left to
// Qt, which derives them from these.
QIcon CrispIcon(const QImage& picture);

// Adds picture and its enlarged copies to icon for the given state.
void AddCrispPixmaps(QIcon& icon, const QImage& picture, QIcon::State state = QIcon::Off);
