// The translation files: each Linguist file holds every text marked in the code, each with a
// finished translation and nothing left over, and the compiled file the program loads gives
// each of them; and the language chosen for the system's user-interface languages.
#include "app/AppLanguage.h"
#include "platform/Texts.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

struct Message {
    QString context;
    QString source;
    QString translation;
    QString type; // "" when finished, else unfinished, vanished or obsolete
};

std::vector<Message> ReadLinguistFile(const QString& path)
{
    std::vector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            if (xml.isEndElement() && xml.name() == QLatin1String("message"))
                messages.push_back(current);
            continue;
        }
        if (xml.name() == QLatin1String("context")) {
            context.clear();
        } else if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            current = Message{context, {}, {}, {}};
        } else if (xml.name() == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            current.translation = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

QString LinguistFile(const char* language)
{
    return QStringLiteral(PLINKOR_SOURCE_DIR "/translations/plinkor_%1.ts")
        .arg(QLatin1String(language));
}

// The mnemonic letter of a text ("&S" in "設定(&S)" or "&Settings"), or none.
int MnemonicCount(const QString& text)
{
    return static_cast<int>(text.count(QRegularExpression(QStringLiteral("&[^&]"))));
}

QStringList Placeholders(const QString& text)
{
    QStringList found;
    auto it = QRegularExpression(QStringLiteral("%\\d")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

} // namespace

// lupdate, run over the code as the update target runs it, on a copy of the Linguist file: a
// text marked in the code but not translated comes in unfinished, a translated text no longer in
// the code is marked vanished.
TEST(Translations, TheEnglishFileTranslatesEveryTextInTheCodeAndNothingElse)
{
    CTempDir dir;
    const QString copy = QString::fromStdString(dir.File("plinkor_en.ts"));
    ASSERT_TRUE(QFile::copy(LinguistFile("en"), copy));
    QStringList arguments = QString::fromUtf8(PLINKOR_LUPDATE_OPTIONS).split(u'|');
    arguments << QStringLiteral(PLINKOR_SOURCE_DIR "/src") << QStringLiteral("-ts") << copy;
    QProcess lupdate;
    lupdate.start(QStringLiteral(PLINKOR_LUPDATE), arguments);
    ASSERT_TRUE(lupdate.waitForFinished(60000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    const std::vector<Message> messages = ReadLinguistFile(copy);
    ASSERT_GE(messages.size(), 30u);
    for (const Message& m : messages) {
        SCOPED_TRACE(m.source.toStdString());
        EXPECT_EQ(m.context.toStdString(), kTextContext) << "the translator looks only there";
        EXPECT_EQ(m.type.toStdString(), "") << "a gap in the translation";
        EXPECT_FALSE(m.translation.isEmpty());
        EXPECT_EQ(MnemonicCount(m.translation), MnemonicCount(m.source))
            << m.translation.toStdString();
        EXPECT_EQ(Placeholders(m.translation).join(u' ').toStdString(),
                  Placeholders(m.source).join(u' ').toStdString());
        EXPECT_FALSE(m.translation.contains(
            QRegularExpression(QStringLiteral("[\\x{3000}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"))))
            << m.translation.toStdString();
    }
    // Nothing changed but what lupdate would change: the file in the repository is up to date.
    QFile original(LinguistFile("en"));
    QFile updated(copy);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && updated.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), updated.readAll())
        << "run the plinkor_update_translations target";
}

// The compiled file beside the program gives the Linguist file's translation of every text.
TEST(Translations, TheCompiledEnglishFileGivesEveryTranslation)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral("plinkor_en"),
                                QStringLiteral(PLINKOR_BINARY_DIR "/translations")));
    const std::vector<Message> messages = ReadLinguistFile(LinguistFile("en"));
    ASSERT_GE(messages.size(), 30u);
    for (const Message& m : messages)
        EXPECT_EQ(translator.translate(kTextContext, m.source.toUtf8().constData()).toStdString(),
                  m.translation.toStdString());
}

TEST(Translations, TheLanguageFollowsTheFirstUserInterfaceLanguageThatIsJapaneseEnglishOrC)
{
    struct Case {
        QStringList uiLanguages;
        AppLanguage language;
    };
    const Case cases[] = {
        {{"ja-JP", "ja-Jpan-JP", "ja"}, AppLanguage::Japanese},
        {{"C"}, AppLanguage::Japanese},
        {{"POSIX"}, AppLanguage::Japanese},
        {{"en-US", "en-Latn-US", "en"}, AppLanguage::English},
        {{"en-GB", "en-Latn-GB"}, AppLanguage::English},
        {{"de-DE", "de-Latn-DE", "de"}, AppLanguage::English},
        // LANGUAGE=fr:ja: French is not there, Japanese comes next.
        {{"fr", "fr-Latn-FR", "fr-FR", "ja", "ja-Jpan-JP", "ja-JP"}, AppLanguage::Japanese},
        // LANGUAGE=en with LANG=ja_JP.UTF-8.
        {{"en", "en-Latn-US", "en-US"}, AppLanguage::English},
        {{}, AppLanguage::English},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseAppLanguage(c.uiLanguages), c.language)
            << c.uiLanguages.join(u',').toStdString();
}

// An installed program finds its files in share/plinkor/translations beside its bin folder, a
// built one in translations/ beside itself, wherever either tree is.
TEST(Translations, TheProgramLooksBesideItselfAndInTheInstalledTree)
{
    EXPECT_EQ(ProgramTranslationFolders(QStringLiteral("/opt/x/bin")).join(u' ').toStdString(),
              "/opt/x/bin/translations /opt/x/share/plinkor/translations");
}
