/*
 * Starts the main window on a recording MIDI backend and checks what the user and the port see:
 * the messages sent, the contents and places of the controls, the choice of device, and closing.
 * The fixture supplies the backend, the message recorder and a directory for the settings file. A
 * test that needs stored settings writes that file before the window starts, because the device is
 * chosen during start-up.
 */
#include "app/AboutDlg.h"
#include "panels/KeyWnd.h"
#include "panels/LcdWnd.h"
#include "platform/ButtonBar.h"
#include "platform/UpDown.h"
#include "res/DialogTemplates.h"
#include "support/MainDlgFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

#include <gmock/gmock.h>

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Call = CRecordingMidiBackend::Call;

namespace {

QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

} // namespace

TEST_F(MainDlgFixture, StartsWithTheInitialVoiceAndSendsItInOrder)
{
    Start();
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
    EXPECT_FALSE(m_dlg->EndRequested());

    // The messages of a successful start-up: All Sound Off on every channel, then the voice.
    std::vector<std::uint32_t> expected;
    // The low byte is the status and the next one the controller: B0 plus the channel, then 78
    // (120). The last of the sixteen is 0x78BF.
    for (int channel0 = 0; channel0 < 16; ++channel0) expected.push_back(0x78B0u + channel0);
    // In order: reset all controllers, bank MSB and LSB, program, pan, chorus, reverb, volume and
    // pitch bend, all on channel 1. The third byte is the value, as in 0x00285BB0, where 28 is
    // reverb 40. Program 1 goes out as 0, and bend 8192 as the two 7-bit halves 00 and 40.
    for (std::uint32_t m : {0x000079B0u, 0x000000B0u, 0x000020B0u, 0x000000C0u, 0x00400AB0u,
                            0x00005DB0u, 0x00285BB0u, 0x006407B0u, 0x004000E0u})
        expected.push_back(m);
    EXPECT_THAT(m_backend.Messages(), ElementsAreArray(expected));
    EXPECT_EQ(m_backend.OpenDevice(), -1) << "position 0, the mapper";

    const VoiceSettings& v = m_dlg->Voice();
    EXPECT_EQ(v.channel, 1);
    EXPECT_EQ(v.program, 1);
    EXPECT_EQ(v.bankMsb, 0);
    EXPECT_EQ(v.bankLsb, 0);
    EXPECT_EQ(v.velocity, 100);
    EXPECT_EQ(v.volume, 100);
    EXPECT_EQ(v.pan, 64);
    EXPECT_EQ(v.reverb, 40);
    EXPECT_EQ(v.chorus, 0);
    EXPECT_EQ(v.pitchBend, 8192);
    EXPECT_EQ(v.keyShift, 0);
    // The octave is the index of the checked radio button, not a signed shift: index 2 is the
    // button labelled " 0".
    EXPECT_EQ(m_dlg->Octave(), 2);
    EXPECT_EQ(m_dlg->DeviceIndex(), 0);
    EXPECT_EQ(m_dlg->LcdColor(), 0x0080FFu);
    EXPECT_EQ(m_dlg->SavePath(), "");
    EXPECT_EQ(m_dlg->SettingsPath(), m_dir.File("Plinkor.ini"));
    EXPECT_EQ(m_dlg->RecordSetup().tempo, 120);
    EXPECT_EQ(m_dlg->RecordSetup().beatsPerBar, 4);
    EXPECT_EQ(m_dlg->RecordSetup().resolution, 120);

    const CDialogControls& c = m_dlg->Controls();
    EXPECT_EQ(c.CheckedRadioIndex(kIdcOctave0), 2) << "\" 0\" is checked";
    EXPECT_EQ(c.Get<QLineEdit>(kIdcBankMsb)->text(), "0");
    EXPECT_EQ(c.Get<QLineEdit>(kIdcBankLsb)->text(), "0");
    EXPECT_EQ(c.Get<QLineEdit>(kIdcVelocityBox)->text(), "100");
    EXPECT_EQ(c.Get<QLineEdit>(kIdcShiftBox)->text(), "0");
    // Both sliders run opposite to their values: volume 100 stands at 127 - 100 = 27, and bend
    // 8192 at 16383 - 8192 = 8191.
    EXPECT_EQ(c.Get<QSlider>(kIdcVolume)->value(), 27);
    EXPECT_EQ(c.Get<QSlider>(kIdcPitch)->value(), 8191);
    EXPECT_EQ(c.Get<CUpDown>(kIdcPan)->GetPos(), 64);
    EXPECT_EQ(c.Get<CUpDown>(kIdcReverb)->GetPos(), 40);
    EXPECT_EQ(c.Get<CUpDown>(kIdcChorus)->GetPos(), 0);
    EXPECT_EQ(c.Get<CUpDown>(kIdcShift)->Minimum(), -12);
    EXPECT_EQ(c.Get<CUpDown>(kIdcShift)->Maximum(), 12);
    // Pan starts at 1, not 0, which leaves 63 steps on either side of the centre 64.
    EXPECT_EQ(c.Get<CUpDown>(kIdcPan)->Minimum(), 1);
}

