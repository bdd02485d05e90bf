#pragma once

#include "platform/Texts.h"

class QMenu;
class QWidget;

// String 101: the about item.
inline constexpr const char* kAboutItemText = PLINKOR_TEXT("Plinkor", "ﾊﾞｰｼﾞｮﾝ情報(&A)...");

// The pop-up of menu 135: its item "設定(&S)" (the setup command), and, as this platform's
// window menus cannot be extended, the about item after a separator. The caller owns it.
QMenu* CreatePopupMenu135(QWidget* parent);
