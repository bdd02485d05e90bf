/*
 * Looks the program's texts up in Qt's installed translations, under one context shared by both
 * overloads.
 */
#include "platform/QtTexts.h"

#include "platform/Texts.h"

#include <QByteArray>
#include <QCoreApplication>

QString TranslateText(const char* text)
{
    return QCoreApplication::translate(kTextContext, text);
}

QString TranslateText(std::string_view text)
{
    // translate() wants a terminated text.
    const QByteArray source(text.data(), static_cast<qsizetype>(text.size()));
    return QCoreApplication::translate(kTextContext, source.constData());
}
