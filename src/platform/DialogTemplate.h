#pragma once

#include <cstddef>

// A dialog template as data: the dialog's caption, font and size, and its controls with their
// rectangles in dialog units, in template order. Dialog units become pixels with the base
// units of the dialog font (7 x 12 for 9-point text at 96 dpi): x * 7 / 4, y * 12 / 8.
enum class ControlKind {
    Label,        // static text
    RadioButton,  // automatic radio button
    CheckBox,     // automatic check box
    GroupBox,     // a frame with a caption
    DropDownList, // a drop-down list: the height is that of the list when dropped
    Edit,         // a one-line edit box
    UpDown,       // arrows that step a position
    Trackbar,     // a slider
    PushButton,
    DefPushButton, // the default push button
    Icon,          // the program icon
};

enum ControlStyle : unsigned {
    kStyleNone = 0,
    kGroupStart = 1u << 0,  // first control of a group (radio buttons)
    kTabStop = 1u << 1,
    kAlignRight = 1u << 2,  // text aligned right
    kAlignCenter = 1u << 3, // text centred
    kReadOnly = 1u << 4,    // edit box
    kVertical = 1u << 5,    // up-down or trackbar
    kHorizontal = 1u << 6,  // up-down or trackbar
    kBuddy = 1u << 7,       // up-down: takes the previous control as buddy, writes its position
                            // there as an integer and sits at the buddy's right edge
    kArrowKeys = 1u << 8,   // up-down: the arrow keys step it while its buddy has the focus
    kNumber = 1u << 9,      // edit box: digits only
    kSunken = 1u << 10,     // label: sunken frame
};

struct DialogControl {
    int id; // -1 for a label
    ControlKind kind;
    int x, y, cx, cy;
    const char* text;
    unsigned style;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int pointSize;
    const char* face;
    int cx, cy;
    const DialogControl* controls;
    std::size_t controlCount;
};

// Dialog units to pixels for the base units 7 x 12.
constexpr int DialogUnitsToPixelsX(int x)
{
    return x * 7 / 4;
}
constexpr int DialogUnitsToPixelsY(int y)
{
    return y * 12 / 8;
}
