// Keys through the real application event filter, as Qt delivers them: to the control that has
// the focus, with the X11 keycode of the physical key as native scan code.
#include "platform/ButtonBar.h"
#include "platform/UpDown.h"
#include "res/DialogTemplates.h"
#include "support/MainDlgFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QToolButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// baseNote is the note with the middle octave button chosen and no key shift. slot indexes the
// held-key table: 0 to 14 are the white keys, and a black key has 15 plus the number of the white
// key to its left, so S, right of white key 0, has slot 15.
struct PlayingKeyCase {
    const char* name;
    int keycode; // X11 keycode of the key's position
    int baseNote;
    int slot;
};

// Every playing key of the two rows, by physical position.
const PlayingKeyCase kPlayingKeys[] = {
    {"Z", 52, 48, 0},   {"S", 39, 49, 15},  {"X", 53, 50, 1},   {"D", 40, 51, 16},
    {"C", 54, 52, 2},   {"Q", 24, 53, 3},   {"V", 55, 53, 3},   {"2", 11, 54, 18},
    {"G", 42, 54, 18},  {"W", 25, 55, 4},   {"B", 56, 55, 4},   {"3", 12, 56, 19},
    {"H", 43, 56, 19},  {"E", 26, 57, 5},   {"N", 57, 57, 5},   {"4", 13, 58, 20},
    {"J", 44, 58, 20},  {"R", 27, 59, 6},   {"M", 58, 59, 6},   {"T", 28, 60, 7},
    {",", 59, 60, 7},   {"6", 15, 61, 22},  {"L", 46, 61, 22},  {"Y", 29, 62, 8},
    {".", 60, 62, 8},   {"7", 16, 63, 23},  {";", 47, 63, 23},  {"U", 30, 64, 9},
    {"/", 61, 64, 9},   {"I", 31, 65, 10},  {"ro", 97, 65, 10}, {"9", 18, 66, 25},
    {"]", 51, 66, 25},  {"O", 32, 67, 11},  {"0", 19, 68, 26},  {"P", 33, 69, 12},
    {"-", 20, 70, 27},  {"@", 34, 71, 13},  {"[", 35, 72, 14},  {"yen", 132, 73, 29},
};

// The gap keys: A, F, K, colon, 1, 5, 8, caret.
const int kGapKeys[] = {38, 41, 45, 48, 10, 14, 17, 21};

class KeyRoutingTest : public MainDlgFixture {
protected:
    void SetUp() override
    {
        // The window must be started before the bank box can be fetched and focused. The clear
        // comes last, so that tests see only the messages their own keys cause.
        MainDlgFixture::SetUp();
        Start();
        m_bankBox = m_dlg->Controls().Get<QLineEdit>(kIdcBankMsb);
        ShowWithFocus(m_bankBox);
        m_backend.Clear();
    }

    // Delivers a key event to the focused control, as Qt does; true when something took it
    // (the hook swallowed it, or the control used it).
    void Key(QEvent::Type type, int keycode, Qt::Key key = Qt::Key_A, const QString& text = "x",
             Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        // The keycode goes in as the native scan code, while the native virtual key and native
        // modifiers stay 0.
        QKeyEvent event(type, key, modifiers, static_cast<quint32>(keycode), 0, 0, text, autoRepeat);
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QApplication::sendEvent(target, &event);
    }
    void Press(int keycode, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The Qt key and the text are the same for each keycode, so a test that gets different
        // notes through here shows that the keycode alone picks the note.
        Key(QEvent::KeyPress, keycode, Qt::Key_A, "x", modifiers);
    }
    void Release(int keycode, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Key(QEvent::KeyRelease, keycode, Qt::Key_A, "x", modifiers);
    }
    // Packs a note-on message with the status in the lowest byte, then the note, then the
    // velocity. Note(48, 100) gives 0x00643090. Velocity 0 stands for the release, so a note-off
    // status is not expected anywhere here.
    static std::uint32_t Note(int note, int velocity, int channel0 = 0)
    {
        return static_cast<std::uint32_t>(0x90 + channel0 + 256 * note + 65536 * velocity);
    }
    void SetOctave(int index)
    {
        // The button ids follow one another from kIdcOctave0, index 0 being "+2" and index 4 "-2".
        // Whatever the click sends is dropped, so that the next expectation starts empty.
        m_dlg->Controls().Get<QAbstractButton>(kIdcOctave0 + index)->click();
        m_backend.Clear();
    }

