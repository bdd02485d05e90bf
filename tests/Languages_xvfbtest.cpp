// The language the program speaks, chosen from the environment as it starts: Japanese (its own
// texts, exactly) under a Japanese locale and under C, with Qt's own dialogs in Japanese too;
// English under an English locale, with no Japanese character left in any window. The windows
// are those Languages_probe goes through, each in its own modal loop, on this test's X server;
// and the program itself opens its setup sheet in the same language.
#include "support/ChildProcess.h"
#include "support/JackServer.h"
#include "support/TempDir.h"
#include "support/XWindowTools.h"

#include <QString>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

using ::testing::Contains;
using ::testing::IsSupersetOf;
using ::testing::UnorderedElementsAre;

namespace {

// The texts each window showed, in order.
using WindowTexts = std::map<std::string, std::vector<std::string>>;

struct ProbeRun {
    WindowTexts windows;
    std::vector<std::string> lines;
    bool ended = false;
};

// The environment of a user's session whose locale is lang: LANG set, the other language
// variables unset.
std::vector<std::string> WithLocale(const std::string& lang, std::vector<std::string> argv)
{
    std::vector<std::string> command = {"env",    "-u", "LANGUAGE",    "-u",
                                        "LC_ALL", "-u", "LC_MESSAGES", "LANG=" + lang};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// Runs the probe with LANG set to lang and the other language variables unset, as a user's
// session has them.
ProbeRun RunProbe(const std::string& lang, const std::string& outDir)
{
    ProbeRun run;
    CChildProcess probe;
    if (!probe.Start(WithLocale(lang, {PLINKOR_LANGUAGES_PROBE, outDir}), {}, true)) return run;
    std::string line;
    while (probe.ReadLine(line, std::chrono::seconds(90))) {
        run.lines.push_back(line);
        if (line == "END") {
            run.ended = true;
            break;
        }
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            run.windows[line.substr(0, tab)].push_back(line.substr(tab + 1));
    }
    probe.Stop();
    return run;
}

bool HasJapanese(const std::string& text)
{
    for (const QChar c : QString::fromStdString(text)) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x30FF) || // punctuation, hiragana, katakana
            (u >= 0x3400 && u <= 0x9FFF) || // kanji
            (u >= 0xFF00 && u <= 0xFFEF) || // full-width and half-width forms
            c.isSurrogate())
            return true;
    }
    return false;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

class LanguagesTest : public ::testing::TestWithParam<const char*> {};

class JapaneseTest : public LanguagesTest {};

} // namespace

