// The setup command and its sheet: what it stops, which buttons apply what, and what the main
// window and the settings file hold once the sheet has closed.
#include "app/AppLanguage.h"
#include "panels/LcdWnd.h"
#include "platform/KeyMessage.h"
#include "record/TransportMode.h"
#include "res/SetupTemplates.h"
#include "settings/ProfileFile.h"
#include "settings/SelectFolder.h"
#include "settings/SetupPage1.h"
#include "settings/SetupPage2.h"
#include "support/MainDlgFixture.h"
#include "support/SheetDriver.h"
#include "support/TextFit.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>

#include <gmock/gmock.h>

#include <ostream>

using ::testing::IsEmpty;

namespace {

// The cast is unchecked and relies on the General page being the first one added to the sheet.
CSetupPage1& General(CPropertySheet& sheet)
{
    return *static_cast<CSetupPage1*>(sheet.GetPage(0));
}

// Page 1 has no controls until its tab has been shown, so callers switch to that tab before asking
// for one of them.
template <class T> T* Control(CPropertySheet& sheet, int page, int id)
{
    return sheet.GetPage(page)->Controls().Get<T>(id);
}

// The folder the fake browser hands back.
QString g_browsedFolder;

// A plain function has nowhere to keep an answer, so the test leaves it in g_browsedFolder
// beforehand. An empty string plays the part of a browser that was cancelled.
QString FakeFolderDialog(QWidget*, const QString&, const QString&)
{
    return g_browsedFolder;
}

// Runs the real setup command of the main window, with only the folder browser replaced. The main
// window, its directory and its clock come from the base fixture.
class SetupSheetTest : public MainDlgFixture {
protected:
    void SetUp() override
    {
        MainDlgFixture::SetUp();
        // SetFolderDialog hands back the function it replaces, which TearDown needs.
        m_previousFolderDialog = SetFolderDialog(&FakeFolderDialog);
    }
    void TearDown() override
    {
        // The replacement outlasts the fixture, so without this later tests would get the fake
        // browser too. It is undone before the base fixture is torn down, the reverse of SetUp.
        SetFolderDialog(m_previousFolderDialog);
        MainDlgFixture::TearDown();
    }

    // Runs the setup command and passes the open sheet to drive. The command is modal and comes
    // back only when the sheet has closed, so each drive has to end by closing it. What follows
    // the call can then look at the main window and the file.
    void Setup(const std::function<void(CPropertySheet&)>& drive)
    {
        WithModalSheet([this] { m_dlg->OnSetup(); }, drive);
    }

    // The raw text of the file, for checking its layout. Tests that need a single value load it
    // through CProfileFile instead.
    std::string Ini() const { return ReadFile(m_dir.File("Plinkor.ini")); }

    FolderDialogFunction m_previousFolderDialog = nullptr;
};

} // namespace

TEST_F(SetupSheetTest, OpensModallyOnTheGeneralPageWithApplyEnabled)
{
    Start();
    Setup([this](CPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "設定");
        EXPECT_TRUE(sheet.isModal());
        EXPECT_EQ(sheet.parentWidget(), m_dlg.get());
        ASSERT_EQ(sheet.TabControl()->count(), 2);
        EXPECT_EQ(sheet.TabControl()->tabText(0), "一般");
        EXPECT_EQ(sheet.TabControl()->tabText(1), "録音");
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_TRUE(sheet.GetPage(0)->IsCreated());
        // The page object is there from the start, but its controls are not.
        EXPECT_FALSE(sheet.GetPage(1)->IsCreated()) << "made when its tab is first shown";
        // Apply is available although nothing has been edited yet.
        EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
        EXPECT_TRUE(sheet.OkButton()->isDefault());
        // Closes the sheet, without which Setup would not return.
        sheet.CancelButton()->click();
    });
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
}

