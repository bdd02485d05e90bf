// The General page: the backlight presets and the remembered other colour, the colour chooser,
// the folder edit and the folder browser, and the real dialogs behind the two choosers.
#include "panels/LcdWnd.h"
#include "play/VoiceSettings.h"
#include "record/RecordSettings.h"
#include "res/SetupTemplates.h"
#include "settings/ColorChooser.h"
#include "settings/SelectFolder.h"
#include "settings/SetupPage1.h"
#include "support/MessageRecorder.h"
#include "support/SheetDriver.h"
#include "support/TempDir.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gmock/gmock.h>

#include <filesystem>
#include <memory>
#include <optional>

using ::testing::IsEmpty;

namespace {

// The fake colour chooser: what it was opened on, and what it gives back (nothing: Cancel).
int g_chooserCalls = 0;
// Holds the argument of the latest call. SetUp does not clear it, so it means something only once
// g_chooserCalls has gone up.
std::uint32_t g_chooserInitial = 0;
std::optional<std::uint32_t> g_chooserResult;

// Counts the call and notes the colour before it looks at the result, so a cancelled choice is
// recorded too. On Cancel it returns false and leaves chosen as the caller set it.
bool FakeColorChooser(QWidget*, std::uint32_t initial, std::uint32_t& chosen)
{
    ++g_chooserCalls;
    g_chooserInitial = initial;
    if (!g_chooserResult) return false;
    chosen = *g_chooserResult;
    return true;
}

// The fake folder browser: what it was opened on, and what it gives back ("" for Cancel).
QString g_folderInitial;
QString g_folderTitle;
QString g_folderResult;

// Cancel has no separate signal here: an empty string is the answer for it, and that is what SetUp
// leaves in g_folderResult.
QString FakeFolderDialog(QWidget*, const QString& title, const QString& initialFolder)
{
    g_folderTitle = title;
    g_folderInitial = initialFolder;
    return g_folderResult;
}

// Runs the page in a real sheet on a real panel, with the two choosers replaced by the fakes. The
// panel outlives the sheets, so a test can close one sheet and see what the next one reads from
// the panel.
class SetupPage1Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_chooserCalls = 0;
        g_chooserResult.reset();
        g_folderResult.clear();
        // The setters give back the function they replace; both are kept so that TearDown can
        // restore them, even after a test has installed nullptr.
        m_previousChooser = SetColorChooser(&FakeColorChooser);
        m_previousFolderDialog = SetFolderDialog(&FakeFolderDialog);
    }
    void TearDown() override
    {
        // The page and sheet go while the fakes are still installed; only then are the former
        // choosers put back.
        Close();
        SetColorChooser(m_previousChooser);
        SetFolderDialog(m_previousFolderDialog);
    }

    // Opens the sheet on its General page for a panel of this colour.
    void Open(std::uint32_t color, const std::string& folder = "")
    {
        // The old page was given a pointer to the panel, so it is closed before the panel's colour
        // is changed for the next one.
        Close();
        if (!m_lcd)
            m_lcd = std::make_unique<CLcdWnd>(nullptr, nullptr, &m_voice, &m_color, &m_record, nullptr);
        // The colour has to be on the panel before Reopen builds the page, because the page picks
        // its radio button from the panel's colour.
        m_lcd->SetBackColor(color);
        Reopen(folder);
    }
    // Opens a new sheet on the same panel.
    void Reopen(const std::string& folder = "")
    {
        // Unlike Open, this leaves the panel's colour alone, so the new page starts from whatever
        // the last sheet applied.
        Close();
        m_sheet = std::make_unique<CPropertySheet>("設定", nullptr);
        m_page = std::make_unique<CSetupPage1>(m_lcd.get(), folder);
        // The sheet gets a bare pointer; the page stays owned by m_page.
        m_sheet->AddPage(m_page.get());
        m_sheet->show();
    }
    void Close()
    {
        // The page is destroyed while the sheet it was added to still exists. Declaring m_page
        // after m_sheet gives the same order when the fixture itself is destroyed.
        m_page.reset();
        m_sheet.reset();
    }

    // Needs an open page: after Close, m_page is null.
    template <class T> T* Get(int id) const { return m_page->Controls().Get<T>(id); }
    void Click(int id) const { Get<QAbstractButton>(id)->click(); }
    // Counts from the orange button: 0 is orange, 1 is green, 2 is the other colour.
    int CheckedColor() const { return m_page->Controls().CheckedRadioIndex(kIdcOrange); }
    QString RgbText() const { return Get<QLabel>(kIdcRgbText)->text(); }
    QString FolderText() const { return Get<QLineEdit>(kIdcFolder)->text(); }

    CMessageRecorder m_messages;
    // The panel is built with the addresses of the voice, colour and record members, so they are
    // declared before m_lcd and outlive it.
    VoiceSettings m_voice;
    std::uint32_t m_color = kOrangeColor; // where the panel keeps its colour
    RecordSettings m_record;
    std::unique_ptr<CLcdWnd> m_lcd;
    std::unique_ptr<CPropertySheet> m_sheet;
    std::unique_ptr<CSetupPage1> m_page;
    ColorChooserFunction m_previousChooser = nullptr;
    FolderDialogFunction m_previousFolderDialog = nullptr;
};

} // namespace

