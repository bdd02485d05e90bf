// The MIDI input with the main window on a real JACK server: a source client plays into
// Plinkor:in, the window's device is the project's sink. What the window shows and remembers:
// the piano picture holds the input's notes, a take records them at the frames they came in, the device list lists a port that appeared after
// start when it is next opened, the chosen device staying chosen by its name, the panel's channel applies at once, and the
// connection to the input is written to the settings file at closing and comes back when the
// program starts again and when the source client comes back.
#include "app/InputLink.h"
#include "app/MainDlg.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/MidiInput.h"
#include "res/DialogTemplates.h"
#include "record/SmfWriter.h"
#include "support/ChildProcess.h"
#include "support/JackServer.h"
#include "support/InputTake.h"
#include "support/JackSource.h"
#include "support/MessageRecorder.h"
#include "support/RunUntil.h"
#include "support/TempDir.h"
#include "support/UserInput.h"
#include "platform/UpDown.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <jack/jack.h>

#include <memory>
#include <thread>

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

constexpr int kQuietMs = 400;

CLinuxMidiBackend::Options JackOnly()
{
    CLinuxMidiBackend::Options options;
    options.alsa = false;
    options.soundFontPaths = {};
    return options;
}

// The program as MainApp runs it: the back end, the window started, the input bound to it.
struct CRunningProgram {
    CRunningProgram() : dlg(backend), link(backend.Input(), dlg)
    {
        dlg.OnInitDialog();
        link.Start();
    }
    // Closing as the window's close box does, then what the program does after the window.
    void Close()
    {
        dlg.OnCancel();
        link.Close();
    }
    bool InputConnectedTo(const std::string& port)
    {
        const auto connections = backend.Input().Connections();
        return std::find(connections.begin(), connections.end(), port) != connections.end();
    }
    CLinuxMidiBackend backend{JackOnly()};
    CMainDlg dlg;
    CInputLink link;
};

// The notes and the sustain pedal of a saved take, read back by mido, one line each: the tick
// from the take's start, then "on CHANNEL NOTE VELOCITY" or "pedal CHANNEL VALUE".
std::vector<std::string> MidoNotesAndPedal(const std::string& path)
{
    CChildProcess mido;
    if (!mido.Start({"/usr/bin/python3", "-c",
                     "import mido, sys\n"
                     "t = 0\n"
                     "for m in mido.MidiFile(sys.argv[1]).tracks[0]:\n"
                     "    t += m.time\n"
                     "    if m.type == 'note_on':\n"
                     "        print(t, 'on', m.channel, m.note, m.velocity)\n"
                     "    if m.type == 'control_change' and m.control == 64:\n"
                     "        print(t, 'pedal', m.channel, m.value)\n",
                     path}))
        return {"mido did not start"};
    std::vector<std::string> lines;
    std::string line;
    while (mido.ReadLine(line, std::chrono::seconds(10)))
        lines.push_back(line);
    return lines;
}

// The tick a line of MidoNotesAndPedal begins with, and the rest.
long long TickOf(const std::string& line)
{
    return std::stoll(line.substr(0, line.find(' ')));
}
std::string WhatOf(const std::string& line)
{
    return line.substr(line.find(' ') + 1);
}

std::vector<std::string> Hex(const std::vector<CJackSink::Arrival>& arrivals)
{
    std::vector<std::string> lines;
    for (const auto& a : arrivals)
        lines.push_back(a.hex);
    return lines;
}

} // namespace

class JackMidiInputWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.Failure();
        ASSERT_TRUE(m_sink.Start(m_server, true));
        ASSERT_TRUE(m_source.Open());
        // Without a SoundFont the sink is the only device: position 1.
        WriteFile(m_dir.File("Plinkor.ini"), "[General]\nDevice=1\n");
    }
    void TearDown() override
    {
        m_source.Close();
        m_sink.Stop();
        m_server.Stop();
    }

    CTempDir m_dir;
    CMessageRecorder m_messages;
    CJackServer m_server{256};
    CJackSink m_sink;
    CJackSource m_source;
};