TEST_F(SetupSheetTest, StopsARunningTakeOrPlaybackBeforeTheSheetOpens)
{
    Start();
    CLcdWnd* lcd = m_dlg->LcdWnd();
    // A take being recorded, then one being played.
    m_dlg->OnRecord();
    // Runs one beat more than a bar. At the start-up values that is five rounds of 60 / 120 = 0.5
    // seconds each, 2.5 seconds in all, each followed by a timer call so that the window sees the
    // time pass.
    for (int beat = 0; beat <= m_dlg->RecordSetup().beatsPerBar; ++beat) {
        m_clock.Advance(60.0 / m_dlg->RecordSetup().tempo);
        m_dlg->OnTimer(1);
    }
    m_clock.Advance(1.0);
    m_dlg->PreTranslateMessage({KeyMessage::kKeyDown, 'Z', 1});
    // The order matters: opening the sheet in the first round ends the recording, and that take is
    // what OnPlay plays in the second.
    for (int mode : {kTransportRecording, kTransportPlaying}) {
        SCOPED_TRACE(mode);
        if (mode == kTransportPlaying) m_dlg->OnPlay();
        ASSERT_EQ(lcd->DisplayMode(), mode);
        // Starts at a value that the drive overwrites, so a drive that never ran would not pass
        // for an idle transport.
        int modeWhenShown = -1;
        Setup([&](CPropertySheet& sheet) {
            // Read while the sheet is open. A check after Setup could not tell whether the stop
            // came before the sheet or after it.
            modeWhenShown = lcd->DisplayMode();
            sheet.CancelButton()->click();
        });
        EXPECT_EQ(modeWhenShown, kTransportIdle);
    }
}

// The eleven keys are DispColor and Path under General and the nine keys under Record. They are
// written whenever the sheet closes, even by Cancel, because clicked boxes and earlier Applies may
// already have changed the live values.
TEST_F(SetupSheetTest, CancelStillWritesTheElevenKeysAndKeepsTheRestOfTheFile)
{
    // Only DispColor and Temp of the eleven are present. The comment, Device, Other and the
    // section Mine are there to show that foreign content survives.
    WriteFile(m_dir.File("Plinkor.ini"), "; my notes\n"
                                         "[General]\n"
                                         "DispColor=2022580\n"
                                         "Device=2\n"
                                         "Other=keep\n"
                                         "[Record]\n"
                                         "Temp=90\n"
                                         "\n"
                                         "[Mine]\n"
                                         "Key=Value\n");
    Start();
    Setup([](CPropertySheet& sheet) { sheet.CancelButton()->click(); });
    // Keys already in the file keep their place, and missing ones are added at the end of their
    // section, before the blank line that follows it. Temp stays 90 because the window read it at
    // the start; the other record keys get the start-up values.
    EXPECT_EQ(Ini(), "; my notes\n"
                     "[General]\n"
                     "DispColor=2022580\n"
                     "Device=2\n"
                     "Other=keep\n"
                     "Path=\n"
                     "[Record]\n"
                     "Temp=90\n"
                     "Beat=4\n"
                     "Double=0\n"
                     "MetroOff=0\n"
                     "Velocity=60\n"
                     "Tone=31\n"
                     "MetroAttack=1\n"
                     "AttackVel=100\n"
                     "AttackTone=31\n"
                     "\n"
                     "[Mine]\n"
                     "Key=Value\n");
}

TEST_F(SetupSheetTest, OkWritesThePresetColoursAsTheirNumbers)
{
    struct Case {
        int radio;
        std::uint32_t color;
        int written;
    };
    // Green first, so that each case changes the colour.
    for (const Case& c : {Case{kIdcGreen, 0x1EDCB4, 2022580}, Case{kIdcOrange, 0x0080FF, 33023}}) {
        SCOPED_TRACE(c.written);
        // Each round gets a new main window, which reads the settings file again when it starts.
        m_dlg = std::make_unique<CMainDlg>(m_backend);
        Start();
        // The green round has left its colour in the file. This sets one that is neither preset,
        // so the click on orange has something to change.
        if (c.radio == kIdcOrange) m_dlg->LcdWnd()->SetBackColor(0x123456);
        Setup([&](CPropertySheet& sheet) {
            Control<QRadioButton>(sheet, 0, c.radio)->click();
            sheet.OkButton()->click();
        });
        EXPECT_EQ(m_dlg->LcdColor(), c.color);
        EXPECT_EQ(m_dlg->LcdWnd()->BackColor(), c.color);
        CProfileFile file(m_dir.File("Plinkor.ini"));
        ASSERT_TRUE(file.Load());
        // The file holds the colour as a decimal number: 0x1EDCB4 is 2022580 and 0x0080FF is
        // 33023. The empty default makes a missing key fail the check.
        EXPECT_EQ(file.GetString("General", "DispColor", ""), std::to_string(c.written));
    }
}