TEST_P(JapaneseTest, EveryWindowShowsTheProgramsOwnTextsAndQtsDialogsSpeakJapanese)
{
    CTempDir shots;
    const ProbeRun run = RunProbe(GetParam(), shots.Path().string());
    ASSERT_TRUE(run.ended) << Joined(run.lines);
    const WindowTexts& w = run.windows;

    EXPECT_EQ(
        w.at("message"),
        (std::vector<std::string>{
            "Plinkor", "MIDI音源がすでに使用されているか、その他の理由で使用できません。",
            "内蔵シンセサイザーの音を出せる音声出力がありません（PulseAudio、ALSA、JACK、SDL2 "
            "を試しました）。PipeWire か PulseAudio を起動するか、JACK "
            "サーバーを起動してください。",
            "OK", "詳細を表示...", "Plinkor", "MIDI音源を使用できません。", "OK", "Plinkor",
            "整数を入力してください。", "OK", "Plinkor",
            "1 から 480 までの整数を入力してください。", "OK", "Plinkor",
            "ファイルの保存に失敗しました。", "OK"}));
    EXPECT_THAT(w.at("main"), IsSupersetOf({"Plinkor", "Ch", "Shift", "Vel", "Bank", "Pan", "Rev",
                                            "Crs", "Vol", "Pitch", "MIDI Mapper", "Synth A"}));
    EXPECT_THAT(w.at("menu"), UnorderedElementsAre("設定(&S)", "今の演奏をテイクにする(&K)",
                                                   "ﾊﾞｰｼﾞｮﾝ情報(&A)..."));
    EXPECT_THAT(
        w.at("setup-general"),
        IsSupersetOf({"設定", "一般", "録音", "OK", "キャンセル", "適用", "橙色(&A)", "緑色(&G)",
                      "その他(&O)", "液晶バックライト", "参照(&R)", "R:255 G:128 B:  0",
                      "ファイル保存時に標準で開くフォルダ", "参照(&F)"}));
    EXPECT_THAT(w.at("setup-recording"),
                IsSupersetOf({"設定",
                              "一般",
                              "録音",
                              "OK",
                              "キャンセル",
                              "適用",
                              "テンポ(&T)",
                              "拍子(&B)",
                              "分解能(&V)",
                              "&Ch",
                              "&Prog",
                              "V&el",
                              "T&one",
                              "メトロノーム",
                              "メトロノームを使用しない(&M)",
                              "拍の頭を強調(&A)",
                              "Ve&l",
                              "To&ne",
                              "その他",
                              "倍速で録音(&D)",
                              "注:PC-98シリーズで録音速度が遅くなる時にチェックして下さい。",
                              "基本設定"}));
    EXPECT_THAT(w.at("about"), UnorderedElementsAre("ﾊﾞｰｼﾞｮﾝ情報", "Plinkor Ver.0.701",
                                                    "(C) The Plinkor developers", "OK"));
    // Qt's own dialogs, in Debian's Japanese translation of Qt.
    EXPECT_THAT(w.at("save"),
                IsSupersetOf({"名前を付けて保存", "ファイル名(&N):", "ファイルの種類:", "保存(&S)",
                              "キャンセル", "ｽﾀﾝﾀﾞｰﾄﾞMIDIﾌｧｲﾙ(*.mid)"}));
    EXPECT_THAT(w.at("overwrite"), IsSupersetOf({"はい(&Y)", "いいえ(&N)"}));
    EXPECT_TRUE(HasJapanese(w.at("overwrite").at(1))) << w.at("overwrite").at(1);
    EXPECT_THAT(w.at("color"), IsSupersetOf({"色を選択", "キャンセル"}));
    EXPECT_THAT(w.at("folder"), IsSupersetOf({"フォルダを選択してください", "キャンセル"}));
}

INSTANTIATE_TEST_SUITE_P(Locales, JapaneseTest, ::testing::Values("ja_JP.UTF-8", "C"),
                         [](const auto& info) {
                             return std::string(info.param) == "C" ? std::string("C")
                                                                   : std::string("ja_JP");
                         });

TEST(EnglishTest, EveryWindowSpeaksEnglishWithNoJapaneseCharacterLeft)
{
    CTempDir shots;
    const ProbeRun run = RunProbe("en_US.UTF-8", shots.Path().string());
    ASSERT_TRUE(run.ended) << Joined(run.lines);
    const WindowTexts& w = run.windows;
    for (const auto& [window, texts] : w)
        for (const std::string& text : texts)
            EXPECT_FALSE(HasJapanese(text)) << window << ": " << text;
    for (const char* window : {"message", "main", "menu", "setup-general", "setup-recording",
                               "about", "save", "overwrite", "color", "folder"})
        EXPECT_TRUE(w.count(window)) << window << " was not shown";

    EXPECT_EQ(
        w.at("message"),
        (std::vector<std::string>{
            "Plinkor",
            "The MIDI output device is already in use or cannot be used for another reason.",
            "The built-in synthesizer has no audio output to play through (PulseAudio, ALSA, "
            "JACK and SDL2 were tried). Start PipeWire or PulseAudio, or start a JACK server.",
            "OK", "Show Details...", "Plinkor", "No MIDI output device is available.", "OK",
            "Plinkor", "Enter an integer.", "OK", "Plinkor", "Enter an integer from 1 to 480.",
            "OK", "Plinkor", "Failed to save the file.", "OK"}));
    EXPECT_THAT(w.at("menu"), UnorderedElementsAre("&Settings...", "&Keep What I Just Played",
                                                   "&About Plinkor..."));
    EXPECT_THAT(
        w.at("setup-general"),
        IsSupersetOf({"Settings", "General", "Recording", "OK", "Cancel", "Apply", "Or&ange",
                      "&Green", "&Other", "LCD Backlight", "Colo&r...", "R:255 G:128 B:  0",
                      "Default folder for saved files", "&Folder..."}));
    EXPECT_THAT(
        w.at("setup-recording"),
        IsSupersetOf({"&Tempo", "&Beats", "PP&Q", "Metronome", "&Metronome off", "&Accent beat 1",
                      "Other", "&Double speed",
                      "Note: check this when a PC-98 is too slow to record.", "Basic Settings"}));
    EXPECT_THAT(w.at("about"), Contains("About Plinkor"));
    EXPECT_THAT(
        w.at("save"),
        IsSupersetOf({"Save As", "File &name:", "Files of type:", "Standard MIDI File (*.mid)"}));
    EXPECT_THAT(w.at("overwrite"), IsSupersetOf({"&Yes", "&No"}));
    EXPECT_THAT(w.at("folder"), Contains("Select a folder"));
}

