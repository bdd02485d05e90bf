// The Recording page: its opening values, its enabling rules, the values it refuses and when,
// and what reaches the live record settings (on Apply, or at once for the two metronome boxes).
#include "panels/LcdWnd.h"
#include "play/VoiceSettings.h"
#include "record/RecordSettings.h"
#include "res/SetupTemplates.h"
#include "settings/SetupPage1.h"
#include "settings/SetupPage2.h"
#include "support/MessageRecorder.h"
#include "support/SheetDriver.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

#include <gmock/gmock.h>

#include <map>
#include <memory>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The controls that the metronome-off box and the accent box switch, in this order.
constexpr int kSwitched[] = {kIdcAttack,    kIdcMetroChannel,   kIdcMetroProgram, kIdcClickVelocity,
                             kIdcClickNote, kIdcAttackVelocity, kIdcAttackNote};
// The controls that are never disabled.
constexpr int kAlwaysEnabled[] = {kIdcTempo, kIdcBeat, kIdcResolution, kIdcMetroOff, kIdcDouble};

// Compares the settings field by field, including beat and bar, which the tests never edit. A
// field added to RecordSettings must be added here too, or the "nothing applied" checks will not
// notice it changing. The tests wrap the comparison in EXPECT_TRUE, so a failure does not say
// which field differs.
bool operator==(const RecordSettings& a, const RecordSettings& b)
{
    return a.metroChannel == b.metroChannel && a.metroProgram == b.metroProgram &&
           a.clickVelocity == b.clickVelocity && a.metroVolume == b.metroVolume &&
           a.clickNote == b.clickNote && a.metroOff == b.metroOff && a.accentOn == b.accentOn &&
           a.accentVelocity == b.accentVelocity && a.accentNote == b.accentNote &&
           a.tempo == b.tempo && a.beatsPerBar == b.beatsPerBar && a.resolution == b.resolution &&
           a.beat == b.beat && a.bar == b.bar && a.doubleSpeed == b.doubleSpeed;
}

// The sheet as the setup command builds it, shown on the Recording page.
class SetupPage2Test : public ::testing::Test {
protected:
    void TearDown() override { Close(); }

    // Builds the sheet from m_record as it stands, so a test fills m_record first. It closes the
    // previous sheet itself, which lets the table-driven tests call it once per row. The ASSERT at
    // its end leaves only this helper, not the calling test.
    void Open()
    {
        Close();
        // The panel gets the addresses of fixture members, which outlive it. The colour checks
        // read the result back through BackColor().
        m_lcd = std::make_unique<CLcdWnd>(nullptr, nullptr, &m_voice, &m_color, &m_record, nullptr);
        m_sheet = std::make_unique<CPropertySheet>("設定", nullptr);
        m_general = std::make_unique<CSetupPage1>(m_lcd.get(), "");
        // The page works on m_record itself, so a click on a metronome box shows up there without
        // Apply.
        m_page = std::make_unique<CSetupPage2>(m_record);
        m_sheet->AddPage(m_general.get());
        m_sheet->AddPage(m_page.get());
        m_sheet->show();
        // The second page gets its controls when its tab is first shown, so this switch has to
        // come before any use of Get, Type or Click.
        m_sheet->TabControl()->setCurrentIndex(1);
        ASSERT_EQ(m_sheet->GetActiveIndex(), 1);
    }
    // Takes things down in the reverse order of their use: the pages, the sheet that shows them,
    // then the panel that the General page points to. The pages are owned here, so a sheet deleted
    // first could leave m_page and m_general pointing at widgets already gone.
    void Close()
    {
        m_page.reset();
        m_general.reset();
        m_sheet.reset();
        m_lcd.reset();
    }

    // Finds a control of the Recording page only; the General page's controls are reached through
    // m_general.
    template <class T = QWidget> T* Get(int id) const { return m_page->Controls().Get<T>(id); }
    QLineEdit* Edit(int id) const { return Get<QLineEdit>(id); }
    void Type(int id, const QString& text) const { TypeInto(Edit(id), text); }
    // Qt ignores click() on a disabled button, so a box must be enabled for this to have an
    // effect.
    void Click(int id) const { Get<QAbstractButton>(id)->click(); }
    // Gives one flag per control in the order of kSwitched, so the brace lists in the test tables
    // read left to right in that order. {1, 1, 1, 1, 1, 0, 0} means that just the accent velocity
    // and accent note are disabled.
    std::vector<bool> SwitchedEnabled() const
    {
        std::vector<bool> enabled;
        for (int id : kSwitched)
            enabled.push_back(Get(id)->isEnabled());
        return enabled;
    }