TEST_F(SetupSheetTest, CancelKeepsTheColourOfTheLastApply)
{
    struct Case {
        const char* name;
        bool applyFirst;
        std::uint32_t kept;
        const char* written;
    };
    // The order matters, since both rounds share one settings file. Cancel alone leaves orange in
    // it, which the second round needs as its starting colour; the other way round, the first
    // check would meet green.
    for (const Case& c : {Case{"cancel only", false, 0x0080FF, "33023"},
                          Case{"apply, then cancel", true, 0x1EDCB4, "2022580"}}) {
        SCOPED_TRACE(c.name);
        m_dlg = std::make_unique<CMainDlg>(m_backend);
        Start();
        Setup([&](CPropertySheet& sheet) {
            Control<QRadioButton>(sheet, 0, kIdcGreen)->click();
            // Choosing a colour changes only the page; the panel follows when the page is applied.
            EXPECT_EQ(m_dlg->LcdWnd()->BackColor(), 0x0080FFu) << "no preview before Apply";
            if (c.applyFirst) {
                sheet.ApplyButton()->click();
                EXPECT_TRUE(sheet.isVisible());
                EXPECT_EQ(m_dlg->LcdWnd()->BackColor(), 0x1EDCB4u) << "at once on Apply";
                EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
            }
            sheet.CancelButton()->click();
        });
        // Cancel takes back nothing that was applied, so green stays in the second round. In the
        // first round green was never applied and orange remains.
        EXPECT_EQ(m_dlg->LcdWnd()->BackColor(), c.kept);
        EXPECT_EQ(m_dlg->LcdColor(), c.kept);
        CProfileFile file(m_dir.File("Plinkor.ini"));
        ASSERT_TRUE(file.Load());
        EXPECT_EQ(file.GetString("General", "DispColor", ""), c.written);
    }
}

TEST_F(SetupSheetTest, EscAndTheCloseBoxApplyNothing)
{
    for (const char* how : {"Esc", "close box"}) {
        SCOPED_TRACE(how);
        m_dlg = std::make_unique<CMainDlg>(m_backend);
        Start();
        Setup([&](CPropertySheet& sheet) {
            Control<QRadioButton>(sheet, 0, kIdcGreen)->click();
            // Leaving the General page makes it read its controls but does not apply them, so the
            // green must still be lost below.
            sheet.TabControl()->setCurrentIndex(1);
            TypeInto(Control<QLineEdit>(sheet, 1, kIdcTempo), "90");
            // Made into a std::string so that the characters are compared and not the addresses of
            // the literals.
            if (std::string(how) == "Esc") {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // sendEvent delivers the key before it returns, so the event can live on the
                // stack.
                QApplication::sendEvent(&sheet, &esc);
            } else {
                sheet.close();
            }
        });
        EXPECT_EQ(m_dlg->LcdWnd()->BackColor(), 0x0080FFu);
        EXPECT_EQ(m_dlg->RecordSetup().tempo, 120);
    }
}

