// The folders' include rules: the keyboard player (play/) and the transport (record/) know
// nothing of the window and nothing of Qt, the transport nothing of the player, and only the
// window's own files (app/) include the window's header. So no include circle can join app/,
// play/ and record/.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

const fs::path kSource = fs::path(PLINKOR_SOURCE_DIR) / "src";

struct Include {
    std::string file; // relative to src/
    std::string target;
};

// Every #include of every source and header file under src/folder (all of src/ for "").
std::vector<Include> IncludesUnder(const std::string& folder)
{
    static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<Include> result;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line))
            if (std::regex_search(line, match, kInclude))
                result.push_back({fs::relative(entry.path(), kSource).string(), match[1]});
    }
    return result;
}

// The includes under folder whose target matches pattern, as "file -> target".
std::vector<std::string> Offending(const std::string& folder, const std::regex& pattern)
{
    std::vector<std::string> found;
    for (const Include& inc : IncludesUnder(folder))
        if (std::regex_search(inc.target, pattern)) found.push_back(inc.file + " -> " + inc.target);
    return found;
}

const std::regex kWindowFolder("^app/");
// Qt's headers: <QWidget>, <QtCore/...>, <qglobal.h> and the like.
const std::regex kQtHeader("^(Q[A-Za-z]|Qt[A-Za-z]*/|q[a-z]+\\.h$)");

TEST(Layering, PlayerAndTransportIncludeNothingOfTheWindowOrOfQt)
{
    ASSERT_FALSE(IncludesUnder("play").empty());
    ASSERT_FALSE(IncludesUnder("record").empty());
    for (const char* folder : {"play", "record"}) {
        EXPECT_THAT(Offending(folder, kWindowFolder), IsEmpty()) << folder;
        EXPECT_THAT(Offending(folder, kQtHeader), IsEmpty()) << folder;
    }
    EXPECT_THAT(Offending("record", std::regex("^play/")), IsEmpty());
}

TEST(Layering, OnlyTheWindowsOwnFilesIncludeItsHeader)
{
    std::vector<std::string> outside;
    for (const Include& inc : IncludesUnder(""))
        if (inc.target == "app/MainDlg.h" && inc.file.rfind("app/", 0) != 0)
            outside.push_back(inc.file);
    EXPECT_THAT(outside, IsEmpty());
}

TEST(Layering, TheQtPatternKnowsQtHeaders)
{
    for (const char* header : {"QDialog", "QtCore/QObject", "qglobal.h"})
        EXPECT_TRUE(std::regex_search(std::string(header), kQtHeader)) << header;
    for (const char* header : {"play/KeyTable.h", "cstdint", "record/Transport.h"})
        EXPECT_FALSE(std::regex_search(std::string(header), kQtHeader)) << header;
}

} // namespace
