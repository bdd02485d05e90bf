// The voice controls of the started main window, changed as a user changes them: what goes to
// the port, in order, what a take records and which panel is repainted.
#include "panels/KeyWnd.h"
#include "panels/LcdWnd.h"
#include "platform/UpDown.h"
#include "record/TransportMode.h"
#include "res/DialogTemplates.h"
#include "support/MainDlgFixture.h"
#include "support/UserInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <gmock/gmock.h>

#include <memory>
#include <ostream>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Call = CRecordingMidiBackend::Call;

namespace {

// Says that the MIDI sound source is already in use or cannot be used for some other reason. The
// test of a failed open compares the whole text.
constexpr const char* kOpenFailedText =
    "MIDI音源がすでに使用されているか、その他の理由で使用できません。";

// The voice at start-up on channel 1, as a device or channel change sends it.
constexpr std::uint32_t kBank0 = 0x000000B0, kBankLsb0 = 0x000020B0, kProgram1 = 0x000000C0,
                        kVolume100 = 0x006407B0, kPanCentre = 0x00400AB0, kBendCentre = 0x004000E0,
                        kAllSoundOff = 0x000078B0;

// Holds the shown main window, the recording backend and a paint counter for each of two panels.
// The helpers are public because the change functions in the table below are not members and reach
// them through a reference.
class VoiceControlsTest : public MainDlgFixture {
public:
    void SetUp() override
    {
        MainDlgFixture::SetUp();
        Start();
        m_dlg->show();
        QApplication::processEvents();
        // The counters start after the window's first paints have been handled, and the backend is
        // cleared last, so a test begins with nothing painted and nothing sent.
        m_keyWndPaints = std::make_unique<CPaintCounter>(m_dlg->KeyWnd());
        m_lcdWndPaints = std::make_unique<CPaintCounter>(m_dlg->LcdWnd());
        m_backend.Clear();
    }

    template <class T> T* Control(int id) const { return m_dlg->Controls().Get<T>(id); }

    // Gives the control the focus, with every repaint that causes done and forgotten.
    void Focus(QWidget* widget)
    {
        // A repaint is only queued by the focus change. It has to be delivered before the counters
        // are reset, or it would be taken for an effect of the change under test.
        ShowWithFocus(widget);
        QApplication::processEvents();
        m_keyWndPaints->Reset();
        m_lcdWndPaints->Reset();
        m_backend.Clear();
    }

    // Begins a take with the record command and its count-in; what that sent and repainted is
    // forgotten, and the take's initial events are not among the Recorded ones.
    void BeginTake()
    {
        m_dlg->OnRecord();
        // The bound is inclusive, so the clock moves one beat more than the bar has: with 4 beats
        // at tempo 120, five steps of 0.5 seconds. The clock is moved before each timer call,
        // which then finds the new time.
        for (int beat = 0; beat <= m_dlg->RecordSetup().beatsPerBar; ++beat) {
            m_clock.Advance(60.0 / m_dlg->RecordSetup().tempo);
            m_dlg->OnTimer(1);
        }
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(m_dlg->GetTransportMode(), kTransportRecording);
        ForgetTakeSoFar();
    }
    // Puts the transport in the mode: idle by stopping, playing by playing the take with one
    // more event a second after its start, so that playback lasts.
    void EnterMode(int mode)
    {
        // Stopping comes first whatever the mode was, so the extra event is appended to a take
        // that is no longer being recorded. ForgetTakeSoFar runs last and so leaves that event out
        // of Recorded.
        m_dlg->OnStop();
        if (mode == kTransportPlaying) {
            m_dlg->Session().Take().Append(240, 0x00407FB0);
            m_dlg->OnPlay();
        }
        ASSERT_EQ(m_dlg->GetTransportMode(), mode);
        ForgetTakeSoFar();
    }
    // Draws the line between preparation and test: pending paints are delivered and dropped, sent
    // messages are cleared, and m_takeStart moves to the present end of the take. Focus does the
    // same for paints and messages but leaves m_takeStart alone, so it can be used in the middle
    // of a take.
    void ForgetTakeSoFar()
    {
        QApplication::processEvents();
        m_keyWndPaints->Reset();
        m_lcdWndPaints->Reset();
        m_backend.Clear();
        m_takeStart = m_dlg->Take().Count();
    }