TEST_F(SetupPage1Test, OpensOnThePresetOfThePanelColourAndShowsItsComponents)
{
    struct Case {
        std::uint32_t color;
        int checked;
        const char* rgb;
    };
    // Colours are laid out as 0xBBGGRR: 0x1EDCB4 has red B4 = 180, green DC = 220 and blue 1E =
    // 30. A preset needs an exact match, so 0x0080FE, one step of red away from orange, opens as
    // the other colour. The text pads the numbers to three places with spaces.
    const Case cases[] = {
        {0x0080FF, 0, "R:255 G:128 B:  0"}, {0x1EDCB4, 1, "R:180 G:220 B: 30"},
        {0x0080FE, 2, "R:254 G:128 B:  0"}, {0x000000, 2, "R:  0 G:  0 B:  0"},
        {0xFFFFFF, 2, "R:255 G:255 B:255"}, {0x010203, 2, "R:  3 G:  2 B:  1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rgb);
        Open(c.color, "/some/folder");
        EXPECT_EQ(CheckedColor(), c.checked);
        EXPECT_EQ(m_page->m_nColor, c.checked);
        EXPECT_EQ(RgbText(), c.rgb);
        EXPECT_EQ(FolderText(), "/some/folder");
        EXPECT_TRUE(m_page->IsModified()) << "the page opens changed";
        EXPECT_TRUE(m_sheet->ApplyButton()->isEnabled());
    }
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
}

TEST_F(SetupPage1Test, OtherGivesBackTheOpeningColourUntilTheChooserIsUsed)
{
    Open(0x0080FF);
    Click(kIdcGreen);
    EXPECT_EQ(m_page->m_color, kGreenColor);
    EXPECT_EQ(RgbText(), "R:180 G:220 B: 30");
    // The click changes only the page's working colour; the panel is painted on Apply or OK.
    EXPECT_EQ(m_lcd->BackColor(), kOrangeColor) << "no preview";

    Click(kIdcOtherColor);
    // The button stays on 2 although the colour equals the orange preset: a click is not matched
    // against the presets, only the opening colour is.
    EXPECT_EQ(CheckedColor(), 2);
    EXPECT_EQ(m_page->m_color, kOrangeColor);
    EXPECT_EQ(RgbText(), "R:255 G:128 B:  0");
    EXPECT_EQ(g_chooserCalls, 0);
}

TEST_F(SetupPage1Test, AColourFromTheChooserIsTheOtherOneEvenWhenItIsAPreset)
{
    Open(0x0080FF);
    g_chooserResult = kGreenColor;
    Click(kIdcChooseColor);
    EXPECT_EQ(CheckedColor(), 2);
    EXPECT_EQ(m_page->m_color, kGreenColor);
    EXPECT_EQ(m_page->m_customColor, kGreenColor);
    EXPECT_EQ(RgbText(), "R:180 G:220 B: 30");

    // "Other" now stands for the chosen colour.
    Click(kIdcOrange);
    // Orange has just replaced the working colour, so green can come back only from m_customColor.
    Click(kIdcOtherColor);
    EXPECT_EQ(m_page->m_color, kGreenColor);

    m_sheet->OkButton()->click();
    EXPECT_FALSE(m_sheet->isVisible());
    EXPECT_EQ(m_lcd->BackColor(), kGreenColor);

    // The panel stores just the colour, not which button was used, so green now matches its preset
    // and index 1 is checked.
    Reopen();
    EXPECT_EQ(CheckedColor(), 1) << "the next time, the preset is checked";
}

TEST_F(SetupPage1Test, TheChooserOpensOnTheWorkingColourAndItsCancelChangesNothing)
{
    Open(0x123456);
    // Moves the working colour away from the panel's 0x123456, so the check on g_chooserInitial
    // can tell which of the two the chooser is given.
    Click(kIdcGreen);
    Click(kIdcChooseColor);
    EXPECT_EQ(g_chooserCalls, 1);
    EXPECT_EQ(g_chooserInitial, kGreenColor);
    EXPECT_EQ(CheckedColor(), 1);
    EXPECT_EQ(m_page->m_color, kGreenColor);
    EXPECT_EQ(RgbText(), "R:180 G:220 B: 30");
    Click(kIdcOtherColor);
    EXPECT_EQ(m_page->m_color, 0x123456u) << "the other colour is still the opening one";
}

TEST_F(SetupPage1Test, TheChooserPutsTheFolderLastReadBackIntoTheEdit)
{
    Open(0x0080FF, "/old");
    // Typing alone does not update m_strFolder, which still holds "/old". An accepted colour
    // writes the page's fields back to the controls, and that overwrites the typed text.
    TypeInto(Get<QLineEdit>(kIdcFolder), "/typed");
    g_chooserResult = 0x00FF00;
    Click(kIdcChooseColor);
    EXPECT_EQ(FolderText(), "/old");
    EXPECT_EQ(m_page->m_strFolder, "/old");

    // A cancelled chooser writes nothing.
    TypeInto(Get<QLineEdit>(kIdcFolder), "/typed again");
    g_chooserResult.reset();
    Click(kIdcChooseColor);
    EXPECT_EQ(FolderText(), "/typed again");
}

TEST_F(SetupPage1Test, TheBrowserOpensOnTheEditTextAndTakesOnlyAChoice)
{
    struct Case {
        const char* returned;
        const char* folder;
    };
    for (const Case& c : {Case{"/picked", "/picked"}, Case{"", "/typed"}}) {
        SCOPED_TRACE(c.returned);
        Open(0x0080FF, "/old");
        // A page opens modified, so it is applied first to get a clean start.
        m_sheet->ApplyButton()->click();
        ASSERT_FALSE(m_page->IsModified());
        TypeInto(Get<QLineEdit>(kIdcFolder), "/typed");
        // Typing marked the page again. Clearing the mark here means that the last check sees only
        // what the browser did.
        m_page->SetModified(false);

        g_folderResult = c.returned;
        Click(kIdcBrowseFolder);
        EXPECT_EQ(g_folderInitial, "/typed");
        EXPECT_EQ(g_folderTitle, "フォルダを選択してください");
        EXPECT_EQ(FolderText(), c.folder);
        // With Cancel this is "/typed", not "/old": the edit is read into the field before the
        // browser opens, and that reading alone does not mark the page.
        EXPECT_EQ(m_page->m_strFolder, c.folder);
        EXPECT_EQ(m_page->IsModified(), std::string(c.returned) != "");
    }
}

TEST_F(SetupPage1Test, ApplyPaintsThePanelAndLeavesThePageUnchangedUntilTheNextEdit)
{
    Open(0x0080FF);
    Click(kIdcGreen);
    m_sheet->ApplyButton()->click();
    EXPECT_TRUE(m_sheet->isVisible());
    EXPECT_EQ(m_lcd->BackColor(), kGreenColor);
    EXPECT_FALSE(m_page->IsModified());
    EXPECT_FALSE(m_sheet->ApplyButton()->isEnabled());

    TypeInto(Get<QLineEdit>(kIdcFolder), "/x");
    EXPECT_TRUE(m_sheet->ApplyButton()->isEnabled());
    // Clears the mark left by typing, so the colour click that follows is the only thing that can
    // enable the button again.
    m_sheet->ApplyButton()->click();
    EXPECT_FALSE(m_sheet->ApplyButton()->isEnabled());
    Click(kIdcOrange);
    EXPECT_TRUE(m_sheet->ApplyButton()->isEnabled()) << "a colour click marks the page";

    // Orange was clicked but not applied, so Cancel drops it and the panel keeps the green from
    // the first Apply.
    m_sheet->CancelButton()->click();
    EXPECT_EQ(m_lcd->BackColor(), kGreenColor);
}

// The dialogs behind the seams: Qt's own colour and directory dialogs.
TEST_F(SetupPage1Test, TheColourDialogOpensOnTheColourAndGivesBackTheChoice)
{
    // With no function set, ChooseColor falls back to the Qt dialog.
    SetColorChooser(nullptr);
    struct Case {
        bool accept;
        bool result;
        std::uint32_t chosen;
    };
    for (const Case& c : {Case{true, true, 0x1EDCB4}, Case{false, false, 0x777777}}) {
        SCOPED_TRACE(c.accept);
        QColor openedOn;
        bool ownDialog = false;
        // ChooseColor blocks until its dialog closes, so the handler is queued beforehand and runs
        // in the dialog's own event loop. The locals it captures by reference are still alive
        // then.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no colour dialog";
                return;
            }
            openedOn = dialog->currentColor();
            ownDialog = dialog->testOption(QColorDialog::DontUseNativeDialog);
            // Set in both cases, so the cancelled one shows that a colour picked in the dialog is
            // dropped. QColor(180, 220, 30) comes back as 0x1EDCB4.
            dialog->setCurrentColor(QColor(180, 220, 30));
            c.accept ? dialog->accept() : dialog->reject();
        });
        // A marker value: it must still be there after Cancel.
        std::uint32_t chosen = 0x777777;
        EXPECT_EQ(ChooseColor(nullptr, 0x0080FF, chosen), c.result);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(openedOn, QColor(255, 128, 0));
        EXPECT_TRUE(ownDialog);
    }
}