TEST_F(JackMidiInputWindowTest, ThePictureHoldsTheInputsNotesOnThePanelsChannel)
{
    CRunningProgram program;
    ASSERT_FALSE(program.dlg.EndRequested()) << "the sink did not open";
    ASSERT_TRUE(m_source.ConnectTo("Plinkor:in"));
    m_sink.Arrivals(kQuietMs);
    // Middle C lights the key that plays it (slot 7 at octave 2, no shift).
    ASSERT_GE(m_source.SendInOneCycle({{9, {0x90, 60, 100}}}), 0);
    EXPECT_TRUE(RunUntil([&] { return program.dlg.HeldKeys().keys[7] == 1; }, 3000));
    ASSERT_GE(m_source.SendInOneCycle({{9, {0x80, 60, 0}}}), 0);
    EXPECT_TRUE(RunUntil([&] { return program.dlg.HeldKeys().keys[7] == 0; }, 3000));
    // The panel's channel, chosen in its list, applies to the next note.
    program.dlg.Controls().Get<QComboBox>(kIdcChannel)->setCurrentIndex(2);
    m_sink.Arrivals(kQuietMs);
    ASSERT_GE(m_source.SendInOneCycle({{9, {0x90, 62, 90}}, {10, {0x80, 62, 0}}}), 0);
    EXPECT_THAT(Hex(m_sink.Arrivals(kQuietMs)), ::testing::ElementsAre("92 3e 5a", "82 3e 00"));
    program.Close();
}

TEST_F(JackMidiInputWindowTest, TheConnectionComesBackAfterTheProgramAndTheSourceRestart)
{
    {
        CRunningProgram program;
        ASSERT_TRUE(m_source.ConnectTo("Plinkor:in"));
        program.Close();
    }
    EXPECT_THAT(ReadFile(m_dir.File("Plinkor.ini")), HasSubstr("[Input]\nPort1=plinkor_source:out\n"));

    CRunningProgram program;
    EXPECT_TRUE(program.InputConnectedTo(m_source.PortName()));
    // The source client goes and comes back: the program connects it again by itself.
    m_source.Close();
    EXPECT_TRUE(RunUntil([&] { return !program.InputConnectedTo(m_source.PortName()); }, 3000));
    ASSERT_TRUE(m_source.Open());
    EXPECT_TRUE(RunUntil([&] { return program.InputConnectedTo(m_source.PortName()); }, 3000));
    m_sink.Arrivals(kQuietMs);
    ASSERT_GE(m_source.SendInOneCycle({{0, {0x90, 64, 80}}}), 0);
    EXPECT_THAT(Hex(m_sink.Arrivals(kQuietMs)), Contains("90 40 50"));
    program.Close();
    // A second closing run writes the same one port, and no more.
    const std::string ini = ReadFile(m_dir.File("Plinkor.ini"));
    EXPECT_THAT(ini, HasSubstr("Port1=plinkor_source:out"));
    EXPECT_THAT(ini, ::testing::Not(HasSubstr("Port2=plinkor")));
}

TEST_F(JackMidiInputWindowTest, TheDeviceListListsAPortThatCameAfterStartWhenItOpens)
{
    CRunningProgram program;
    ASSERT_FALSE(program.dlg.EndRequested()) << "the sink did not open";
    auto* list = program.dlg.Controls().Get<QComboBox>(kIdcDevice);
    ASSERT_EQ(list->currentText().toStdString(), CJackSink::kPortName);
    ASSERT_EQ(list->count(), 2);
    // A synth's MIDI input comes up; its name sorts before the sink's.
    jack_client_t* late = jack_client_open("plinkor_late", JackNoStartServer, nullptr);
    ASSERT_NE(late, nullptr);
    ASSERT_NE(jack_port_register(late, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0), nullptr);
    ASSERT_EQ(jack_activate(late), 0);

    SendMouse(list, QEvent::MouseButtonPress, Qt::LeftButton, list->rect().center(),
              Qt::LeftButton);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(1).toStdString(), "plinkor_late:in");
    EXPECT_EQ(list->currentText().toStdString(), CJackSink::kPortName);
    EXPECT_EQ(program.dlg.DeviceIndex(), 2);
    list->hidePopup();
    // The device stayed open: the input still plays to it.
    ASSERT_TRUE(m_source.ConnectTo("Plinkor:in"));
    m_sink.Arrivals(kQuietMs);
    ASSERT_GE(m_source.SendInOneCycle({{0, {0x90, 64, 80}}}), 0);
    EXPECT_THAT(Hex(m_sink.Arrivals(kQuietMs)), Contains("90 40 50"));
    // The settings name it by its new place.
    EXPECT_THAT(ReadFile(m_dir.File("Plinkor.ini")), HasSubstr("Device=2"));
    program.Close();
    jack_client_close(late);
}