    // The take's events as short messages, from the ones the controls recorded on.
    std::vector<std::uint32_t> Recorded() const
    {
        std::vector<std::uint32_t> messages;
        const auto events = m_dlg->Take().Events();
        for (std::size_t i = m_takeStart; i < events.size(); ++i) {
            const RecordedEvent& e = events[i];
            // Packs the bytes as the backend's messages have them, status lowest: status 0xB0,
            // data1 7 and data2 101 give 0x006507B0. The two lists can then be compared with the
            // same constants.
            messages.push_back(e.status + 256u * e.data1 + 65536u * e.data2);
        }
        return messages;
    }
    // Index of the first event that Recorded returns; 0 until ForgetTakeSoFar sets it.
    std::size_t m_takeStart = 0;

    static QToolButton* Arrow(CUpDown* upDown, Qt::ArrowType type)
    {
        for (QToolButton* button : upDown->findChildren<QToolButton*>())
            if (button->arrowType() == type) return button;
        return nullptr;
    }
    // A click is a press and a release, so an arrow that can still move its control notifies
    // twice.
    void ClickArrow(int id, Qt::ArrowType type)
    {
        QToolButton* arrow = Arrow(Control<CUpDown>(id), type);
        ASSERT_NE(arrow, nullptr);
        Click(arrow, arrow->rect().center());
    }
    // Focus clears the backend first, so afterwards it holds only what this key sent. A second
    // call therefore forgets the messages of the first, while the voice keeps both changes.
    void PressDown(int id)
    {
        Focus(Control<QWidget>(id));
        TypeKey(x11::kDown, Qt::Key_Down, "");
    }
    void PressUp(int id)
    {
        Focus(Control<QWidget>(id));
        TypeKey(x11::kUp, Qt::Key_Up, "");
    }
    // The key code and the character must stand for the same digit.
    void TypeInto(int id, int keypadKeycode, char digit)
    {
        Focus(Control<QWidget>(id));
        TypeKeypadDigit(keypadKeycode, digit);
    }
    // Clicks the trackbar's track a few pixels beyond its thumb: below it (+1) or above (-1).
    void ClickTrack(int id, int side)
    {
        auto* slider = Control<QSlider>(id);
        const QRect thumb = SliderHandleRect(slider);
        // Positions count from the top, so a click below the thumb raises the position and lowers
        // the volume or the bend. The thumb is measured at each call because earlier clicks move
        // it.
        const int y = side > 0 ? thumb.bottom() + 4 : thumb.top() - 4;
        Click(slider, QPoint(thumb.center().x(), y));
    }
    void ClickButton(int id)
    {
        auto* button = Control<QWidget>(id);
        Click(button, button->rect().center());
    }

protected:
    // Held by pointer because a counter needs its panel, which exists only once SetUp has started
    // the window.
    std::unique_ptr<CPaintCounter> m_keyWndPaints;
    std::unique_ptr<CPaintCounter> m_lcdWndPaints;
};

// One row of the table: a change, and everything it may cause. Empty lists and false flags are
// checked too, so a row also says what must not happen.
struct VoiceChange {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits only.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get all
    // they need from the fixture passed in.
    void (*change)(VoiceControlsTest& test);
    std::vector<std::uint32_t> sent;
    std::vector<std::uint32_t> recorded;
    bool keyWndRepainted;
    bool lcdWndRepainted;
};

void PrintTo(const VoiceChange& change, std::ostream* out)
{
    *out << change.name;
}

class VoiceChangeTest : public VoiceControlsTest,
                        public ::testing::WithParamInterface<VoiceChange> {};

// An up-down notifies once for the step and once more at its end; the handler sends at both.
const VoiceChange kVoiceChanges[] = {
    {"Device",
     [](VoiceControlsTest& t) { t.PressDown(kIdcDevice); },
     {kBank0, kBankLsb0, kProgram1, kVolume100, kPanCentre, kBendCentre},
     {},
     false,
     false},
    {"Channel",
     [](VoiceControlsTest& t) { t.PressDown(kIdcChannel); },
     {kAllSoundOff, 0x000000B1, 0x000020B1, 0x000000C1, 0x006407B1, 0x00400AB1, 0x004000E1},
     {},
     false,
     false},
    {"Instrument",
     [](VoiceControlsTest& t) { t.PressDown(kIdcProgram); },
     {kAllSoundOff, kBank0, kBankLsb0, 0x000001C0},
     {},
     true,
     true},
    {"BankMsbTyped",
     [](VoiceControlsTest& t) { t.TypeInto(kIdcBankMsb, x11::kKeypad5, '5'); },
     {0x000500B0, kBankLsb0, kProgram1},
     {},
     false,
     false},
    {"BankLsbTyped",
     [](VoiceControlsTest& t) { t.TypeInto(kIdcBankLsb, x11::kKeypad3, '3'); },
     {kBank0, 0x000320B0, kProgram1},
     {},
     false,
     false},
    // One position up is volume 101: sent at the key's press and again at its release, which
    // ends the scroll.
    {"VolumeTrackbarUp",
     [](VoiceControlsTest& t) { t.PressUp(kIdcVolume); },
     {0x006507B0, 0x006507B0},
     {0x006507B0, 0x006507B0},
     false,
     true},
    // One position up is bend 8,193.
    {"PitchTrackbarUp",
     [](VoiceControlsTest& t) { t.PressUp(kIdcPitch); },
     {0x004001E0, 0x004001E0},
     {0x004001E0, 0x004001E0},
     false,
     true},
    // A page is a fifth of the range: 3,276 positions down from the centre is bend 4,916; the
    // press steps, the release ends the scroll.
    {"PitchTrackClickedBelowTheThumb",
     [](VoiceControlsTest& t) { t.ClickTrack(kIdcPitch, +1); },
     {0x002634E0, 0x002634E0},
     {0x002634E0, 0x002634E0},
     false,
     true},
    // Left steps a trackbar up as Up does, whatever its orientation.
    {"VolumeLeftKey",
     [](VoiceControlsTest& t) {
         t.Focus(t.Control<QWidget>(kIdcVolume));
         // Position 27 becomes 26, and 127 - 26 is volume 101, or 0x65: the same message as for
         // the Up key.
         TypeKey(x11::kLeft, Qt::Key_Left, "");
     },
     {0x006507B0, 0x006507B0},
     {0x006507B0, 0x006507B0},
     false,
     true},
    // One position down is bend 8,191.
    {"PitchRightKey",
     [](VoiceControlsTest& t) {
         t.Focus(t.Control<QWidget>(kIdcPitch));
         // Position 8191 becomes 8192, and 16383 - 8192 is bend 8191. In seven-bit halves that is
         // 0x7F low and 0x3F high, hence 0x003F7FE0.
         TypeKey(x11::kRight, Qt::Key_Right, "");
     },
     {0x003F7FE0, 0x003F7FE0},
     {0x003F7FE0, 0x003F7FE0},
     false,
     true},
    // 25 positions up from 27 is volume 125.
    {"VolumePageUpKey",
     [](VoiceControlsTest& t) {
         t.Focus(t.Control<QWidget>(kIdcVolume));
         // A page is a fifth of the range here too: 127 / 5 is 25 in whole numbers. Position 27
         // becomes 2, and 127 - 2 is 125, or 0x7D.
         TypeKey(x11::kPageUp, Qt::Key_PageUp, "");
     },
     {0x007D07B0, 0x007D07B0},
     {0x007D07B0, 0x007D07B0},
     false,
     true},
    {"PitchResetButton",
     [](VoiceControlsTest& t) { t.ClickButton(kIdcPitchReset); },
     {kBendCentre},
     {kBendCentre},
     false,
     true},
    {"ShiftStep",
     [](VoiceControlsTest& t) { t.Control<CUpDown>(kIdcShift)->Step(+1); },
     {kAllSoundOff, kAllSoundOff},
     {},
     false,
     false},
    {"ShiftDownArrow",
     [](VoiceControlsTest& t) { t.ClickArrow(kIdcShift, Qt::DownArrow); },
     {kAllSoundOff, kAllSoundOff},
     {},
     false,
     false},
    {"PanStep",
     [](VoiceControlsTest& t) { t.Control<CUpDown>(kIdcPan)->Step(+1); },
     {0x00410AB0, 0x00410AB0},
     {},
     false,
     true},
    {"PanRightArrow",
     [](VoiceControlsTest& t) { t.ClickArrow(kIdcPan, Qt::RightArrow); },
     {0x00410AB0, 0x00410AB0},
     {},
     false,
     true},
    {"ReverbLeftArrow",
     [](VoiceControlsTest& t) { t.ClickArrow(kIdcReverb, Qt::LeftArrow); },
     {0x00275BB0, 0x00275BB0},
     {},
     false,
     true},
    {"ChorusStep",
     [](VoiceControlsTest& t) { t.Control<CUpDown>(kIdcChorus)->Step(+1); },
     {0x00015DB0, 0x00015DB0},
     {},
     false,
     true},
    // At the end of its range only the end of the scroll notifies.
    {"ChorusLeftArrowAtZero",
     [](VoiceControlsTest& t) { t.ClickArrow(kIdcChorus, Qt::LeftArrow); },
     {0x00005DB0},
     {},
     false,
     true},
    {"VelocityUpArrow",
     [](VoiceControlsTest& t) { t.ClickArrow(kIdcVelocity, Qt::UpArrow); },
     {},
     {},
     false,
     false},
};

} // namespace

