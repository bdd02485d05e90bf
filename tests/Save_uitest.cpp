// The save command: the dialog's request, a cancel, a save read back by mido, a failure.
#include "platform/SaveFileDialog.h"
#include "support/ChildProcess.h"
#include "support/MainDlgFixture.h"

#include <gmock/gmock.h>

#include <filesystem>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Runs the save command on a freshly recorded take while a chooser function answers in place of
// the file dialog. Each test installs its answer first, calls OnSave, then checks the outcome in
// the noted request, the files on disk or the messages shown. The chooser is set outside the
// fixture object, so teardown has to clear it.
class SaveTest : public MainDlgFixture {
protected:
    void SetUp() override
    {
        MainDlgFixture::SetUp();
        Start();
        // A take: count-in, then Z held from 0.5 s to 1.0 s after the downbeat.
        RecordTake(0.5);
    }
    void TearDown() override
    {
        // The installed chooser captures this, so it is dropped while the fixture still exists;
        // left in place it would hold a dangling pointer.
        SetSaveFileChooser({});
        MainDlgFixture::TearDown();
    }
    // Answers the save dialog with answer and notes what it was asked.
    void Answer(std::optional<std::string> answer)
    {
        // answer is captured by value because the chooser outlives this call; nullopt stands for a
        // cancel.
        SetSaveFileChooser([this, answer](const SaveFileRequest& request) {
            m_requests.push_back(request);
            return answer;
        });
    }
    std::vector<SaveFileRequest> m_requests;
};

} // namespace

TEST_F(SaveTest, TheDialogAsksForAMidiFileInTheDefaultFolderAndCancelWritesNothing)
{
    m_dlg->Session().SetSavePath(m_dir.Path().string());
    Answer(std::nullopt);
    m_dlg->OnSave();
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].filter, "ｽﾀﾝﾀﾞｰﾄﾞMIDIﾌｧｲﾙ(*.mid)");
    EXPECT_EQ(m_requests[0].defaultSuffix, "mid");
    EXPECT_EQ(m_requests[0].startFolder, m_dir.Path().string());
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
}

TEST_F(SaveTest, ASavedTakeReadsBackWithMidoAtItsTicks)
{
    const std::string path = m_dir.File("take.mid");
    Answer(path);
    m_dlg->OnSave();
    ASSERT_TRUE(std::filesystem::exists(path));
    CChildProcess mido;
    // Message times in a mido track are deltas in ticks, so the script sums them and prints the
    // absolute tick first.
    ASSERT_TRUE(mido.Start({"/usr/bin/python3", "-c",
                            "import mido, sys\n"
                            "f = mido.MidiFile(sys.argv[1])\n"
                            "print(f.type, f.ticks_per_beat, len(f.tracks))\n"
                            "t = 0\n"
                            "for m in f.tracks[0]:\n"
                            "    t += m.time\n"
                            "    if m.type in ('set_tempo', 'time_signature', 'note_on'):\n"
                            "        print(t, m)\n",
                            path}));
    std::vector<std::string> lines;
    std::string line;
    while (mido.ReadLine(line, std::chrono::seconds(10))) lines.push_back(line);
    // At 120 ticks and 500000 microseconds a beat, a second is 240 ticks: Z pressed at 0.5 s lands
    // on tick 120 and let go at 1.0 s on tick 240. The release is written as a note_on with
    // velocity 0.
    EXPECT_THAT(lines, ElementsAre("0 120 1",
                                   "0 MetaMessage('time_signature', numerator=4, denominator=4, "
                                   "clocks_per_click=24, notated_32nd_notes_per_beat=8, time=0)",
                                   "0 MetaMessage('set_tempo', tempo=500000, time=0)",
                                   "120 note_on channel=0 note=48 velocity=100 time=120",
                                   "240 note_on channel=0 note=48 velocity=0 time=120"));
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
}

TEST_F(SaveTest, AFailedSaveSaysSoAndLeavesTheOldFile)
{
    const std::string path = m_dir.File("take.mid");
    WriteFile(path, "an older take");
    WriteFile(m_dir.File("blocker"), "a file, not a folder");
    // A regular file cannot serve as a folder, so nothing can be created below it and the save has
    // to fail.
    Answer(m_dir.File("blocker") + "/take.mid");
    m_dlg->OnSave();
    EXPECT_THAT(m_messages.Texts(), ElementsAre("ファイルの保存に失敗しました。"));
    EXPECT_EQ(ReadFile(path), "an older take");
}
