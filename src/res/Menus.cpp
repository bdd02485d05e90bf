#include "res/Menus.h"

#include <QMenu>

QMenu* CreatePopupMenu135(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menu135"));
    menu->addAction(QString::fromUtf8("設定(&S)"))->setObjectName(QStringLiteral("cmd32772"));
    menu->addSeparator();
    menu->addAction(QString::fromUtf8(kAboutItemText))->setObjectName(QStringLiteral("cmd16"));
    return menu;
}
