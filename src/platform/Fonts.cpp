/*
 * Registers, for each of the two Japanese face names, the IPA fonts that Qt tries in order when
 * that face is missing.
 */
#include "platform/Fonts.h"

#include <QFont>
#include <QString>
#include <QStringList>

void InstallFontSubstitutes()
{
    QFont::insertSubstitutions(QString::fromUtf8(kDialogFontFace),
                               QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QString::fromUtf8(kFixedFontFace),
                               QStringList{QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")});
}