TEST_F(SetupSheetTest, OkAppliesAShownPageThatIsNoLongerShown)
{
    Start();
    Setup([](CPropertySheet& sheet) {
        sheet.TabControl()->setCurrentIndex(1);
        TypeInto(Control<QLineEdit>(sheet, 1, kIdcTempo), "90");
        // A tab can only be left when its values are accepted, and 90 is within the tempo's range.
        sheet.TabControl()->setCurrentIndex(0);
        ASSERT_EQ(sheet.GetActiveIndex(), 0);
        Control<QRadioButton>(sheet, 0, kIdcGreen)->click();
        // OK is pressed with the General page in front, yet it has to apply the tempo of the page
        // behind it as well.
        sheet.OkButton()->click();
    });
    EXPECT_EQ(m_dlg->RecordSetup().tempo, 90);
    EXPECT_EQ(m_dlg->LcdColor(), 0x1EDCB4u);
    CProfileFile file(m_dir.File("Plinkor.ini"));
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetInt("Record", "Temp", 0), 90);
}

TEST_F(SetupSheetTest, ValuesTypedThenCancelledAreLostAndAppliedOnesStay)
{
    // Cancel only goes first because it leaves 120 and 4 in the file. The other round leaves 90
    // and 3, which a new window would load, and the start-up values expected here would be wrong.
    for (bool applyFirst : {false, true}) {
        SCOPED_TRACE(applyFirst ? "apply, then cancel" : "cancel only");
        m_dlg = std::make_unique<CMainDlg>(m_backend);
        Start();
        Setup([&](CPropertySheet& sheet) {
            sheet.TabControl()->setCurrentIndex(1);
            TypeInto(Control<QLineEdit>(sheet, 1, kIdcTempo), "90");
            TypeInto(Control<QLineEdit>(sheet, 1, kIdcBeat), "3");
            if (applyFirst) sheet.ApplyButton()->click();
            sheet.CancelButton()->click();
        });
        EXPECT_EQ(m_dlg->RecordSetup().tempo, applyFirst ? 90 : 120);
        EXPECT_EQ(m_dlg->RecordSetup().beatsPerBar, applyFirst ? 3 : 4);
        CProfileFile file(m_dir.File("Plinkor.ini"));
        ASSERT_TRUE(file.Load());
        // The default of 0 is not among the expected values, so a key that was not written fails
        // the check.
        EXPECT_EQ(file.GetInt("Record", "Temp", 0), applyFirst ? 90 : 120);
        EXPECT_EQ(file.GetInt("Record", "Beat", 0), applyFirst ? 3 : 4);
    }
}

TEST_F(SetupSheetTest, ClickedMetronomeBoxesSurviveCancel)
{
    Start();
    Setup([](CPropertySheet& sheet) {
        sheet.TabControl()->setCurrentIndex(1);
        // The accent box has to be clicked first: switching the metronome off disables it, and Qt
        // ignores a click on a disabled box.
        Control<QCheckBox>(sheet, 1, kIdcAttack)->click();
        Control<QCheckBox>(sheet, 1, kIdcMetroOff)->click();
        sheet.CancelButton()->click();
    });
    EXPECT_EQ(m_dlg->RecordSetup().metroOff, 1);
    EXPECT_EQ(m_dlg->RecordSetup().accentOn, 0);
    CProfileFile file(m_dir.File("Plinkor.ini"));
    ASSERT_TRUE(file.Load());
    // The default is -1 because 0 is a real value of both keys and would hide a missing one.
    EXPECT_EQ(file.GetInt("Record", "MetroOff", -1), 1);
    EXPECT_EQ(file.GetInt("Record", "MetroAttack", -1), 0);
}

