/*
 * Describes the two setup pages as constant tables and hands one out by its resource id. Each page
 * is an array of controls, giving id, kind, position, size, text and style, and its entry in
 * kSetupTemplates ties that array and its length to the page's title and size. A lookup walks the
 * entries and returns a reference into the table, so the caller neither owns nor frees anything.
 */
#include "res/SetupTemplates.h"

#include "platform/Fonts.h"
#include "platform/Texts.h"

#include <cstdlib>
#include <iterator>

namespace {

using K = ControlKind;

// Order matters: kGroupStart on 300 opens the radio group, and the next one, on the frame after
// 302, closes it. Ids need be unique only within a page: 1068 is a folder button here and the
// tempo field on the recording page.
constexpr DialogControl kGeneralControls[] = {
    {300, K::RadioButton, 13, 18, 36, 12, PLINKOR_TEXT("Plinkor", "橙色(&A)"), kGroupStart},
    {301, K::RadioButton, 13, 32, 36, 12, PLINKOR_TEXT("Plinkor", "緑色(&G)"), kStyleNone},
    {302, K::RadioButton, 13, 46, 42, 12, PLINKOR_TEXT("Plinkor", "その他(&O)"), kStyleNone},
    {-1, K::GroupBox, 5, 1, 88, 75, PLINKOR_TEXT("Plinkor", "液晶バックライト"), kGroupStart},
    {1066, K::PushButton, 56, 43, 31, 16, PLINKOR_TEXT("Plinkor", "参照(&R)"), kTabStop},
    {1067, K::Label, 14, 63, 70, 9, "", kGroupStart},
    {-1, K::GroupBox, 6, 82, 190, 33, PLINKOR_TEXT("Plinkor", "ファイル保存時に標準で開くフォルダ"),
     kStyleNone},
    {1081, K::Edit, 13, 95, 146, 12, "", kTabStop},
    {1068, K::PushButton, 160, 93, 31, 16, PLINKOR_TEXT("Plinkor", "参照(&F)"), kTabStop},
};

constexpr unsigned kNumberEdit = kTabStop | kAlignRight;

// Each label stands just before the field it captions. The near-twin captions mark different
// access keys: V&el takes E and Ve&l takes L, T&one takes O and To&ne takes N.
constexpr DialogControl kRecordControls[] = {
    {-1, K::Label, 14, 27, 29, 10, PLINKOR_TEXT("Plinkor", "テンポ(&T)"), kGroupStart},
    {1068, K::Edit, 44, 25, 15, 12, "", kNumberEdit},
    {-1, K::Label, 17, 41, 24, 10, PLINKOR_TEXT("Plinkor", "拍子(&B)"), kGroupStart},
    {1069, K::Edit, 44, 39, 15, 12, "", kNumberEdit},
    {-1, K::Label, 13, 55, 31, 10, PLINKOR_TEXT("Plinkor", "分解能(&V)"), kGroupStart},
    {1070, K::Edit, 44, 53, 15, 12, "", kNumberEdit | kReadOnly},
    {-1, K::Label, 79, 21, 9, 10, "&Ch", kGroupStart},
    {1071, K::Edit, 91, 19, 15, 12, "", kNumberEdit | kReadOnly},
    {-1, K::Label, 75, 35, 15, 10, "&Prog", kGroupStart},
    {1072, K::Edit, 91, 33, 15, 12, "", kNumberEdit | kReadOnly},
    {-1, K::Label, 77, 49, 11, 10, "V&el", kGroupStart},
    {1073, K::Edit, 91, 47, 15, 12, "", kNumberEdit},
    {-1, K::Label, 71, 63, 17, 10, "T&one", kGroupStart},
    {1074, K::Edit, 91, 61, 15, 12, "", kNumberEdit},
    {-1, K::GroupBox, 68, 7, 144, 71, PLINKOR_TEXT("Plinkor", "メトロノーム"), kStyleNone},
    {1075, K::CheckBox, 113, 24, 96, 10, PLINKOR_TEXT("Plinkor", "メトロノームを使用しない(&M)"),
     kTabStop},
    {1076, K::CheckBox, 113, 43, 62, 10, PLINKOR_TEXT("Plinkor", "拍の頭を強調(&A)"), kTabStop},
    {-1, K::Label, 121, 59, 11, 10, "Ve&l", kGroupStart},
    {1077, K::Edit, 135, 57, 15, 12, "", kNumberEdit},
    {-1, K::Label, 152, 59, 17, 10, "To&ne", kGroupStart},
    {1078, K::Edit, 171, 57, 15, 12, "", kNumberEdit},
    {-1, K::GroupBox, 7, 80, 205, 41, PLINKOR_TEXT("Plinkor", "その他"), kStyleNone},
    {1079, K::CheckBox, 15, 92, 57, 10, PLINKOR_TEXT("Plinkor", "倍速で録音(&D)"), kTabStop},
    {-1, K::Label, 16, 106, 190, 8,
     PLINKOR_TEXT("Plinkor", "注:PC-98シリーズで録音速度が遅くなる時にチェックして下さい。"),
     kGroupStart},
    {-1, K::GroupBox, 7, 7, 59, 71, PLINKOR_TEXT("Plinkor", "基本設定"), kStyleNone},
};

// A page must be large enough for its controls: the recording page's frames reach 7 + 205 = 212 of
// 219 across and 80 + 41 = 121 of 129 down.
constexpr DialogTemplate kSetupTemplates[] = {
    {kIddSetupGeneral, PLINKOR_TEXT("Plinkor", "一般"), 9, kDialogFontFace, 203, 125,
     kGeneralControls, std::size(kGeneralControls)},
    {kIddSetupRecord, PLINKOR_TEXT("Plinkor", "録音"), 9, kDialogFontFace, 219, 129,
     kRecordControls, std::size(kRecordControls)},
};

} // namespace

// The id must be one of the table's; any other ends the program instead of returning.
const DialogTemplate& FindSetupTemplate(int id)
{
    // Bound by reference, so that what is returned is the table's own entry and not a loop copy
    // that dies on return.
    for (const DialogTemplate& t : kSetupTemplates)
        if (t.id == id) return t;
    std::abort(); // a resource the program does not have
}
