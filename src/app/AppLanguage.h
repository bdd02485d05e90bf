#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

// The languages the program speaks: Japanese, its own, and English.
enum class AppLanguage { Japanese, English };

// The language for the system's user-interface languages, most preferred first, as
// QLocale::uiLanguages() gives them (from LANGUAGE, LC_ALL, LC_MESSAGES and LANG): the first
// entry that is Japanese, English or the C/POSIX locale decides, and the C/POSIX locale speaks
// the program's own language. With none of them, English.
AppLanguage ChooseAppLanguage(const QStringList& uiLanguages);

// The folders to look for the program's translation files in, for the program in appDir: the
// build tree keeps them in appDir/translations, an installed program in share/plinkor/translations
// beside its bin folder.
QStringList ProgramTranslationFolders(const QString& appDir);

// The translations of one language, installed in the application for as long as the object
// lives: the program's own (Japanese needs none, its texts are Japanese) and Qt's own, so that
// Qt's dialogs and buttons speak the same language.
class CAppTranslations {
public:
    CAppTranslations() = default;
    ~CAppTranslations();
    CAppTranslations(const CAppTranslations&) = delete;
    CAppTranslations& operator=(const CAppTranslations&) = delete;

    // Loads and installs them; the program's own file is looked for in the folders given.
    void Install(AppLanguage language, const QStringList& programFolders);

    // What Install found: false when the program's own file is missing (its texts stay
    // Japanese).
    bool ProgramTranslated() const { return m_programInstalled; }

private:
    void Remove();

    QTranslator m_program;
    QTranslator m_qt;
    bool m_programInstalled = false;
    bool m_qtInstalled = false;
};

// The language the program speaks on this system, installed: Install with the language the
// system asks for and the folders of the running program. A missing file of the program's own
// is reported in one line on standard error.
void SetUpApplicationLanguage(CAppTranslations& translations);