TEST_P(VoiceChangeTest, SendsRecordsAndRepaints)
{
    const VoiceChange& change = GetParam();
    // Every row runs during a take, so an empty recorded list means that the change is kept out of
    // the take, not that no take was running. In the table only volume and pitch changes are
    // recorded; pan, reverb and chorus are sent but leave no event.
    BeginTake();
    change.change(*this);
    EXPECT_THAT(m_backend.Messages(), ElementsAreArray(change.sent));
    EXPECT_THAT(Recorded(), ElementsAreArray(change.recorded));
    // Repaints are queued, so the event loop has to run before the counts mean anything. Qt may
    // merge several updates into one paint, which is why only zero or more than zero is compared.
    QApplication::processEvents();
    EXPECT_EQ(m_keyWndPaints->Count() > 0, change.keyWndRepainted) << "keyboard view";
    EXPECT_EQ(m_lcdWndPaints->Count() > 0, change.lcdWndRepainted) << "LCD panel";
}

INSTANTIATE_TEST_SUITE_P(AtAGlance, VoiceChangeTest, ::testing::ValuesIn(kVoiceChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoiceControlsTest, ControlsLeaveTheirValuesInTheVoice)
{
    PressDown(kIdcChannel);
    PressDown(kIdcProgram);
    PressDown(kIdcProgram);
    PressUp(kIdcVolume);
    ClickArrow(kIdcShift, Qt::DownArrow);
    ClickArrow(kIdcPan, Qt::LeftArrow);
    ClickArrow(kIdcReverb, Qt::RightArrow);
    ClickArrow(kIdcChorus, Qt::RightArrow);
    ClickArrow(kIdcVelocity, Qt::DownArrow);
    const VoiceSettings& v = m_dlg->Voice();
    // The voice counts channels and programs from one, while the messages carry them less one:
    // channel 2 is sent with status 0xB1, and program 2 as 0x000001C0. Two Down keys from program
    // 1 give 3.
    EXPECT_EQ(v.channel, 2);
    EXPECT_EQ(v.program, 3);
    EXPECT_EQ(v.volume, 101);
    EXPECT_EQ(v.keyShift, -1);
    EXPECT_EQ(v.pan, 63);
    EXPECT_EQ(v.reverb, 41);
    EXPECT_EQ(v.chorus, 1);
    // The arrow has already moved the box to 99, as checked below, but the voice still has the old
    // 100.
    EXPECT_EQ(v.velocity, 100) << "read only at the next key-down";
    EXPECT_EQ(Control<QLineEdit>(kIdcShiftBox)->text(), "-1");
    EXPECT_EQ(Control<QLineEdit>(kIdcVelocityBox)->text(), "99");
}

TEST_F(VoiceControlsTest, NothingIsRecordedUnlessATakeIsBeingRecorded)
{
    PressUp(kIdcVolume); // no take yet
    BeginTake();
    // Idle comes first and ends the take begun above, which playback then plays together with the
    // event that EnterMode appends.
    for (int mode : {kTransportIdle, kTransportPlaying}) {
        EnterMode(mode);
        PressUp(kIdcVolume);
        PressUp(kIdcPitch);
        m_dlg->OnPitchReset();
    }
    EXPECT_THAT(Recorded(), IsEmpty());
    // From 100, one step before the take, one while idle and one during playback make 103.
    EXPECT_EQ(m_dlg->Voice().volume, 103) << "every move was sent all the same";
}

TEST_F(VoiceControlsTest, ChangingTheInstrumentClearsHeldKeys)
{
    // The marked slots lie far apart, so clearing just the start of the array would not pass. They
    // are set through the session and read back through the window.
    for (int slot : {0, 15, 29})
        m_dlg->Session().HeldKeys().keys[slot] = 1;
    PressDown(kIdcProgram);
    for (std::uint8_t key : m_dlg->HeldKeys().keys)
        EXPECT_EQ(key, 0);
    EXPECT_EQ(m_dlg->Voice().program, 2);
}

TEST_F(VoiceControlsTest, BankTextsGiveTheirNumberAndStayAsTyped)
{
    struct BankCase {
        const char* text;
        int bank;
    };
    // Leading blanks, a plus sign and leading zeros are accepted, and reading stops at the first
    // character that is no digit, so "12abc" is 12. Text without a leading number, negative
    // numbers, numbers above 127 and numbers too large for an int all give 0. Neighbouring texts
    // differ because QLineEdit reports only a real change.
    const BankCase cases[] = {
        {"200", 0}, {"-5", 0}, {"\u22125", 0}, {"abc", 0}, {"12abc", 12}, {"127", 127},
        {"128", 0}, {"", 0},   {"  7", 7},     {"+9", 9},  {"0127", 127}, {"99999999999", 0},
    };
    for (int id : {kIdcBankMsb, kIdcBankLsb}) {
        auto* box = Control<QLineEdit>(id);
        for (const BankCase& c : cases) {
            // As a paste replaces the whole text.
            box->setText(QString::fromUtf8(c.text));
            const int msb = id == kIdcBankMsb ? c.bank : 0;
            const int lsb = id == kIdcBankLsb ? c.bank : 0;
            // A change in either box sends the whole group: controller 0 with the high part,
            // controller 32 with the low part, then the program. The box not under test stays at
            // 0.
            EXPECT_THAT(TakeMessages(), ElementsAre(0xB0u + 256u * 0 + 65536u * msb,
                                                    0xB0u + 256u * 32 + 65536u * lsb, kProgram1))
                << c.text;
            // Both sides are UTF-8, so the text with the Unicode minus sign compares byte for byte
            // as well.
            EXPECT_EQ(box->text().toStdString(), c.text);
        }
        // Leaves the box at 0 for the round with the other box, and takes away the messages this
        // sends.
        box->setText("0");
        TakeMessages();
    }
}

TEST_F(VoiceControlsTest, TypingDigitsSendsTheBankAtEveryChange)
{
    auto* box = Control<QLineEdit>(kIdcBankMsb);
    Focus(box);
    // Emptying the box counts as a change: it reads as bank 0 and is sent, although the bank was 0
    // already.
    TypeKey(x11::kBackspace, Qt::Key_Backspace, "");
    TypeKeypadDigit(x11::kKeypad1, '1');
    TypeKeypadDigit(x11::kKeypad2, '2');
    EXPECT_THAT(TakeMessages(), ElementsAre(kBank0, kBankLsb0, kProgram1,       // ""
                                            0x000100B0, kBankLsb0, kProgram1,   // "1"
                                            0x000C00B0, kBankLsb0, kProgram1)); // "12"
    EXPECT_EQ(box->text(), "12");
    // The window keeps the typed text and the voice the number read from it.
    EXPECT_EQ(m_dlg->BankMsbText(), "12");
    EXPECT_EQ(m_dlg->Voice().bankMsb, 12);
}

TEST_F(VoiceControlsTest, TrackbarEndsAndThePitchReset)
{
    auto* volume = Control<QSlider>(kIdcVolume);
    auto* pitch = Control<QSlider>(kIdcPitch);
    struct EndCase {
        QSlider* slider;
        int offset;
        int position;
        std::uint32_t message;
    };
    // The drag sends at the move, then for the thumb's final place and for the end of the
    // scroll.
    const EndCase ends[] = {
        {volume, -1000, 0, 0x007F07B0},    // top: volume 127
        {volume, +1000, 127, 0x000007B0},  // bottom: volume 0
        {pitch, -1000, 0, 0x007F7FE0},     // top: bend 16,383
        {pitch, +1000, 16383, 0x000000E0}, // bottom: bend 0
    };
    for (const EndCase& end : ends) {
        // 1000 pixels is far beyond the track, so the position stops at the end of the range.
        DragSliderThumb(end.slider, {end.offset});
        EXPECT_EQ(end.slider->value(), end.position);
        EXPECT_THAT(TakeMessages(), ElementsAre(end.message, end.message, end.message))
            << end.position;
    }
    EXPECT_EQ(m_dlg->Voice().volume, 0);
    EXPECT_EQ(m_dlg->Voice().pitchBend, 0);

    auto* reset = Control<QPushButton>(kIdcPitchReset);
    Click(reset, reset->rect().center());
    EXPECT_THAT(TakeMessages(), ElementsAre(kBendCentre));
    EXPECT_EQ(pitch->value(), 8191);
    // The thumb's middle position 8191 stands for 16383 - 8191 = 8192, the bend centre, sent as
    // 0x004000E0. Moving the thumb back adds no message of its own.
    EXPECT_EQ(m_dlg->Voice().pitchBend, 8192);
    EXPECT_NEAR(SliderHandleRect(pitch).center().y(), pitch->height() / 2, 2)
        << "the thumb is drawn in the middle";
}

TEST_F(VoiceControlsTest, EveryStepOfADragSendsAndItsEndSendsTwiceMore)
{
    auto* volume = Control<QSlider>(kIdcVolume);
    // Measured once, before the thumb moves: the offsets below all count from this point, not from
    // one another.
    const QPoint grab = SliderHandleRect(volume).center();
    SendMouse(volume, QEvent::MouseButtonPress, Qt::LeftButton, grab, Qt::LeftButton);
    EXPECT_THAT(TakeMessages(), IsEmpty()) << "grabbing the thumb moves nothing";
    int lastVolume = m_dlg->Voice().volume;
    for (int offset : {-4, -8, -12}) {
        SendMouse(volume, QEvent::MouseMove, Qt::NoButton, grab + QPoint(0, offset),
                  Qt::LeftButton);
        const int sentVolume = 127 - volume->value();
        EXPECT_GT(sentVolume, lastVolume) << "upwards is louder";
        EXPECT_THAT(TakeMessages(), ElementsAre(0xB0u + 256u * 7 + 65536u * sentVolume)) << offset;
        lastVolume = sentVolume;
    }
    // The release is at the place of the last move, so the position no longer changes and both
    // closing messages repeat the last volume.
    SendMouse(volume, QEvent::MouseButtonRelease, Qt::LeftButton, grab + QPoint(0, -12),
              Qt::NoButton);
    const std::uint32_t last = 0xB0u + 256u * 7 + 65536u * lastVolume;
    EXPECT_THAT(TakeMessages(), ElementsAre(last, last)) << "the thumb's place, the scroll's end";
}

TEST_F(VoiceControlsTest, PositionsSetByTheProgramSendNothing)
{
    // QSlider::setValue emits valueChanged, so the empty list below also shows that this signal
    // alone sends nothing.
    Control<QSlider>(kIdcVolume)->setValue(10);
    Control<QSlider>(kIdcPitch)->setValue(100);
    for (int id : {kIdcPan, kIdcReverb, kIdcChorus, kIdcShift, kIdcVelocity})
        Control<CUpDown>(id)->SetPos(5);
    EXPECT_THAT(TakeMessages(), IsEmpty());
    QApplication::processEvents();
    EXPECT_EQ(m_lcdWndPaints->Count(), 0);

    // The reset sets the thumb itself and sends the centre once only.
    m_dlg->OnPitchReset();
    EXPECT_THAT(TakeMessages(), ElementsAre(kBendCentre));
}

TEST_F(VoiceControlsTest, DeviceThatCannotBeOpenedLeavesNoDeviceAndTheFileAsItWas)
{
    const std::string ini = m_dir.File("Plinkor.ini");
    const std::string before = "[General]\r\nDevice=0\r\nLcdColor=255\r\n";
    // Written after the window has started, so it serves only as the file to be changed. The
    // colour entry shows whether other settings survive a write.
    WriteFile(ini, before);
    // List entry 0 is the mapper with id -1, so entry 1 is the device with id 0 and entry 2 the
    // one with id 1.
    m_backend.m_failingIds = {0}; // "Synth A", held by another program

    PressDown(kIdcDevice);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{kOpenFailedText});
    // The backend gives -2 when nothing is open, as opposed to -1 for the mapper.
    EXPECT_EQ(m_backend.OpenDevice(), -2) << "no device is open";
    EXPECT_THAT(m_backend.m_calls, ElementsAre(Call{Call::Reset, -1, 0}, Call{Call::Close, -1, 0}))
        << "the mapper was closed and nothing sent";
    EXPECT_EQ(ReadFile(ini), before);
    // The list and the window stay on the entry that failed, although the file still names entry
    // 0. The next Down key therefore goes on to entry 2.
    EXPECT_EQ(m_dlg->DeviceIndex(), 1);
    EXPECT_EQ(Control<QComboBox>(kIdcDevice)->currentIndex(), 1);

    // The next device opens, gets the voice and is written down.
    PressDown(kIdcDevice);
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_EQ(m_backend.OpenDevice(), 1);
    // Focus in PressDown has cleared the earlier calls. No Reset or Close comes before the Open,
    // since the failed attempt left no device to close.
    EXPECT_THAT(m_backend.m_calls,
                ElementsAre(Call{Call::Open, 1, 0}, Call{Call::ShortMsg, 1, kBank0},
                            Call{Call::ShortMsg, 1, kBankLsb0}, Call{Call::ShortMsg, 1, kProgram1},
                            Call{Call::ShortMsg, 1, kVolume100},
                            Call{Call::ShortMsg, 1, kPanCentre},
                            Call{Call::ShortMsg, 1, kBendCentre}));
    EXPECT_EQ(ReadFile(ini), "[General]\r\nDevice=2\r\nLcdColor=255\r\n");
}

TEST_F(VoiceControlsTest, SuccessfulDeviceChangeWritesTheDevice)
{
    const std::string ini = m_dir.File("Plinkor.ini");
    ASSERT_EQ(ReadFile(ini), "") << "no settings file yet";
    PressDown(kIdcDevice);
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
    // The old device is reset and closed before the new one is opened. Only these three calls are
    // compared; the voice that follows them is checked by the Device row of the table.
    EXPECT_THAT(
        std::vector(m_backend.m_calls.begin(), m_backend.m_calls.begin() + 3),
        ElementsAre(Call{Call::Reset, -1, 0}, Call{Call::Close, -1, 0}, Call{Call::Open, 0, 0}));
    EXPECT_THAT(ReadFile(ini), ::testing::HasSubstr("Device=1"));

    // Back to the mapper: written again.
    Focus(Control<QWidget>(kIdcDevice));
    // Entry 0 is the mapper, which opens as id -1 and is written as Device=0.
    TypeKey(x11::kUp, Qt::Key_Up, "");
    EXPECT_EQ(m_backend.OpenDevice(), -1);
    EXPECT_THAT(ReadFile(ini), ::testing::HasSubstr("Device=0"));
}
