#include "res/Menus.h"

#include "platform/QtTexts.h"
#include "platform/Texts.h"

#include <QMenu>

QMenu* CreatePopupMenu135(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menu135"));
    menu->addAction(TranslateText(PLINKOR_TEXT("Plinkor", "設定(&S)")))
        ->setObjectName(QStringLiteral("cmd32772"));
    menu->addSeparator();
    menu->addAction(TranslateText(kAboutItemText))->setObjectName(QStringLiteral("cmd16"));
    return menu;
}