TEST_F(MainDlgFixture, ListsChannelsInstrumentsAndDevices)
{
    Start();
    const CDialogControls& c = m_dlg->Controls();
    QStringList channels;
    for (const char* t : {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10", "11", "12",
                          "13", "14", "15", "16"})
        channels << t;
    EXPECT_EQ(Items(c.Get<QComboBox>(kIdcChannel)), channels);
    EXPECT_EQ(c.Get<QComboBox>(kIdcChannel)->currentIndex(), 0);

    const QStringList instruments = Items(c.Get<QComboBox>(kIdcProgram));
    // The names carry numbers from 1 while the list counts from 0, so index 24 holds instrument
    // 25.
    ASSERT_EQ(instruments.size(), 128);
    EXPECT_EQ(instruments.front(), "1 Piano 1");
    EXPECT_EQ(instruments[24], "25 Nylon-str .Gt");
    EXPECT_EQ(instruments.back(), "128 Gun Shot");
    EXPECT_EQ(c.Get<QComboBox>(kIdcProgram)->currentIndex(), 0);

    EXPECT_EQ(Items(c.Get<QComboBox>(kIdcDevice)),
              (QStringList{"MIDI Mapper", "Synth A", "Port B"}));
    EXPECT_EQ(c.Get<QComboBox>(kIdcDevice)->currentIndex(), 0);
}

TEST_F(MainDlgFixture, ToolBarsShowTheirButtonsInTwoRowsWithPlayAndSaveDisabled)
{
    Start();
    CButtonBar* bar = m_dlg->ToolBar();
    EXPECT_FALSE(bar->IsButtonEnabled(kIdPlay));
    EXPECT_FALSE(bar->IsButtonEnabled(kIdSave));
    for (int id : {kIdRecord, kIdStop, kIdAllNotesOff, kIdSetup}) EXPECT_TRUE(bar->IsButtonEnabled(id)) << id;

    EXPECT_EQ(bar->pos(), QPoint(325, 90));
    // play, record, stop above save, all notes off, setup.
    const int ids[] = {kIdPlay, kIdRecord, kIdStop, kIdSave, kIdAllNotesOff, kIdSetup};
    const QPoint first = bar->ButtonOf(kIdPlay)->pos();
    const QSize size = bar->ButtonSize();
    // Three buttons to a row: i % 3 is the column and i / 3 the row. For i = 4, all notes off, the
    // place is first + (23, 22).
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bar->ButtonOf(ids[i])->pos(),
                  first + QPoint((i % 3) * size.width(), (i / 3) * size.height()))
            << ids[i];
    EXPECT_EQ(size, QSize(23, 22));
    EXPECT_GE(bar->height(), 2 * size.height());

    EXPECT_EQ(m_dlg->PinBar()->pos(), QPoint(375, 0));
    EXPECT_FALSE(m_dlg->PinBar()->IsButtonChecked(kIdStayOnTop));
}

