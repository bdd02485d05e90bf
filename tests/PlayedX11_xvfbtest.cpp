// What is played around and outside a take, end to end: a real X server's keys, the JACK back
// end and a JACK MIDI sink. A key held from the count-in into the downbeat starts the take at
// tick 0; F8 makes what was played without recording the take, which plays and saves as a
// recorded one does. The saved files are read back by mido.
#include "platform/ButtonBar.h"
#include "record/SmfWriter.h"
#include "res/DialogTemplates.h"
#include "support/ChildProcess.h"
#include "support/JackMainDlgFixture.h"
#include "support/XWindowTools.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using ::testing::IsEmpty;

namespace {

// A note event of a file as mido reads it.
struct MidoNote {
    bool on = false; // a note-on with a velocity; a note-off or velocity 0 otherwise
    int note = 0;
    int velocity = 0;
    long tick = 0; // from the start of the track
};

std::vector<MidoNote> MidoNotes(const std::string& file, int* tempo = nullptr)
{
    CChildProcess mido;
    const char* script = "import mido, sys\n"
                         "t = 0\n"
                         "for m in mido.MidiFile(sys.argv[1]).tracks[0]:\n"
                         "    t += m.time\n"
                         "    if m.type == 'set_tempo': print('tempo', m.tempo, 0, t)\n"
                         "    if m.type in ('note_on', 'note_off'):\n"
                         "        off = m.type == 'note_off' or m.velocity == 0\n"
                         "        print('off' if off else 'on', m.note, m.velocity, t)\n"
                         "print('end')\n";
    std::vector<MidoNote> notes;
    if (!mido.Start({"/usr/bin/python3", "-c", script, file})) return notes;
    std::string line;
    while (mido.ReadLine(line, std::chrono::seconds(10)) && line != "end") {
        std::istringstream in(line);
        std::string kind;
        MidoNote note;
        in >> kind >> note.note >> note.velocity >> note.tick;
        if (kind == "tempo") {
            if (tempo) *tempo = note.note;
            continue;
        }
        note.on = kind == "on";
        notes.push_back(note);
    }
    return notes;
}

// Two beats a bar at tempo 240: the take begins 0.75 s after F6; 480 ticks a second.
class PlayedX11Test : public JackMainDlgFixture {
protected:
    std::vector<std::string> NoteLines() const
    {
        std::vector<std::string> notes;
        for (const std::string& line : m_received)
            if (line.rfind("90 ", 0) == 0) notes.push_back(line);
        return notes;
    }

    // Clicks the save button and names the file in the save dialog, with Enter through the X
    // server.
    void SaveWithTheDialog(const std::string& path)
    {
        QTimer driver;
        bool named = false;
        CChildProcess enter;
        driver.setInterval(50);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || named) return;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit || !edit->hasFocus()) return;
            named = true;
            edit->setText(QString::fromStdString(path));
            EXPECT_TRUE(StartXdoTool(enter, {"key", "36"}));
        });
        driver.start();
        QToolButton* save = m_dlg->ToolBar()->ButtonOf(kIdSave);
        ASSERT_TRUE(save && save->isEnabled()) << "the save button is not enabled";
        ASSERT_TRUE(RunXdoTool(ClickCommands(save, save->rect().center())));
        EXPECT_TRUE(named) << "the save dialog was not answered";
    }
};

} // namespace

TEST_F(PlayedX11Test, AKeyHeldFromTheCountInIntoTheDownbeatStartsTheTakeAndNoneStartsWithANoteOff)
{
    // F6; Z down in the count-in and held past the downbeat; X pressed and released within the
    // count-in; Z up 0.3 s into the take; F7.
    XdoTool({"key", "72", "sleep", "0.3", "keydown", "52", "sleep", "0.1", "keydown", "53",
             "sleep", "0.1", "keyup", "53", "sleep", "0.55", "keyup", "52", "sleep", "0.2", "key",
             "73"});
    RunFor(200);
    ASSERT_EQ(m_dlg->GetTransportMode(), 0);
    const std::string file = m_dir.File("pickup.mid");
    WriteFile(file, [&] {
        const std::vector<std::uint8_t> bytes = BuildSmf(m_dlg->Take());
        return std::string(bytes.begin(), bytes.end());
    }());
    const std::vector<MidoNote> notes = MidoNotes(file);
    ASSERT_EQ(notes.size(), 2u) << "only Z's note, pressed and ended";
    EXPECT_TRUE(notes[0].on);
    EXPECT_EQ(notes[0].note, 48);
    EXPECT_EQ(notes[0].velocity, 100) << "as it sounded";
    EXPECT_EQ(notes[0].tick, 0) << "on the downbeat";
    EXPECT_FALSE(notes[1].on);
    EXPECT_EQ(notes[1].note, 48);
    EXPECT_GT(notes[1].tick, 48) << "ended in the take, 0.3 s (144 ticks) after the downbeat";
    EXPECT_LT(notes[1].tick, 300);
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
}

TEST_F(PlayedX11Test, F8KeepsWhatWasJustPlayedAsTheTakeToPlayAndSave)
{
    // Played without recording: silence, then C3, E3 and G3, one after the other; F8.
    XdoTool({"sleep", "0.3", "keydown", "52", "sleep", "0.2", "keyup", "52", "sleep", "0.1",
             "keydown", "54", "sleep", "0.2", "keyup", "54", "sleep", "0.1", "keydown", "56",
             "sleep", "0.2", "keyup", "56", "sleep", "0.2", "key", "74"});
    RunFor(100);
    EXPECT_TRUE(m_dlg->ToolBar()->IsButtonEnabled(kIdPlay));
    EXPECT_TRUE(m_dlg->ToolBar()->IsButtonEnabled(kIdSave));
    EXPECT_TRUE(m_dlg->Take().Unsaved());

    // F5 plays the phrase back to the sink.
    m_received.clear();
    XdoTool({"key", "71"});
    RunFor(1500);
    EXPECT_EQ(NoteLines(), (std::vector<std::string>{"90 30 64", "90 30 00", "90 34 64",
                                                     "90 34 00", "90 37 64", "90 37 00"}));
    ASSERT_EQ(m_dlg->GetTransportMode(), 0);

    const std::string file = m_dir.File("kept.mid");
    SaveWithTheDialog(file);
    EXPECT_FALSE(m_dlg->Take().Unsaved());
    int tempo = 0;
    const std::vector<MidoNote> notes = MidoNotes(file, &tempo);
    EXPECT_EQ(tempo, 250000) << "the current tempo, 240";
    ASSERT_EQ(notes.size(), 6u);
    const int expected[] = {48, 48, 52, 52, 55, 55};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].on, i % 2 == 0) << i;
        EXPECT_EQ(notes[i].note, expected[i]) << i;
        if (i > 0) {
            EXPECT_GT(notes[i].tick, notes[i - 1].tick) << i;
        }
    }
    EXPECT_EQ(notes[0].tick, 0) << "the take begins with its first note";
    // 0.2 s held at 480 ticks a second, give or take the X server's and the loop's delays.
    EXPECT_NEAR(notes[1].tick, 96, 40);
    EXPECT_NEAR(notes[5].tick, 384, 80) << "G3 ends 0.8 s after C3 began";
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
}