namespace {

// The first line xdotool prints for the commands (a window id for a search), or "" when it
// prints none within the time.
std::string XdoTool(const std::vector<std::string>& commands, std::chrono::seconds timeout)
{
    CChildProcess xdotool;
    std::string line;
    if (!StartXdoTool(xdotool, commands, true) || !xdotool.ReadLine(line, timeout)) return "";
    return line;
}

// The names of the windows shown, as the desktop reads them (_NET_WM_NAME, in UTF-8). A search
// by name would match the older WM_NAME, which Qt writes in the locale's encoding, garbled when
// the locale is not installed.
std::vector<std::string> ShownWindowNames()
{
    CChildProcess xdotool;
    std::vector<std::string> names;
    std::string line;
    if (!StartXdoTool(xdotool, {"search", "--onlyvisible", "--name", ".", "getwindowname", "%@"},
                      true))
        return names;
    while (xdotool.ReadLine(line, std::chrono::seconds(5)))
        names.push_back(line);
    return names;
}

bool WaitForWindowNamed(const std::string& name, std::chrono::seconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
        for (const std::string& shown : ShownWindowNames())
            if (shown == name) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

struct ProgramCase {
    const char* lang;
    const char* sheetTitle;
};

void PrintTo(const ProgramCase& c, std::ostream* out)
{
    *out << c.lang;
}

class ProgramLanguageTest : public ::testing::TestWithParam<ProgramCase> {};

} // namespace

// The program itself, started as a user starts it (a JACK server runs, so the mapper opens):
// the right button opens menu 135, its first item the setup sheet, whose title the X server
// shows in the language of the environment.
TEST_P(ProgramLanguageTest, TheProgramItselfOpensItsSetupSheetInTheEnvironmentsLanguage)
{
    // A server of its own, so that nothing a program before left there matters.
    CJackServer server;
    ASSERT_TRUE(server.Start());
    CTempDir dir;
    CChildProcess program;
    ASSERT_TRUE(program.Start(WithLocale(GetParam().lang, {PLINKOR_PROGRAM_PATH}),
                              {"QT_QPA_PLATFORM=xcb"}, true));
    const auto wait = std::chrono::seconds(10);
    const std::string window =
        XdoTool({"search", "--sync", "--onlyvisible", "--name", "^Plinkor$"}, wait);
    ASSERT_NE(window, "") << "the main window did not appear";
    // A spot of the window between the keyboard view and the LCD panel, then the first item.
    // A slow build may still be busy when the press comes, so the menu is tried again (Esc
    // closes one that opened late) until the sheet shows.
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        XdoTool({"mousemove", "--window", window, "236", "5", "click", "3", "sleep", "1", "key",
                 "Down", "Return"},
                wait);
        shown = WaitForWindowNamed(GetParam().sheetTitle, std::chrono::seconds(5));
        if (!shown) XdoTool({"key", "Escape"}, wait);
    }
    EXPECT_TRUE(shown) << "no window named " << GetParam().sheetTitle
        << "; the windows shown: " << Joined(ShownWindowNames());
    program.Stop();
    server.Stop();
}

INSTANTIATE_TEST_SUITE_P(Locales, ProgramLanguageTest,
                         ::testing::Values(ProgramCase{"ja_JP.UTF-8", "設定"},
                                           ProgramCase{"en_US.UTF-8", "Settings"}),
                         [](const auto& info) {
                             const std::string lang = info.param.lang;
                             return lang.substr(0, lang.find('.'));
                         });
