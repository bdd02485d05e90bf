/*
 * Keeps the layouts of the about box and the main window in constant tables and finds one by its
 * id. Each template refers to a control table and takes its count from std::size, so a new row
 * needs no count changed by hand. The tables last as long as the program, and so does the
 * reference handed out.
 */
#include "res/DialogTemplates.h"

#include "platform/Texts.h"

#include <cstdlib>
#include <iterator>

namespace {

constexpr const char* kDialogFace = "ＭＳ Ｐゴシック";
using K = ControlKind;

// After id and kind come x, y, width and height. Ids must agree with MainControlId; the labels
// carry -1. Each kBuddy up-down follows its edit box and lies inside it: 1060 spans 35 to 44
// within 1057's 21 to 45. The drop-down lists' heights reach below the window's 91 units (43 + 180
// = 223), so they are more than the closed box.
constexpr DialogControl kMainControls[] = {
    {500, K::RadioButton, 5, 6, 20, 8, "+2", kGroupStart},
    {501, K::RadioButton, 5, 16, 20, 8, "+1", kStyleNone},
    {502, K::RadioButton, 5, 26, 20, 8, " 0", kStyleNone},
    {503, K::RadioButton, 5, 36, 20, 8, "-1", kStyleNone},
    // One unit narrower than its group, so that it ends where the label "Ch" begins.
    {504, K::RadioButton, 5, 46, 19, 8, "-2", kStyleNone},
    {-1, K::Label, 24, 45, 9, 8, "Ch", kAlignRight},
    {1051, K::DropDownList, 34, 43, 22, 162, "", kTabStop},
    {1049, K::DropDownList, 57, 43, 74, 180, "", kTabStop},
    {-1, K::Label, 5, 61, 15, 8, "Shift", kAlignRight},
    {1057, K::Edit, 21, 59, 24, 12, "", kAlignRight | kReadOnly | kTabStop},
    {1060, K::UpDown, 35, 59, 9, 11, "", kVertical | kBuddy | kArrowKeys},
    {-1, K::Label, 48, 61, 11, 8, "Vel", kAlignRight},
    {1055, K::Edit, 60, 59, 24, 12, "", kAlignRight | kReadOnly | kTabStop},
    {1059, K::UpDown, 73, 59, 9, 11, "", kVertical | kBuddy | kArrowKeys},
    {-1, K::Label, 86, 61, 16, 8, "Bank", kAlignRight},
    {1052, K::Edit, 103, 59, 14, 12, "", kAlignRight | kTabStop},
    {1054, K::Edit, 117, 59, 14, 12, "", kAlignRight | kTabStop},
    {1010, K::DropDownList, 5, 74, 126, 65, "", kTabStop},
    {-1, K::Label, 140, 57, 13, 8, "Pan", kStyleNone},
    {1050, K::UpDown, 154, 56, 26, 9, "", kHorizontal | kArrowKeys},
    {-1, K::Label, 140, 67, 13, 8, "Rev", kStyleNone},
    {1061, K::UpDown, 154, 66, 26, 9, "", kHorizontal | kArrowKeys},
    {-1, K::Label, 140, 77, 13, 8, "Crs", kStyleNone},
    {1062, K::UpDown, 154, 76, 26, 9, "", kHorizontal | kArrowKeys},
    {-1, K::Label, 190, 50, 10, 8, "Vol", kStyleNone},
    {1038, K::Trackbar, 190, 4, 10, 46, "", kVertical | kTabStop},
    {-1, K::Label, 203, 50, 19, 8, "Pitch", kStyleNone},
    {1039, K::Trackbar, 204, 4, 10, 46, "", kVertical | kTabStop},
    {1056, K::PushButton, 214, 24, 6, 6, "", kTabStop},
};

// Everything has to fit the template's 143 by 53 units: the longest label ends at 33 + 105 = 138,
// the button at 33 + 14 = 47.
constexpr DialogControl kAboutControls[] = {
    {128, K::Icon, 8, 8, 20, 20, "", kStyleNone},
    {-1, K::Label, 56, 7, 55, 8, "Plinkor Ver.0.701", kStyleNone},
    {-1, K::Label, 33, 18, 105, 8, "(C) The Plinkor developers", kStyleNone},
    {1, K::DefPushButton, 49, 33, 50, 14, "OK", kTabStop},
};

constexpr DialogTemplate kTemplates[] = {
    {kIddAbout, PLINKOR_TEXT("Plinkor", "ﾊﾞｰｼﾞｮﾝ情報"), 9, kDialogFace, 143, 53, kAboutControls,
     std::size(kAboutControls)},
    {kIddMain, "Plinkor", 9, kDialogFace, 227, 91, kMainControls, std::size(kMainControls)},
};

} // namespace

// A reference cannot say "not found", so an id without a template ends the program; pass only
// DialogId values.
const DialogTemplate& FindDialogTemplate(int id)
{
    for (const DialogTemplate& t : kTemplates)
        if (t.id == id) return t;
    std::abort(); // a resource the program does not have
}