    QLineEdit* m_bankBox = nullptr;
};

} // namespace

// Each key is released before the next one is pressed. This matters because two keys may share a
// slot, such as Q and V with slot 3, and the slot must read 0 again after each release.
TEST_F(KeyRoutingTest, EveryPlayingKeySendsItsNoteAndSetsItsSlotWithoutReachingTheBox)
{
    for (const PlayingKeyCase& k : kPlayingKeys) {
        Press(k.keycode);
        EXPECT_THAT(TakeMessages(), ElementsAre(Note(k.baseNote, 100))) << k.name;
        EXPECT_EQ(m_dlg->HeldKeys().keys[k.slot], 1) << k.name;
        Release(k.keycode);
        EXPECT_THAT(TakeMessages(), ElementsAre(Note(k.baseNote, 0))) << k.name;
        EXPECT_EQ(m_dlg->HeldKeys().keys[k.slot], 0) << k.name;
    }
    EXPECT_EQ(m_bankBox->text(), "0") << "no playing key types into the box";
    // No key plays these slots, since white keys 2, 6, 9 and 13 have no black key to their right:
    // 15 + 2 = 17, and likewise 21, 24 and 28.
    for (int slot : {17, 21, 24, 28})
        EXPECT_EQ(m_dlg->HeldKeys().keys[slot], 0);
}

// A combo box normally picks an entry by typed letters, so the unchanged index shows that the key
// was taken before the list saw it.
TEST_F(KeyRoutingTest, KeysPlayWhileAListHasTheFocus)
{
    auto* channels = m_dlg->Controls().Get<QComboBox>(kIdcChannel);
    ShowWithFocus(channels);
    m_backend.Clear();
    Press(52); // Z
    Release(52);
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 100), Note(48, 0)));
    EXPECT_EQ(channels->currentIndex(), 0);
}

TEST_F(KeyRoutingTest, GapKeysAreSwallowedBothWays)
{
    for (int keycode : kGapKeys) {
        Press(keycode);
        Release(keycode);
    }
    EXPECT_THAT(TakeMessages(), IsEmpty());
    EXPECT_EQ(m_bankBox->text(), "0");
    for (std::uint8_t key : m_dlg->HeldKeys().keys)
        EXPECT_EQ(key, 0);
}

TEST_F(KeyRoutingTest, KeypadDigitsStillReachTheBankBox)
{
    Key(QEvent::KeyPress, 87, Qt::Key_1, "1", Qt::KeypadModifier); // keypad 1
    EXPECT_EQ(m_bankBox->text(), "01");
    // The low byte is the status on channel 0. The messages are controller 0 with value 1,
    // controller 32 with value 0 and then program 0. The program change comes last because a bank
    // select takes effect only with the next one.
    EXPECT_THAT(TakeMessages(), ElementsAre(0x000100B0u, 0x000020B0u, 0x000000C0u))
        << "the box's change sends the voice with bank 1";
}

TEST_F(KeyRoutingTest, EnterAndEscapeNeverCloseTheWindow)
{
    // 36 is Return, 104 the keypad's Enter and 9 Escape.
    for (int keycode : {36, 104, 9}) {
        Key(QEvent::KeyPress, keycode, keycode == 9 ? Qt::Key_Escape : Qt::Key_Return, "");
        Key(QEvent::KeyRelease, keycode, keycode == 9 ? Qt::Key_Escape : Qt::Key_Return, "");
    }
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_THAT(TakeMessages(), IsEmpty());
}