    // Declared first, so it is there before any sheet opens and is destroyed after the last one.
    // Open does not clear it: a test that wants the messages of one step must call Clear itself.
    CMessageRecorder m_messages;
    VoiceSettings m_voice;
    std::uint32_t m_color = kOrangeColor; // where the panel keeps its colour
    // The live record settings. Tests set them before Open and read them again after a click,
    // Apply or OK.
    RecordSettings m_record;
    std::unique_ptr<CLcdWnd> m_lcd;
    std::unique_ptr<CPropertySheet> m_sheet;
    std::unique_ptr<CSetupPage1> m_general;
    std::unique_ptr<CSetupPage2> m_page;
};

} // namespace

TEST_F(SetupPage2Test, OpensUnchangedOnTheLiveValues)
{
    // The texts are keyed by control id; the three flags are the expected ticks of the accent,
    // metronome-off and double-speed boxes.
    struct Case {
        const char* name;
        RecordSettings record;
        std::map<int, QString> texts;
        bool attack, metroOff, doubleSpeed;
    };
    // Each value the user can edit differs from its start-up value, so an edit wired to the wrong
    // field shows up. Resolution, channel and program keep their start-up values because their
    // edits are read-only.
    RecordSettings custom;
    custom.tempo = 97;
    custom.beatsPerBar = 7;
    custom.clickVelocity = 61;
    custom.clickNote = 32;
    custom.accentVelocity = 101;
    custom.accentNote = 33;
    custom.accentOn = 0;
    custom.metroOff = 1;
    custom.doubleSpeed = 1;
    const Case cases[] = {
        {"start-up values",
         RecordSettings{},
         {{kIdcTempo, "120"},
          {kIdcBeat, "4"},
          {kIdcResolution, "120"},
          {kIdcMetroChannel, "10"},
          {kIdcMetroProgram, "1"},
          {kIdcClickVelocity, "60"},
          {kIdcClickNote, "31"},
          {kIdcAttackVelocity, "100"},
          {kIdcAttackNote, "31"}},
         true,
         false,
         false},
        {"other values",
         custom,
         {{kIdcTempo, "97"},
          {kIdcBeat, "7"},
          {kIdcResolution, "120"},
          {kIdcMetroChannel, "10"},
          {kIdcMetroProgram, "1"},
          {kIdcClickVelocity, "61"},
          {kIdcClickNote, "32"},
          {kIdcAttackVelocity, "101"},
          {kIdcAttackNote, "33"}},
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_record = c.record;
        Open();
        for (const auto& [id, text] : c.texts)
            EXPECT_EQ(Edit(id)->text(), text) << id;
        EXPECT_EQ(Get<QCheckBox>(kIdcAttack)->isChecked(), c.attack);
        EXPECT_EQ(Get<QCheckBox>(kIdcMetroOff)->isChecked(), c.metroOff);
        EXPECT_EQ(Get<QCheckBox>(kIdcDouble)->isChecked(), c.doubleSpeed);
        // Read-only is separate from disabled: the resolution edit can never be typed into, yet it
        // stays enabled whatever the metronome boxes say.
        for (int id : {kIdcResolution, kIdcMetroChannel, kIdcMetroProgram})
            EXPECT_TRUE(Edit(id)->isReadOnly()) << id;
        for (int id : {kIdcTempo, kIdcBeat, kIdcClickVelocity, kIdcClickNote, kIdcAttackVelocity,
                       kIdcAttackNote})
            EXPECT_FALSE(Edit(id)->isReadOnly()) << id;
        // Filling the edits from the settings must not count as a change by the user.
        EXPECT_FALSE(m_page->IsModified());
        EXPECT_TRUE(m_record == c.record) << "opening changes nothing";
    }
    // Nothing clears the messages between the two rows, so this covers both openings.
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
}

// Metronome off disables all seven switched controls, the accent box among them. With the
// metronome on, an accent that is off disables just the accent velocity and note. The table checks
// this both for the opening state and after one click.
TEST_F(SetupPage2Test, TheMetronomeAndAccentBoxesSwitchTheirControls)
{
    enum Action { kNone, kClickMetroOff, kClickAttack };
    struct Case {
        int metroOff, accentOn;
        Action action;
        // Enabled: accent box, channel, program, click velocity, click note, accent velocity,
        // accent note.
        std::vector<bool> enabled;
        int liveMetroOff, liveAccentOn;
    };
    // The last row opens with everything disabled. The click turns the metronome back on and the
    // first five controls return, but the accent is still 0, so the accent velocity and note stay
    // disabled.
    const Case cases[] = {
        {0, 1, kNone, {1, 1, 1, 1, 1, 1, 1}, 0, 1},
        {1, 1, kNone, {0, 0, 0, 0, 0, 0, 0}, 1, 1},
        {1, 0, kNone, {0, 0, 0, 0, 0, 0, 0}, 1, 0},
        {0, 0, kNone, {1, 1, 1, 1, 1, 0, 0}, 0, 0},
        {0, 0, kClickAttack, {1, 1, 1, 1, 1, 1, 1}, 0, 1},
        {0, 1, kClickAttack, {1, 1, 1, 1, 1, 0, 0}, 0, 0},
        {0, 1, kClickMetroOff, {0, 0, 0, 0, 0, 0, 0}, 1, 1},
        {1, 1, kClickMetroOff, {1, 1, 1, 1, 1, 1, 1}, 0, 1},
        {1, 0, kClickMetroOff, {1, 1, 1, 1, 1, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "metronome off " << c.metroOff << ", accent "
                                        << c.accentOn << ", action " << c.action);
        // The clicks write into m_record, so each row starts again from the start-up values before
        // setting its two flags.
        m_record = RecordSettings{};
        m_record.metroOff = c.metroOff;
        m_record.accentOn = c.accentOn;
        Open();
        if (c.action == kClickMetroOff) Click(kIdcMetroOff);
        if (c.action == kClickAttack) Click(kIdcAttack);
        EXPECT_EQ(SwitchedEnabled(), c.enabled);
        for (int id : kAlwaysEnabled)
            EXPECT_TRUE(Get(id)->isEnabled()) << id;
        // There is no Apply before these two checks, so the values can only have come from the
        // click.
        EXPECT_EQ(m_record.metroOff, c.liveMetroOff) << "written at the click";
        EXPECT_EQ(m_record.accentOn, c.liveAccentOn) << "written at the click";
        // A clicked box marks the page as changed even though its value is already live.
        EXPECT_EQ(m_page->IsModified(), c.action != kNone);
    }
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
}

// Runs each refused value against the three ways of leaving or applying the page. All must give
// one message, stay on the page, select the bad text and leave both pages' settings alone.
TEST_F(SetupPage2Test, RefusedValuesKeepTheSheetOnThePageWithTheFieldSelected)
{
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    // There are two kinds of message. An integer outside the field's range is answered with the
    // bounds, so "-1" as a velocity gives 0 to 127. Text that does not read as an integer gets the
    // plain message, and so does 9999999999, which does not fit a 32-bit int.
    const Case cases[] = {
        {kIdcTempo, "0", "1 から 480 までの整数を入力してください。"},
        {kIdcTempo, "481", "1 から 480 までの整数を入力してください。"},
        {kIdcBeat, "0", "1 から 16 までの整数を入力してください。"},
        {kIdcBeat, "17", "1 から 16 までの整数を入力してください。"},
        {kIdcClickNote, "0", "1 から 127 までの整数を入力してください。"},
        {kIdcClickNote, "128", "1 から 127 までの整数を入力してください。"},
        {kIdcAttackNote, "0", "1 から 127 までの整数を入力してください。"},
        {kIdcAttackNote, "128", "1 から 127 までの整数を入力してください。"},
        {kIdcClickVelocity, "128", "0 から 127 までの整数を入力してください。"},
        {kIdcAttackVelocity, "128", "0 から 127 までの整数を入力してください。"},
        {kIdcClickVelocity, "-1", "0 から 127 までの整数を入力してください。"},
        {kIdcTempo, "", "整数を入力してください。"},
        {kIdcTempo, "12a", "整数を入力してください。"},
        {kIdcBeat, "1.5", "整数を入力してください。"},
        {kIdcAttackVelocity, "9999999999", "整数を入力してください。"},
    };
    enum Trigger { kOk, kApply, kTab };
    for (const Case& c : cases) {
        for (Trigger trigger : {kOk, kApply, kTab}) {
            SCOPED_TRACE(testing::Message()
                         << c.id << " \"" << c.text << "\", trigger " << trigger);
            m_record = RecordSettings{};
            Open();
            // Without this the message of the previous round would still be in the list, and the
            // check for exactly one message would fail.
            m_messages.Clear();
            // A colour waiting on the other page, a valid tempo (unless the tempo is refused).
            m_general->Controls().Get<QAbstractButton>(kIdcGreen)->click();
            // The 90 is acceptable by itself, so the later comparison shows that a good value is
            // not applied when another field is refused.
            Type(kIdcTempo, c.id == kIdcTempo ? c.text : "90");
            if (c.id != kIdcTempo) Type(c.id, c.text);
            // Puts the focus on the tempo, so for the other fields the focus check proves that the
            // refusal moved it.
            Edit(kIdcTempo)->setFocus();
            switch (trigger) {
            case kOk:
                m_sheet->OkButton()->click();
                break;
            case kApply:
                m_sheet->ApplyButton()->click();
                break;
            case kTab:
                m_sheet->TabControl()->setCurrentIndex(0);
                break;
            }
            EXPECT_THAT(m_messages.Texts(), ElementsAre(c.message));
            EXPECT_TRUE(m_sheet->isVisible());
            EXPECT_EQ(m_sheet->GetActiveIndex(), 1);
            // The tab control has already been asked to show tab 0 in the kTab round, so its own
            // index is checked as well as the sheet's.
            EXPECT_EQ(m_sheet->TabControl()->currentIndex(), 1);
            EXPECT_EQ(m_sheet->focusWidget(), Edit(c.id));
            // The whole text is selected, ready to be typed over. In the row with empty text the
            // selection is empty as well.
            EXPECT_EQ(Edit(c.id)->selectedText(), c.text);
            EXPECT_TRUE(m_record == RecordSettings{}) << "nothing applied";
            // The green chosen on the General page must not get through either: one refused field
            // holds back both pages.
            EXPECT_EQ(m_lcd->BackColor(), kOrangeColor) << "nothing applied";
        }
    }
}

TEST_F(SetupPage2Test, ApplyCopiesEveryFieldIncludingTheBounds)
{
    struct Case {
        std::map<int, QString> typed;
        RecordSettings expected;
    };
    // The expected results start from the defaults, so the comparison also proves that fields the
    // page does not edit keep their values. The double speed is 1 in both because each round
    // clicks that box.
    RecordSettings low;
    low.tempo = 1;
    low.beatsPerBar = 1;
    low.clickNote = 1;
    low.clickVelocity = 0;
    low.accentNote = 1;
    low.accentVelocity = 0;
    low.doubleSpeed = 1;
    RecordSettings high;
    high.tempo = 480;
    high.beatsPerBar = 16;
    high.clickNote = 127;
    high.clickVelocity = 127;
    high.accentNote = 127;
    high.accentVelocity = 127;
    high.doubleSpeed = 1;
    // The upper row also shows what the reading tolerates: spaces around the number, as in " 480
    // ", and a leading plus sign, as in "+16".
    const Case cases[] = {
        {{{kIdcTempo, "1"},
          {kIdcBeat, "1"},
          {kIdcClickNote, "1"},
          {kIdcClickVelocity, "0"},
          {kIdcAttackNote, "1"},
          {kIdcAttackVelocity, "0"}},
         low},
        {{{kIdcTempo, " 480 "},
          {kIdcBeat, "+16"},
          {kIdcClickNote, "127"},
          {kIdcClickVelocity, "127"},
          {kIdcAttackNote, "127"},
          {kIdcAttackVelocity, "127"}},
         high},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.tempo);
        m_record = RecordSettings{};
        Open();
        // A std::map runs in the order of its keys, so the fields are typed in order of control
        // id, not in the order written in the table.
        for (const auto& [id, text] : c.typed)
            Type(id, text);
        // Checked before the box is clicked, so the typing alone must have marked the page.
        EXPECT_TRUE(m_page->IsModified());
        Click(kIdcDouble);
        m_sheet->ApplyButton()->click();
        EXPECT_THAT(m_messages.Texts(), IsEmpty());
        EXPECT_TRUE(m_record == c.expected);
        EXPECT_FALSE(m_page->IsModified());
        EXPECT_FALSE(m_sheet->ApplyButton()->isEnabled());
        // The General page was not touched, so Apply leaves the panel's colour as it was.
        EXPECT_EQ(m_lcd->BackColor(), kOrangeColor);
    }
}

// The boxes come last in the reading order: with a refused value above them, a click stores
// the box's previous value, and the controls follow that value.
TEST_F(SetupPage2Test, ABoxClickedWhileAFieldIsRefusedKeepsItsPreviousValue)
{
    struct Case {
        int box;
        int field;
        const char* text;
        std::vector<bool> enabled;
    };
    // In the first row the tempo 0 is refused before the boxes are read, so metroOff stays 0 and
    // all seven controls stay enabled, although the user has just clicked the box. The second row
    // does the same with the accent, which stays 1.
    const Case cases[] = {
        {kIdcMetroOff, kIdcTempo, "0", {1, 1, 1, 1, 1, 1, 1}},
        {kIdcAttack, kIdcClickVelocity, "128", {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        m_record = RecordSettings{};
        Open();
        m_messages.Clear();
        Type(c.field, c.text);
        Click(c.box);
        EXPECT_EQ(m_messages.Texts().size(), 1u);
        EXPECT_EQ(m_sheet->focusWidget(), Edit(c.field));
        EXPECT_EQ(m_record.metroOff, 0);
        EXPECT_EQ(m_record.accentOn, 1);
        EXPECT_EQ(SwitchedEnabled(), c.enabled);
    }
}

TEST_F(SetupPage2Test, EditsAndTheDoubleSpeedBoxMarkThePageChanged)
{
    Open();
    // One Apply first brings the button to its disabled state, so that each edit below can be seen
    // to enable it.
    m_sheet->ApplyButton()->click();
    ASSERT_FALSE(m_sheet->ApplyButton()->isEnabled());
    for (int id : {kIdcTempo, kIdcBeat, kIdcClickVelocity, kIdcClickNote, kIdcAttackVelocity,
                   kIdcAttackNote}) {
        SCOPED_TRACE(id);
        // 5 lies within the range of all six fields and differs from each start-up value, so it is
        // both a real change and one that Apply accepts.
        Type(id, "5");
        EXPECT_TRUE(m_sheet->ApplyButton()->isEnabled());
        m_sheet->ApplyButton()->click();
        EXPECT_FALSE(m_sheet->ApplyButton()->isEnabled());
    }
    Click(kIdcDouble);
    EXPECT_TRUE(m_sheet->ApplyButton()->isEnabled());
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
}

// Two fields are wrong at once, and OK is pressed three times. The refused field depends on the
// page's reading order, not on the order of typing.
TEST_F(SetupPage2Test, ReadingStopsAtTheFirstRefusedFieldInItsOrder)
{
    Open();
    // Read in this order: resolution, beats, channel, program, click note, click velocity,
    // tempo, accent note, accent velocity, then the boxes.
    Type(kIdcBeat, "3");
    Type(kIdcClickNote, "50");
    Type(kIdcClickVelocity, "128");
    Type(kIdcTempo, "0");
    Type(kIdcAttackNote, "60");
    Click(kIdcDouble);
    // Drops anything the typing and the click may have reported, so that the next check sees only
    // what OK says.
    m_messages.Clear();
    m_sheet->OkButton()->click();
    EXPECT_THAT(m_messages.Texts(), ElementsAre("0 から 127 までの整数を入力してください。"));
    EXPECT_EQ(m_sheet->focusWidget(), Edit(kIdcClickVelocity));
    // Beats and click note come before the refused velocity and have their new values. Tempo,
    // accent note and double speed come after it and still hold the old ones, although their
    // controls already show something else.
    EXPECT_EQ(m_page->m_nBeat, 3);
    EXPECT_EQ(m_page->m_nTone, 50);
    EXPECT_EQ(m_page->m_nTempo, 120);
    EXPECT_EQ(m_page->m_nAttackTone, 31);
    EXPECT_EQ(m_page->m_bDouble, 0);

    // With the velocity corrected, reading gets as far as the tempo, and its 0 is refused in turn.
    Type(kIdcClickVelocity, "70");
    m_messages.Clear();
    m_sheet->OkButton()->click();
    EXPECT_THAT(m_messages.Texts(), ElementsAre("1 から 480 までの整数を入力してください。"));
    EXPECT_EQ(m_sheet->focusWidget(), Edit(kIdcTempo));

    Type(kIdcTempo, "140");
    m_messages.Clear();
    m_sheet->OkButton()->click();
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
    // OK only hides the sheet. The fixture still owns it, so it can be asked after closing.
    EXPECT_FALSE(m_sheet->isVisible());
    // The values typed before the first refusal were kept in the edits and now all arrive
    // together.
    EXPECT_EQ(m_record.beatsPerBar, 3);
    EXPECT_EQ(m_record.clickNote, 50);
    EXPECT_EQ(m_record.clickVelocity, 70);
    EXPECT_EQ(m_record.tempo, 140);
    EXPECT_EQ(m_record.accentNote, 60);
    EXPECT_EQ(m_record.doubleSpeed, 1);
}
