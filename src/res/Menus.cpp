/*
 * Builds the pop-up menu with texts translated at creation. No action is connected here; each
 * command has an object name, such as cmdKeep, that identifies it whatever the language.
 */
#include "res/Menus.h"

#include "platform/QtTexts.h"
#include "platform/Texts.h"

#include <QMenu>

QMenu* CreatePopupMenu135(QWidget* parent)
{
    // With a parent given, Qt deletes the menu along with it.
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menu135"));
    menu->addAction(TranslateText(PLINKOR_TEXT("Plinkor", "設定(&S)")))
        ->setObjectName(QStringLiteral("cmd32772"));
    QAction* keep = menu->addAction(TranslateText(kKeepItemText));
    keep->setObjectName(QStringLiteral("cmdKeep"));
    keep->setShortcut(QKeySequence(Qt::Key_F8));
    // F8 reaches the window's key hook; the menu only shows the key.
    keep->setShortcutContext(Qt::WidgetShortcut);
    menu->addSeparator();
    menu->addAction(TranslateText(kAboutItemText))->setObjectName(QStringLiteral("cmd16"));
    return menu;
}