TEST_F(KeyRoutingTest, AutoRepeatIsSwallowedForEveryKey)
{
    Press(52);
    for (int i = 0; i < 5; ++i) {
        // X11 repeats a held key as release and press pairs.
        Key(QEvent::KeyRelease, 52, Qt::Key_Z, "z", Qt::NoModifier, true);
        Key(QEvent::KeyPress, 52, Qt::Key_Z, "z", Qt::NoModifier, true);
    }
    EXPECT_EQ(m_dlg->HeldKeys().keys[0], 1);
    // Only this release, which is not a repeat, ends the note. The five repeated pairs before it
    // must leave exactly one press and one release in the list.
    Release(52);
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 100), Note(48, 0)));

    // A repeated keypad key changes the octave once only.
    Key(QEvent::KeyPress, 86, Qt::Key_Plus, "+", Qt::KeypadModifier);
    // The octave index starts at 2 and the first press makes it 1. If the repeat counted as well,
    // it would be 0.
    Key(QEvent::KeyPress, 86, Qt::Key_Plus, "+", Qt::KeypadModifier, true);
    EXPECT_EQ(m_dlg->Octave(), 1);
    // And a repeated key that the hook leaves alone does not reach the box either.
    Key(QEvent::KeyPress, 87, Qt::Key_1, "1", Qt::KeypadModifier, true);
    EXPECT_EQ(m_bankBox->text(), "0");
}

TEST_F(KeyRoutingTest, ShiftAndCtrlAreNotExaminedButAltLeavesKeysAlone)
{
    Press(52, Qt::ShiftModifier);
    Release(52, Qt::ShiftModifier);
    Press(52, Qt::ControlModifier);
    Release(52, Qt::ControlModifier);
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 100), Note(48, 0), Note(48, 100), Note(48, 0)));
    // With Alt held the same keycode must neither play nor mark its slot, whereas Shift and Ctrl
    // change nothing about the note.
    Key(QEvent::KeyPress, 52, Qt::Key_Z, "", Qt::AltModifier);
    Key(QEvent::KeyRelease, 52, Qt::Key_Z, "", Qt::AltModifier);
    EXPECT_THAT(TakeMessages(), IsEmpty());
    EXPECT_EQ(m_dlg->HeldKeys().keys[0], 0);
}

TEST_F(KeyRoutingTest, OctaveButtonsAndKeypadShiftTheNotes)
{
    for (int index = 0; index <= 4; ++index) {
        SetOctave(index);
        Press(52);
        Release(52);
        // Each octave button is 12 notes from the next, counted from the middle one: index 0 gives
        // 48 + 24 = 72 and index 4 gives 48 - 24 = 24.
        const int note = 48 + (2 - index) * 12;
        EXPECT_THAT(TakeMessages(), ElementsAre(Note(note, 100), Note(note, 0))) << index;
    }
    // At "-2" the keypad minus changes nothing and sends nothing.
    Key(QEvent::KeyPress, 82, Qt::Key_Minus, "-", Qt::KeypadModifier);
    EXPECT_EQ(m_dlg->Octave(), 4);
    EXPECT_THAT(TakeMessages(), IsEmpty());
    // The keypad plus goes up one step at a time, sending All Sound Off, to "+2" and no further.
    for (int expected = 3; expected >= 0; --expected) {
        Key(QEvent::KeyPress, 86, Qt::Key_Plus, "+", Qt::KeypadModifier);
        Key(QEvent::KeyRelease, 86, Qt::Key_Plus, "+", Qt::KeypadModifier);
        EXPECT_EQ(m_dlg->Octave(), expected);
        EXPECT_EQ(m_dlg->Controls().CheckedRadioIndex(kIdcOctave0), expected);
        EXPECT_THAT(TakeMessages(), ElementsAre(0x000078B0u));
    }
    Key(QEvent::KeyPress, 86, Qt::Key_Plus, "+", Qt::KeypadModifier);
    EXPECT_EQ(m_dlg->Octave(), 0);
    EXPECT_THAT(TakeMessages(), IsEmpty());
    EXPECT_EQ(m_bankBox->text(), "0");
}

