#include "res/Pictures.h"
#include "res/PixelArt.h"

QImage PinPicture(bool down)
{
    // Up: the pin lies on its side, needle to the left, red knob to the right. Down: the same
    // pin moved left, its needle stuck in the board at the left edge.
    if (down) {
        return ImageFromArt({
            "..............",
            ".D......KK....",
            ".D......KRK...",
            ".D.KKKKKKRRK..",
            ".DSKWWWWKRRK..",
            ".DSKSSSSKRMK..",
            ".D.KKKKKKRMK..",
            ".D......KMK...",
            ".D......KK....",
            "..............",
        });
    }
    return ImageFromArt({
        "..............",
        ".........KK...",
        ".........KRK..",
        "....KKKKKKRRK.",
        "SSSSKWWWWKRRK.",
        "DDDDKSSSSKRMK.",
        "....KKKKKKRMK.",
        ".........KMK..",
        ".........KK...",
        "..............",
    });
}

QIcon PinIcon()
{
    QIcon icon;
    AddCrispPixmaps(icon, PinPicture(false), QIcon::Off);
    AddCrispPixmaps(icon, PinPicture(true), QIcon::On);
    return icon;
}