TEST_F(MainDlgFixture, WindowAndPanelsHaveTheirPlaces)
{
    Start();
    EXPECT_EQ(m_dlg->size(), QSize(397, 136));
    EXPECT_EQ(m_dlg->windowTitle(), "Plinkor");
    ASSERT_NE(m_dlg->KeyWnd(), nullptr);
    ASSERT_NE(m_dlg->LcdWnd(), nullptr);
    EXPECT_EQ(m_dlg->KeyWnd()->geometry(), QRect(50, 10, 181, 48));
    // The panels stand side by side: the keyboard ends at column 50 + 181 = 231, ten pixels before
    // the LCD.
    EXPECT_EQ(m_dlg->LcdWnd()->geometry(), QRect(241, 10, 83, 67));
    EXPECT_EQ(m_dlg->LcdWnd()->DisplayMode(), 0);
}

TEST_F(MainDlgFixture, OpensTheStoredDevice)
{
    WriteFile(m_dir.File("Plinkor.ini"), "[General]\nDevice=2\n");
    Start();
    // List position 2 is "Port B". The mapper takes position 0 and has the id -1, so a device's id
    // is its position less one.
    EXPECT_EQ(m_backend.OpenDevice(), 1);
    EXPECT_EQ(m_dlg->Controls().Get<QComboBox>(kIdcDevice)->currentIndex(), 2);
}

TEST_F(MainDlgFixture, StoredDeviceBeyondTheListGivesTheMapper)
{
    // With two ports the valid positions are 0 to 2, so 3 is the first one beyond the list. Each
    // round builds its own backend and dialog, so no open port or setting carries over.
    for (const char* stored : {"5", "3", "-1"}) {
        WriteFile(m_dir.File("Plinkor.ini"), std::string("[General]\nDevice=") + stored + "\n");
        CRecordingMidiBackend backend{{"Synth A", "Port B"}};
        CMainDlg dlg(backend);
        ASSERT_TRUE(dlg.OnInitDialog());
        EXPECT_FALSE(dlg.EndRequested()) << stored;
        EXPECT_EQ(dlg.DeviceIndex(), 0) << stored;
        EXPECT_EQ(backend.OpenDevice(), -1) << stored;
        EXPECT_EQ(dlg.Controls().Get<QComboBox>(kIdcDevice)->currentIndex(), 0) << stored;
    }
    // The fallback to the mapper is silent.
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
}

TEST_F(MainDlgFixture, NoDeviceShowsBothMessagesAndEnds)
{
    CRecordingMidiBackend none{{}};
    // An empty device list alone does not make the mapper fail in this backend, so its id is set
    // to fail as well.
    none.m_failingIds = {-1};
    CMainDlg dlg(none);
    // OnInitDialog returns true even when no device can be used. The caller learns that the
    // program must end from EndRequested() alone.
    EXPECT_TRUE(dlg.OnInitDialog());
    EXPECT_TRUE(dlg.EndRequested());
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<std::string>{"MIDI音源を使用できません。",
                                        "MIDI音源がすでに使用されているか、その他の理由で使用できません。"}));
}

TEST_F(MainDlgFixture, ClosingResetsAndClosesThePort)
{
    Start();
    // Drops the start-up calls, so that the list below holds only what closing does.
    m_backend.Clear();
    m_dlg->show();
    m_dlg->close(); // the close box
    // The reset must come before the close, since it needs the open port to silence notes still
    // sounding.
    EXPECT_THAT(m_backend.m_calls,
                ElementsAreArray({Call{Call::Reset, -1, 0}, Call{Call::Close, -1, 0}}));
    EXPECT_FALSE(m_dlg->isVisible());
}

TEST_F(MainDlgFixture, AboutBoxShowsTheVersion)
{
    CAboutDlg about(nullptr);
    EXPECT_EQ(about.windowTitle(), "ﾊﾞｰｼﾞｮﾝ情報");
    bool found = false;
    for (QLabel* label : about.findChildren<QLabel*>()) found |= label->text() == "Plinkor Ver.0.701";
    EXPECT_TRUE(found);
    // Dialog units are turned into pixels with a base unit 7 wide and 12 high: a quarter of the
    // width and an eighth of the height per unit. Multiplying first keeps the precision, and the
    // division drops the rest: 1001 / 4 = 250 and 636 / 8 = 79.
    EXPECT_EQ(about.size(), QSize(143 * 7 / 4, 53 * 12 / 8));
}
