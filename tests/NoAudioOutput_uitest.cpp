// Start-up on a machine where the built-in synthesizer has no audio output (no sound server,
// no sound card, no JACK server, as on the machines the suite runs on): the main window shows
// the program's message in its real message box, with the cause as the box's detail, and asks
// for the end.
#include "app/MainDlg.h"
#include "midi/FluidSynth.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/OpenFailure.h"
#include "platform/MessageBox.h"
#include "platform/QtMessageBox.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

const std::string kOpenFailedText =
    "MIDI音源がすでに使用されているか、その他の理由で使用できません。";

// No JACK server and no PulseAudio server: names of servers that do not exist.
void NoAudioServers()
{
    const std::string none = "plinkor-none-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", none.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("PULSE_SERVER", ("unix:/nonexistent/" + none).c_str(), 1);
}

struct ShownBox {
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::string title, text, informative, detail;
};

// Reads the message box once it is up, then closes it with its OK button, as a player does.
void ReadAndCloseTheBox(ShownBox& seen)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        seen.shown = true;
        seen.icon = box->icon();
        seen.title = box->windowTitle().toStdString();
        seen.text = box->text().toStdString();
        seen.informative = box->informativeText().toStdString();
        seen.detail = box->detailedText().toStdString();
        timer->stop();
        timer->deleteLater();
        box->button(QMessageBox::Ok)->click();
    });
    timer->start(20);
}

class NoAudioOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        NoAudioServers();
        m_previous = SetMessageBoxHandler(nullptr);
        InstallQtMessageBox();
    }
    void TearDown() override { SetMessageBoxHandler(m_previous); }

    CTempDir m_dir;
    MessageBoxHandler m_previous = nullptr;
};

} // namespace

TEST_F(NoAudioOutput, StartUpShowsTheMessageWithTheCauseAsDetailAndEnds)
{
    CLinuxMidiBackend backend;
    {
        // A machine with an audio output has nothing to show here.
        CFluidSynth probe;
        if (probe.Load(CFluidSynth::FindSoundFont(CFluidSynth::DefaultSoundFontPaths())) &&
            probe.StartAudio())
            GTEST_SKIP() << "this machine has an audio output: " << probe.AudioDriverName();
    }
    CMainDlg dlg(backend);
    ShownBox seen;
    ReadAndCloseTheBox(seen);
    dlg.OnInitDialog();

    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(dlg.EndRequested());
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.title, "Plinkor");
    EXPECT_EQ(seen.text, kOpenFailedText);
    EXPECT_EQ(seen.informative, "");
    EXPECT_EQ(seen.detail, OpenFailureCause(kOpenFailedNoAudioOutput));
}

TEST_F(NoAudioOutput, TheCauseNamesEveryOutputTriedAndWhatToStart)
{
    const std::string cause = OpenFailureCause(kOpenFailedNoAudioOutput);
    for (const CFluidSynth::AudioDriver& driver : CFluidSynth::AudioDrivers())
        EXPECT_NE(cause.find(driver.label), std::string::npos) << driver.label;
    for (const char* server : {"PipeWire", "PulseAudio", "JACK サーバー"})
        EXPECT_NE(cause.find(server), std::string::npos) << server;
    EXPECT_EQ(cause.find('\n'), std::string::npos) << "the cause is one line on stderr";
    EXPECT_EQ(OpenFailureCause(kOpenFailed), "");
}

TEST_F(NoAudioOutput, AMessageWithoutCauseHasNoDetail)
{
    ShownBox seen;
    ReadAndCloseTheBox(seen);
    ShowMessageBox("ファイルの保存に失敗しました。");
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, "ファイルの保存に失敗しました。");
    EXPECT_EQ(seen.detail, "");
}