// The highest note is the yen key with both settings at their top, 73 + 24 + 12 = 109, and the
// lowest is Z with both at their bottom, 48 - 24 - 12 = 12. Both lie within MIDI's 0 to 127.
TEST_F(KeyRoutingTest, NoteRangeEndsNeedNoClamping)
{
    SetOctave(0);
    m_dlg->Controls().Get<CUpDown>(kIdcShift)->SetPos(12);
    m_dlg->Session().Voice().keyShift = 12;
    Press(132); // yen
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(109, 100)));
    // The message of this release is not looked at. SetOctave clears the back end, so the next
    // expectation holds the press of Z alone.
    Release(132);
    SetOctave(4);
    // Only the voice is changed here while the shift's up-down is left as it was, so the note
    // follows the voice's keyShift.
    m_dlg->Session().Voice().keyShift = -12;
    Press(52); // Z
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(12, 100)));
    Release(52);
}

TEST_F(KeyRoutingTest, VelocityIsReadFromItsUpDownAtEachPress)
{
    m_dlg->Controls().Get<CUpDown>(kIdcVelocity)->SetPos(64);
    Press(52);
    EXPECT_EQ(m_dlg->Voice().velocity, 64);
    Release(52);
    // The release writes its own velocity 0 into the voice. The next press therefore cannot take
    // its velocity from there and has to read the up-down again.
    EXPECT_EQ(m_dlg->Voice().velocity, 0);
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 64), Note(48, 0)));
}

TEST_F(KeyRoutingTest, ReleaseEndsTheNoteItsPressStartedAfterAnOctaveChange)
{
    Press(52); // Z: note 48
    Key(QEvent::KeyPress, 86, Qt::Key_Plus, "+", Qt::KeypadModifier); // octave +1
    Release(52);
    // The release names note 48, the one that was started, and not 60, which Z would play in the
    // new octave. Otherwise a device could be left with a note that nothing ends.
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 100), 0x000078B0u, Note(48, 0)));
    Press(52);
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(60, 100)));
    Release(52);
}

// A slot is a flag and not a count, so the first release clears it. The notes are kept per key all
// the same, and each key sends its own press and release.
TEST_F(KeyRoutingTest, QAndVShareTheirNoteAndSlot)
{
    Press(24); // Q
    Press(55); // V
    Release(24);
    EXPECT_EQ(m_dlg->HeldKeys().keys[3], 0) << "the slot clears though V is still held";
    Release(55);
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(53, 100), Note(53, 100), Note(53, 0), Note(53, 0)));
}

TEST_F(KeyRoutingTest, LosingActivationReleasesEveryHeldKey)
{
    Press(52); // Z
    Press(39); // S
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    other.activateWindow();
    // The change of the active window arrives as an event, so the queue has to run before the
    // releases can be expected.
    QApplication::processEvents();
    ASSERT_FALSE(m_dlg->isActiveWindow());
    const std::vector<std::uint32_t> sent = TakeMessages();
    ASSERT_EQ(sent.size(), 4u);
    // The first two messages are the presses. The order of the two releases is left open, so they
    // are compared as a set.
    EXPECT_THAT(std::vector(sent.begin() + 2, sent.end()),
                UnorderedElementsAre(Note(48, 0), Note(49, 0)));
    EXPECT_EQ(m_dlg->HeldKeys().keys[0], 0);
    EXPECT_EQ(m_dlg->HeldKeys().keys[15], 0);
    // Their key-ups, should they arrive later, send nothing more.
    ShowWithFocus(m_bankBox);
    // Key sends to the widget that has the focus, so the box must have it back before these
    // releases can pass through the window's filter.
    Release(52);
    Release(39);
    EXPECT_THAT(TakeMessages(), IsEmpty());
}

TEST_F(KeyRoutingTest, AllNotesOffSilencesEveryChannelAndClearsTheSlots)
{
    Press(52);
    m_backend.Clear();
    m_dlg->ToolBar()->ButtonOf(kIdAllNotesOff)->click();
    std::vector<std::uint32_t> expected;
    for (int channel0 = 0; channel0 < 16; ++channel0) expected.push_back(0x78B0u + channel0);
    // The whole list is compared, so the held Z must not add a release of its own: the sixteen
    // messages, 0x78B0 to 0x78BF, are all that is sent.
    EXPECT_EQ(TakeMessages(), expected);
    for (std::uint8_t key : m_dlg->HeldKeys().keys)
        EXPECT_EQ(key, 0);
}