TEST_F(SetupPage1Test, TheDirectoryDialogOpensOnTheInitialFolderAndGivesBackItsPath)
{
    SetFolderDialog(nullptr);
    CTempDir dir;
    const std::filesystem::path inner = dir.Path() / "inner";
    std::filesystem::create_directory(inner);
    const QString innerPath = QString::fromStdString(inner.string());

    struct Case {
        const char* name;
        std::string initial;
        QString openedOn;
        bool accept;
        int result;
    };
    // A folder that is missing or empty makes the dialog open on the home directory instead.
    const Case cases[] = {
        {"an existing folder, accepted", inner.string(), innerPath, true, kFolderChosen},
        {"an existing folder, cancelled", inner.string(), innerPath, false, kFolderCancelled},
        {"no such folder", (inner / "missing").string(), QDir::homePath(), false, kFolderCancelled},
        {"empty", "", QDir::homePath(), false, kFolderCancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString openedOn;
        QString title;
        bool ownDialog = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no directory dialog";
                return;
            }
            // Read before the dialog is closed below; the checks after SelectFolder use these
            // copies.
            openedOn = dialog->directory().absolutePath();
            title = dialog->windowTitle();
            ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog) &&
                        dialog->fileMode() == QFileDialog::Directory;
            // QFileDialog::accept is protected; it runs through QDialog's.
            QDialog* asDialog = dialog;
            c.accept ? asDialog->accept() : asDialog->reject();
        });
        // Only an accepted dialog may replace this marker. Accepting without selecting anything
        // gives back the folder the dialog opened on.
        std::string result = "untouched";
        EXPECT_EQ(SelectFolder(nullptr, c.initial, "フォルダを選択してください", result), c.result);
        EXPECT_EQ(result, c.result == kFolderChosen ? inner.string() : "untouched");
        EXPECT_EQ(openedOn, c.openedOn);
        EXPECT_EQ(title, "フォルダを選択してください");
        EXPECT_TRUE(ownDialog);
    }
}