TEST_F(JackMidiInputWindowTest, ATakeRecordsTheInputsNotesAtTheFramesTheyCameIn)
{
    // 480 beats a minute, 120 ticks a beat: 960 ticks a second, so a tick is about a
    // millisecond; the count-in is half a second.
    WriteFile(m_dir.File("Plinkor.ini"), "[General]\nDevice=1\n[Record]\nTemp=480\nMetroOff=1\n");
    CRunningProgram program;
    ASSERT_FALSE(program.dlg.EndRequested()) << "the sink did not open";
    ASSERT_TRUE(m_source.ConnectTo("Plinkor:in"));
    program.dlg.OnRecord();
    ASSERT_TRUE(RunUntil([&] { return program.dlg.Take().Recorded(); }, 5000));
    RunUntil([] { return false; }, 100);
    const std::vector<long long> sentFrames = SendInputBursts(m_source);
    program.dlg.OnStop();
    ExpectTakeAtInputFrames(program.dlg.Take(), m_dir.File("take.mid"), sentFrames);
    program.Close();
}

TEST_F(JackMidiInputWindowTest, ARememberedPortThatIsNotThereAtClosingStaysRemembered)
{
    WriteFile(m_dir.File("Plinkor.ini"), "[General]\nDevice=1\n[Input]\nPort1=plinkor_gone:out\n");
    {
        CRunningProgram program;
        ASSERT_TRUE(m_source.ConnectTo("Plinkor:in"));
        program.Close();
    }
    EXPECT_THAT(ReadFile(m_dir.File("Plinkor.ini")),
                HasSubstr("Port1=plinkor_source:out\nPort2=plinkor_gone:out\n"));
    // A port that is there and was taken away from the input by hand is forgotten.
    {
        CRunningProgram program;
        ASSERT_TRUE(program.InputConnectedTo(m_source.PortName()));
        jack_client_t* patchbay = jack_client_open("plinkor_patchbay", JackNoStartServer, nullptr);
        ASSERT_NE(patchbay, nullptr);
        ASSERT_EQ(jack_disconnect(patchbay, "plinkor_source:out", "Plinkor:in"), 0);
        jack_client_close(patchbay);
        program.Close();
    }
    const std::string ini = ReadFile(m_dir.File("Plinkor.ini"));
    EXPECT_THAT(ini, HasSubstr("Port1=plinkor_gone:out\n"));
    EXPECT_THAT(ini, ::testing::Not(HasSubstr("plinkor_source")));
}

TEST_F(JackMidiInputWindowTest, WithoutAJackServerTheRememberedPortsStayAsTheyAre)
{
    m_source.Close();
    m_sink.Stop();
    m_server.Stop();
    const std::string before = "[General]\nDevice=1\n[Input]\nPort1=plinkor_source:out\n";
    WriteFile(m_dir.File("Plinkor.ini"), before);
    {
        CRunningProgram program;
        program.Close();
    }
    EXPECT_EQ(ReadFile(m_dir.File("Plinkor.ini")), before);
}

TEST_F(JackMidiInputWindowTest, TheInputComesBackWithTheJackServer)
{
    CRunningProgram program;
    ASSERT_TRUE(m_source.ConnectTo("Plinkor:in"));
    RunUntil([] { return false; }, 300); // the player plays a while
    m_source.Close();
    m_sink.Stop();
    m_server.Stop();
    RunUntil([] { return false; }, 500);
    ASSERT_TRUE(m_server.Start()) << m_server.Failure();
    ASSERT_TRUE(m_source.Open());
    // The window looks for the server again now and then, and connects the keyboard again.
    EXPECT_TRUE(RunUntil([&] { return program.InputConnectedTo(m_source.PortName()); }, 8000));
    ASSERT_GE(m_source.SendInOneCycle({{9, {0x90, 60, 100}}}), 0);
    EXPECT_TRUE(RunUntil([&] { return program.dlg.HeldKeys().keys[7] == 1; }, 3000));
    program.Close();
}

namespace {

// The panel plays on channel 3, two semitones up, and the window has the keyboard.
void OnChannel3TwoUp(CMainDlg& dlg)
{
    dlg.Controls().Get<QComboBox>(kIdcChannel)->setCurrentIndex(2);
    dlg.Controls().Get<CUpDown>(kIdcShift)->Step(+1);
    dlg.Controls().Get<CUpDown>(kIdcShift)->Step(+1);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    dlg.activateWindow();
    dlg.Controls().Get<QLineEdit>(kIdcBankMsb)->setFocus(Qt::OtherFocusReason);
    RunUntil([] { return false; }, 100);
}

// A key of the computer keyboard as the window system delivers it, by its X11 keycode.
void Key(QEvent::Type type, int keycode, Qt::Key qtKey)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QKeyEvent event(type, qtKey, Qt::NoModifier, static_cast<quint32>(keycode), 0, 0, "");
    QApplication::sendEvent(focus, &event);
}

} // namespace