// The folder that survives Cancel is the one the page last read from its edit or took from
// the browser.
TEST_F(SetupSheetTest, CancelKeepsTheFolderThePageLastRead)
{
    // The step in act runs after "/typed" has been entered and before Cancel.
    struct Case {
        const char* name;
        std::function<void(CPropertySheet&)> act;
        const char* kept;
    };
    // Typing alone does not reach the page, so the first row keeps "/old". A click on a colour, a
    // change of tab and the browse button each make the page read its edit, which is why "/typed"
    // survives Cancel in those rows.
    const Case cases[] = {
        {"typed only", [](CPropertySheet&) {}, "/old"},
        {"typed, then a colour",
         [](CPropertySheet& s) { Control<QRadioButton>(s, 0, kIdcGreen)->click(); }, "/typed"},
        {"typed, then the other tab", [](CPropertySheet& s) { s.TabControl()->setCurrentIndex(1); },
         "/typed"},
        {"typed, then a folder chosen",
         [](CPropertySheet& s) {
             // Set before the click, because the fake browser answers while the click is being
             // handled.
             g_browsedFolder = "/chosen/folder";
             Control<QPushButton>(s, 0, kIdcBrowseFolder)->click();
         },
         "/chosen/folder"},
        {"typed, then the browser cancelled",
         [](CPropertySheet& s) {
             // The empty answer leaves the folder alone. What remains is the typed text, read when
             // the button was pressed.
             g_browsedFolder.clear();
             Control<QPushButton>(s, 0, kIdcBrowseFolder)->click();
         },
         "/typed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again in each round, since the previous one has saved its own folder there, and
        // before Start, which loads it.
        WriteFile(m_dir.File("Plinkor.ini"), "[General]\nPath=/old\n");
        m_dlg = std::make_unique<CMainDlg>(m_backend);
        Start();
        Setup([&](CPropertySheet& sheet) {
            EXPECT_EQ(Control<QLineEdit>(sheet, 0, kIdcFolder)->text(), "/old");
            TypeInto(Control<QLineEdit>(sheet, 0, kIdcFolder), "/typed");
            c.act(sheet);
            sheet.CancelButton()->click();
        });
        EXPECT_EQ(m_dlg->SavePath(), c.kept);
        CProfileFile file(m_dir.File("Plinkor.ini"));
        ASSERT_TRUE(file.Load());
        // The default "?" tells a missing key from one written with an empty path.
        EXPECT_EQ(file.GetString("General", "Path", "?"), c.kept);
    }
}

// The page itself sets no limit. The cut happens when the folder is taken over by the main window,
// and it must fall between characters, not inside the three UTF-8 bytes of one.
TEST_F(SetupSheetTest, AFolderTooLongIsCutToWholeCharacters)
{
    std::string folder = "/";
    for (int i = 0; i < 100; ++i)
        folder += "あ"; // three bytes each: 301 bytes
    Start();
    Setup([&](CPropertySheet& sheet) {
        TypeInto(Control<QLineEdit>(sheet, 0, kIdcFolder), QString::fromStdString(folder));
        sheet.OkButton()->click();
        // Read inside the drive, after OK, where the page still holds all 301 bytes.
        EXPECT_EQ(General(sheet).m_strFolder, folder) << "the page takes any length";
    });
    // The slash and 84 characters make 1 + 84 * 3 = 253 bytes. One more character would need 256,
    // so the expected path ends here and not at the byte limit itself.
    const std::string cut = folder.substr(0, 1 + 84 * 3); // 253 bytes; 256 would split a character
    EXPECT_EQ(m_dlg->SavePath(), cut);
    CProfileFile file(m_dir.File("Plinkor.ini"));
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetString("General", "Path", ""), cut);
}

// Saves a picture of each page in the build directory for looking at. The test checks only that
// the pages could be shown and the files written, not what the pictures contain.
TEST_F(SetupSheetTest, PicturesOfBothPages)
{
    Start();
    Setup([](CPropertySheet& sheet) {
        ASSERT_TRUE(sheet.grab().save(QStringLiteral(PLINKOR_BINARY_DIR "/setup-general.png")));
        sheet.TabControl()->setCurrentIndex(1);
        ASSERT_EQ(sheet.GetActiveIndex(), 1);
        ASSERT_TRUE(sheet.grab().save(QStringLiteral(PLINKOR_BINARY_DIR "/setup-recording.png")));
        sheet.CancelButton()->click();
    });
}

