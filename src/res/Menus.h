#pragma once

#include "platform/Texts.h"

class QMenu;
class QWidget;

// String 101: the about item.
inline constexpr const char* kAboutItemText = PLINKOR_TEXT("Plinkor", "ﾊﾞｰｼﾞｮﾝ情報(&A)...");

// The keep command's item: what was played since start, the last take or the last keep becomes
// the take.
inline constexpr const char* kKeepItemText = PLINKOR_TEXT("Plinkor", "今の演奏をテイクにする(&K)");

// The pop-up of menu 135: its item "設定(&S)" (the setup command), the keep command below it
// (what was just played becomes the take), and, as this platform's window menus cannot be
// extended, the about item after a separator. The caller owns it.
QMenu* CreatePopupMenu135(QWidget* parent);