TEST_F(JackMidiInputWindowTest, ATakeFromTheInputStartsWithThePedalAndTheNoteHeldIntoTheDownbeat)
{
    // 240 beats a minute, 120 ticks a beat: 480 ticks a second; the downbeat is 1.25 s after
    // the record command.
    WriteFile(m_dir.File("Plinkor.ini"), "[General]\nDevice=1\n[Record]\nTemp=240\nMetroOff=1\n");
    CRunningProgram program;
    ASSERT_FALSE(program.dlg.EndRequested()) << "the sink did not open";
    ASSERT_TRUE(m_source.ConnectTo("Plinkor:in"));
    OnChannel3TwoUp(program.dlg);

    // In the count-in: a note pressed and let go, then the pedal and a note held into the
    // downbeat, let go in the take.
    program.dlg.OnRecord();
    RunUntil([] { return false; }, 150);
    ASSERT_GE(m_source.SendInOneCycle({{10, {0x90, 65, 70}}}), 0);
    RunUntil([] { return false; }, 150);
    ASSERT_GE(m_source.SendInOneCycle({{10, {0x80, 65, 0}}}), 0);
    RunUntil([] { return false; }, 150);
    ASSERT_GE(m_source.SendInOneCycle({{10, {0xB0, 64, 127}}, {30, {0x90, 60, 100}}}), 0);
    ASSERT_FALSE(program.dlg.Take().Recorded()) << "the count-in was over too soon";
    ASSERT_TRUE(RunUntil([&] { return program.dlg.Take().Recorded(); }, 5000));
    RunUntil([] { return false; }, 300);
    ASSERT_GE(m_source.SendInOneCycle({{10, {0x80, 60, 0}}, {20, {0xB0, 64, 0}}}), 0);
    RunUntil([] { return false; }, 100);
    program.dlg.OnStop();

    const std::string take = m_dir.File("take.mid");
    ASSERT_TRUE(program.dlg.Session().Save(take).Ok());
    const std::vector<std::string> recorded = MidoNotesAndPedal(take);
    ASSERT_EQ(recorded.size(), 4u) << ::testing::PrintToString(recorded);
    EXPECT_EQ(recorded[0], "0 pedal 2 127");
    EXPECT_EQ(recorded[1], "0 on 2 62 100") << "the pickup, on the panel's channel and shift";
    EXPECT_EQ(WhatOf(recorded[2]), "on 2 62 0");
    EXPECT_EQ(WhatOf(recorded[3]), "pedal 2 0");
    EXPECT_GT(TickOf(recorded[2]), 48) << "let go in the take, some 0.3 s after its start";
    program.Close();
}

TEST_F(JackMidiInputWindowTest, F8KeepsWhatCameThroughTheInputInTimeWithTheKeys)
{
    CRunningProgram program;
    ASSERT_FALSE(program.dlg.EndRequested()) << "the sink did not open";
    ASSERT_TRUE(m_source.ConnectTo("Plinkor:in"));
    OnChannel3TwoUp(program.dlg);

    // Played without recording, through the input and on the computer keys in turn, then F8.
    ASSERT_GE(m_source.SendInOneCycle({{10, {0x90, 64, 55}}}), 0);
    RunUntil([] { return false; }, 150);
    Key(QEvent::KeyPress, 52, Qt::Key_Z);
    RunUntil([] { return false; }, 150);
    ASSERT_GE(m_source.SendInOneCycle({{10, {0x80, 64, 0}}}), 0);
    RunUntil([] { return false; }, 150);
    Key(QEvent::KeyRelease, 52, Qt::Key_Z);
    RunUntil([] { return false; }, 50);
    Key(QEvent::KeyPress, 74, Qt::Key_F8);
    Key(QEvent::KeyRelease, 74, Qt::Key_F8);
    EXPECT_TRUE(program.dlg.Take().Unsaved()) << "F8 made a take";

    const std::string kept = m_dir.File("kept.mid");
    ASSERT_TRUE(program.dlg.Session().Save(kept).Ok());
    const std::vector<std::string> notes = MidoNotesAndPedal(kept);
    ASSERT_EQ(notes.size(), 4u) << ::testing::PrintToString(notes);
    EXPECT_EQ(notes[0], "0 on 2 66 55") << "the input's note, with its own velocity";
    EXPECT_EQ(WhatOf(notes[1]), "on 2 50 100") << "then the key's";
    EXPECT_EQ(WhatOf(notes[2]), "on 2 66 0");
    EXPECT_EQ(WhatOf(notes[3]), "on 2 50 0");
    for (std::size_t i = 1; i < notes.size(); ++i)
        EXPECT_GT(TickOf(notes[i]), TickOf(notes[i - 1])) << "some 0.15 s (36 ticks) apart";
    program.Close();
}