// Every text of both pages is shown whole, and no two controls overlap (a group box only
// holds its controls), in each language the program speaks.
void PrintTo(AppLanguage language, std::ostream* out)
{
    *out << (language == AppLanguage::Japanese ? "Japanese" : "English");
}

// Adds the language as a test parameter and otherwise uses the fixture above as it is.
class SetupSheetLanguageTest : public SetupSheetTest,
                               public ::testing::WithParamInterface<AppLanguage> {};

TEST_P(SetupSheetLanguageTest, TextsFitAndControlsDoNotOverlap)
{
    CAppTranslations translations;
    // Installed before the main window and the sheet are made, so that their texts are created in
    // the chosen language.
    translations.Install(GetParam(), {QStringLiteral(PLINKOR_BINARY_DIR "/translations")});
    if (GetParam() != AppLanguage::Japanese) {
        // Without a loaded translation the English run would measure the Japanese texts and prove
        // nothing about the English ones.
        ASSERT_TRUE(translations.ProgramTranslated());
    }
    Start();
    Setup([](CPropertySheet& sheet) {
        // Creates the controls of the second page. Those of the first exist since the sheet
        // opened, so the loop can then measure both, whichever is in front.
        sheet.TabControl()->setCurrentIndex(1);
        ASSERT_EQ(sheet.GetActiveIndex(), 1);
        for (int p = 0; p < 2; ++p) {
            CPropertyPage* page = sheet.GetPage(p);
            SCOPED_TRACE(page->Template().caption);
            std::vector<QWidget*> controls;
            // Direct children only: the inner parts of a compound widget overlap by design and are
            // not controls of the page.
            for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const QFontMetrics metrics(w->font());
                const QRect r = w->geometry();
                // geometry() is relative to the page, so it is compared with the page's own
                // rect().
                EXPECT_TRUE(page->rect().contains(r)) << w->objectName().toStdString();
                QString text;
                // Stays 0 for widgets without a fixed text, such as the edits, which then pass the
                // width check.
                int needed = 0;
                if (auto* label = qobject_cast<QLabel*>(w)) {
                    // The & marks a shortcut key and is not drawn as a character, so it must not
                    // count towards the width.
                    text = label->text().remove(u'&');
                    needed = metrics.horizontalAdvance(text);
                    if (!text.isEmpty()) {
                        // Labels are also checked by what is drawn, since a text may fit by its
                        // measured width and still be cut.
                        EXPECT_EQ(MissingInk(label), 0) << text.toStdString() << " is cut";
                    }
                } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
                    text = check->text().remove(u'&');
                    // A check box needs room for its square and the gap as well as the text. Both
                    // come from the widget's style, so the sum follows the style in use.
                    needed = w->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                             w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
                             metrics.horizontalAdvance(text);
                } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
                    text = radio->text().remove(u'&');
                    needed = w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                             w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) +
                             metrics.horizontalAdvance(text);
                } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                    text = button->text().remove(u'&');
                    needed = metrics.horizontalAdvance(text) + 6;
                } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
                    text = box->title();
                    needed = metrics.horizontalAdvance(text) + 8;
                }
                EXPECT_LE(needed, r.width()) << text.toStdString();
                // Group boxes enclose other controls and would overlap them all, so they are left
                // out of the pairs below.
                if (!qobject_cast<QGroupBox*>(w)) controls.push_back(w);
            }
            // Takes each pair once by starting j after i. Rectangles that only touch do not
            // intersect, so controls may stand edge to edge.
            for (std::size_t i = 0; i < controls.size(); ++i)
                for (std::size_t j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                        << controls[i]->objectName().toStdString() << " overlaps "
                        << controls[j]->objectName().toStdString();
        }
        sheet.CancelButton()->click();
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, SetupSheetLanguageTest,
                         ::testing::Values(AppLanguage::Japanese, AppLanguage::English),
                         [](const auto& info) {
                             // The name becomes part of the test's name, where Google Test allows
                             // only letters, digits and underscores, and it has to differ for each
                             // language.
                             return info.param == AppLanguage::Japanese ? "Japanese" : "English";
                         });
