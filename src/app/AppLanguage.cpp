/*
 * Picks Japanese or English from the system's language list and installs the matching Qt
 * translators. SetUpApplicationLanguage runs the chain: the chosen language and the candidate
 * folders go to Install, which loads the files. Two flags record which translators went in, so
 * that Remove takes out just those. The application object must exist first, since its folder is
 * asked for and the translators are installed in it.
 */
#include "app/AppLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cstdio>

namespace {

// The base names of the translation files: plinkor_en.qm, qtbase_ja.qm and so on.
constexpr const char* kProgramFileBase = "plinkor_";
constexpr const char* kQtFileBase = "qtbase_";

QString LanguageCode(AppLanguage language)
{
    return language == AppLanguage::Japanese ? QStringLiteral("ja") : QStringLiteral("en");
}

} // namespace

AppLanguage ChooseAppLanguage(const QStringList& uiLanguages)
{
    // An entry in another language is skipped, not taken as English: fr-FR followed by ja-JP gives
    // Japanese.
    for (const QString& entry : uiLanguages) {
        if (entry == QLatin1String("C") || entry == QLatin1String("POSIX"))
            return AppLanguage::Japanese;
        // "ja", "ja-JP", "ja_JP.UTF-8", "en-Latn-US": the language is the part before the first
        // separator.
        const QString language = entry.section(QRegularExpression(QStringLiteral("[-_.@]")), 0, 0);
        if (language.compare(QLatin1String("ja"), Qt::CaseInsensitive) == 0)
            return AppLanguage::Japanese;
        if (language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
            return AppLanguage::English;
    }
    return AppLanguage::English;
}

QStringList ProgramTranslationFolders(const QString& appDir)
{
    // Install takes the first file that loads, so the build tree's folder wins over the installed
    // one.
    const QDir dir(appDir);
    return {QDir::cleanPath(dir.filePath(QStringLiteral("translations"))),
            QDir::cleanPath(dir.filePath(QStringLiteral(PLINKOR_TRANSLATIONS_FROM_BIN)))};
}

CAppTranslations::~CAppTranslations()
{
    Remove();
}

void CAppTranslations::Install(AppLanguage language, const QStringList& programFolders)
{
    // Without this, a load that fails on a second call would leave the earlier language's flag
    // set.
    Remove();
    const QString code = LanguageCode(language);
    if (language != AppLanguage::Japanese) {
        for (const QString& folder : programFolders) {
            if (m_program.load(QLatin1String(kProgramFileBase) + code, folder)) {
                m_programInstalled = QCoreApplication::installTranslator(&m_program);
                break;
            }
        }
    }
    // Looked for in Japanese too, and whether or not the program's own file was found.
    if (m_qt.load(QLatin1String(kQtFileBase) + code,
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        m_qtInstalled = QCoreApplication::installTranslator(&m_qt);
}

void CAppTranslations::Remove()
{
    if (m_programInstalled) QCoreApplication::removeTranslator(&m_program);
    if (m_qtInstalled) QCoreApplication::removeTranslator(&m_qt);
    // Cleared so that a second call, such as the destructor's, does nothing.
    m_programInstalled = m_qtInstalled = false;
}

void SetUpApplicationLanguage(CAppTranslations& translations)
{
    const AppLanguage language = ChooseAppLanguage(QLocale::system().uiLanguages());
    translations.Install(language,
                         ProgramTranslationFolders(QCoreApplication::applicationDirPath()));
    // Japanese loads no program file, so its flag is false without anything being amiss.
    if (language != AppLanguage::Japanese && !translations.ProgramTranslated())
        std::fprintf(stderr, "Plinkor: the %s translation was not found; the texts stay Japanese\n",
                     qPrintable(LanguageCode(language)));
}
