/*
 * Lists the main toolbar's commands in order and draws the picture for each command id. Both
 * functions use the same id constants, so each listed command has a picture. The pictures are
 * letter art of 16 columns by 15 rows, turned into an image by ImageFromArt at each request;
 * nothing is cached here.
 */
#include "res/Pictures.h"
#include "res/PixelArt.h"

namespace {

// These ids are the only link between the list of commands and the pictures. They must all differ,
// since two equal values would give the switch below a duplicate case, which does not compile.
constexpr int kPlayCommand = 32779;
constexpr int kRecordCommand = 1041;
constexpr int kStopCommand = 32780;
constexpr int kSaveCommand = 1042;
constexpr int kAllNotesOffCommand = 1040;
constexpr int kSetupCommand = 32772;

// A black triangle pointing right, its tip at (11, 7).
QImage PlayPicture()
{
    // The left edge stays in column 3 while the rows are 1, 3, 5, 6, 8 and 9 pixels wide down to
    // row 7, then shrink in mirror order.
    return ImageFromArt({
        "................",
        "................",
        "...K............",
        "...KKK..........",
        "...KKKKK........",
        "...KKKKKK.......",
        "...KKKKKKKK.....",
        "...KKKKKKKKK....",
        "...KKKKKKKK.....",
        "...KKKKKK.......",
        "...KKKKK........",
        "...KKK..........",
        "...K............",
        "................",
        "................",
    });
}

// A red disc of radius 5 around (7, 7).
QImage RecordPicture()
{
    // The half-width follows the circle: 3 rows from the centre it is sqrt(25 - 9) = 4, so the row
    // is 9 wide. The outermost rows are 5 wide, where the formula would leave a single pixel.
    return ImageFromArt({
        "................",
        "................",
        ".....RRRRR......",
        "....RRRRRRR.....",
        "...RRRRRRRRR....",
        "..RRRRRRRRRRR...",
        "..RRRRRRRRRRR...",
        "..RRRRRRRRRRR...",
        "..RRRRRRRRRRR...",
        "..RRRRRRRRRRR...",
        "...RRRRRRRRR....",
        "....RRRRRRR.....",
        ".....RRRRR......",
        "................",
        "................",
    });
}

// A black 9 × 9 square around (7, 7).
QImage StopPicture()
{
    // Columns and rows 3 to 11, the same span across as the play triangle, so the two look equally
    // wide side by side.
    return ImageFromArt({
        "................",
        "................",
        "................",
        "...KKKKKKKKK....",
        "...KKKKKKKKK....",
        "...KKKKKKKKK....",
        "...KKKKKKKKK....",
        "...KKKKKKKKK....",
        "...KKKKKKKKK....",
        "...KKKKKKKKK....",
        "...KKKKKKKKK....",
        "...KKKKKKKKK....",
        "................",
        "................",
        "................",
    });
}

// A floppy disk: navy case, metal shutter with its window at the top, white label below.
QImage SavePicture()
{
    // The outline runs from 1 to 13 both ways, which centres it on (7, 7) like the disc and the
    // square. The shutter's window is the 2 × 2 black patch right of its middle.
    return ImageFromArt({
        "................",
        ".KKKKKKKKKKKKK..",
        ".KNNSSSSSSSNNK..",
        ".KNNSSSSKKSNNK..",
        ".KNNSSSSKKSNNK..",
        ".KNNSSSSSSSNNK..",
        ".KNNNNNNNNNNNK..",
        ".KNNNNNNNNNNNK..",
        ".KNWWWWWWWWWNK..",
        ".KNWDDDDDDDWNK..",
        ".KNWWWWWWWWWNK..",
        ".KNWDDDDDDDWNK..",
        ".KNWWWWWWWWWNK..",
        ".KKKKKKKKKKKKK..",
        "................",
    });
}

// An eighth note struck through by a red stroke from top left to bottom right.
QImage AllNotesOffPicture()
{
    // Art has a single layer, so the stroke replaces the note's pixels where they cross. In rows 2
    // to 12 it covers three columns centred on the row's own number: row 7 has red in columns 6 to
    // 8, which hides the stem in column 8.
    return ImageFromArt({
        "................",
        ".RR.....K.......",
        ".RRR....KK......",
        "..RRR...KKK.....",
        "...RRR..K.KK....",
        "....RRR.K..K....",
        ".....RRRK..K....",
        "......RRR..K....",
        "......KRRR.K....",
        ".....KKKRRR.....",
        "....KKKKKRRR....",
        "....KKKK..RRR...",
        "....KKK....RRR..",
        "............RR..",
        "................",
    });
}

// A hammer leaning to the right: steel head at the top right, wooden handle to the bottom left.
QImage SetupPicture()
{
    // White on the head's upper left edge and grey on its lower right make it look lit from the
    // top left; the handle's olive and maroon halves do the same. The handle moves one column left
    // with each row down.
    return ImageFromArt({
        "................",
        ".......KK.......",
        "......KSDK......",
        ".....KWSSDK.....",
        "......KWSSDK....",
        ".......KWSSDK...",
        ".......KOWSSDK..",
        "......KOMKWSSDK.",
        ".....KOMK.KWDK..",
        "....KOMK...KK...",
        "...KOMK.........",
        "..KOMK..........",
        ".KOMK...........",
        "..KK............",
        "................",
    });
}

} // namespace

// A command added here also needs a case in ToolbarPicture, or its picture comes back null.
std::vector<int> MainToolbarCommands()
{
    return {kPlayCommand,     kRecordCommand,      kStopCommand,
            kSaveCommand,     kAllNotesOffCommand, kSetupCommand};
}

QImage ToolbarPicture(int commandId)
{
    switch (commandId) {
    case kPlayCommand:
        return PlayPicture();
    case kRecordCommand:
        return RecordPicture();
    case kStopCommand:
        return StopPicture();
    case kSaveCommand:
        return SavePicture();
    case kAllNotesOffCommand:
        return AllNotesOffPicture();
    case kSetupCommand:
        return SetupPicture();
    // An unknown id is not treated as an error: the caller gets a null image and can tell by
    // isNull().
    default:
        return QImage();
    }
}
