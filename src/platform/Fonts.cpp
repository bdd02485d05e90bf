#include "platform/Fonts.h"

#include <QFont>
#include <QString>

void InstallFontSubstitutes()
{
    QFont::insertSubstitutions(QString::fromUtf8(kDialogFontFace),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QString::fromUtf8(kFixedFontFace),
                               {QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")});
}
