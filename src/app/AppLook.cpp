/*
 * Installs the font substitutes, then the Fusion style if Qt can create it.
 */
#include "app/AppLook.h"

#include "platform/Fonts.h"

#include <QApplication>
#include <QStyleFactory>

void SetUpApplicationLook()
{
    InstallFontSubstitutes();
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
}
