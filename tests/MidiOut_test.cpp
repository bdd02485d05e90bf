/*
 * Drives CMidiOut against a backend that records calls instead of playing them, and compares those
 * records with exact expectations. The fixture counts, lists and opens position 0, then empties
 * the record, so that each of its tests sees just the calls it causes itself. One table checks how
 * the sending methods pack and refuse their arguments; the other tests follow opening, failing and
 * closing through results, causes and the order of backend calls. List positions run one ahead of
 * backend device numbers, because position 0 is the mapper, which the backend records as -1.
 */
#include "midi/MidiOut.h"
#include "midi/OpenFailure.h"
#include "midi/RecordingMidiBackend.h"
#include "support/MessageRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Call = CRecordingMidiBackend::Call;

namespace {

struct SenderCase {
    const char* name;
    std::function<void(CMidiOut&)> send;
    std::vector<std::uint32_t> expected; // empty: nothing may be sent
};

class MidiOutTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs on an output that
    // did not open.
    void SetUp() override
    {
        // The result says whether there are devices, not how many: two devices give 1 here.
        // DeviceCount() holds the number.
        ASSERT_EQ(m_out.CountDevices(), 1);
        m_out.ListDevices();
        ASSERT_EQ(m_out.Open(0), 1);
        // Opening is recorded too; without this the exact call lists in the tests would begin with
        // it.
        m_backend.Clear();
    }
    // Lets the tests show that refusals and failures are told by results alone, without a message
    // text.
    CMessageRecorder m_messages;
    // Declared before m_out, which is constructed on it; members are destroyed in reverse order,
    // so the output goes first.
    CRecordingMidiBackend m_backend{{"Synth A", "Port B"}};
    CMidiOut m_out{m_backend};
};

} // namespace

TEST_F(MidiOutTest, SendersPackTheirMessagesAndKeepTheirUpperBounds)
{
    // The status is in the lowest byte, then the data bytes: NoteOn(60, 100, 1) is 0x90, 60 = 0x3C
    // and 100 = 0x64, so 0x00643C90. Channels and programs count from 1 and go out from 0. A bend
    // is split into seven bits each: 8192 = 64 * 128 + 0 gives low 0x00, high 0x40. SelectVoice
    // sends bank MSB, bank LSB and program, or nothing at all when one argument is too large.
    // NoteOn has no bound, so its values carry into the neighbouring bytes.
    const std::vector<SenderCase> cases = {
        {"NoteOn(60,100,1)", [](CMidiOut& o) { o.NoteOn(60, 100, 1); }, {0x00643C90}},
        {"NoteOn(48,0,16)", [](CMidiOut& o) { o.NoteOn(48, 0, 16); }, {0x0000309F}},
        {"NoteOn never refuses", [](CMidiOut& o) { o.NoteOn(200, 300, 17); },
         {0x90u + 16 + 256 * 200 + 65536 * 300}},
        {"NoteOff(31,10)", [](CMidiOut& o) { o.NoteOff(31, 10); }, {0x00001F89}},
        {"ProgramChange(1,10)", [](CMidiOut& o) { o.ProgramChange(1, 10); }, {0x000000C9}},
        {"ProgramChange(128,1)", [](CMidiOut& o) { o.ProgramChange(128, 1); }, {0x00007FC0}},
        {"ProgramChange(129,1)", [](CMidiOut& o) { o.ProgramChange(129, 1); }, {}},
        {"ProgramChange channel 17", [](CMidiOut& o) { o.ProgramChange(1, 17); }, {}},
        {"PitchBend(8192,1)", [](CMidiOut& o) { o.PitchBend(8192, 1); }, {0x004000E0}},
        {"PitchBend(16383,2)", [](CMidiOut& o) { o.PitchBend(16383, 2); }, {0x007F7FE1}},
        {"PitchBend(16384,1)", [](CMidiOut& o) { o.PitchBend(16384, 1); }, {}},
        {"PitchBend channel 17", [](CMidiOut& o) { o.PitchBend(0, 17); }, {}},
        {"SetPan(64,1)", [](CMidiOut& o) { o.SetPan(64, 1); }, {0x00400AB0}},
        {"SetPan(128,1)", [](CMidiOut& o) { o.SetPan(128, 1); }, {}},
        {"SetVolume(100,1)", [](CMidiOut& o) { o.SetVolume(100, 1); }, {0x006407B0}},
        {"SetVolume(127,16)", [](CMidiOut& o) { o.SetVolume(127, 16); }, {0x007F07BF}},
        {"SetVolume(128,1)", [](CMidiOut& o) { o.SetVolume(128, 1); }, {}},
        {"SetVolume channel 17", [](CMidiOut& o) { o.SetVolume(0, 17); }, {}},
        {"SetReverb(40,1)", [](CMidiOut& o) { o.SetReverb(40, 1); }, {0x00285BB0}},
        {"SetReverb(128,1)", [](CMidiOut& o) { o.SetReverb(128, 1); }, {}},
        {"SetChorus(0,1)", [](CMidiOut& o) { o.SetChorus(0, 1); }, {0x00005DB0}},
        {"SetChorus(128,1)", [](CMidiOut& o) { o.SetChorus(128, 1); }, {}},
        {"AllSoundOff(16)", [](CMidiOut& o) { o.AllSoundOff(16); }, {0x000078BF}},
        {"AllSoundOff(17)", [](CMidiOut& o) { o.AllSoundOff(17); }, {}},
        {"ResetControllers(1)", [](CMidiOut& o) { o.ResetControllers(1); }, {0x000079B0}},
        {"ResetControllers(17)", [](CMidiOut& o) { o.ResetControllers(17); }, {}},
        {"SelectVoice(1, 0/3, 1)", [](CMidiOut& o) { o.SelectVoice(1, 0, 3, 1); },
         {0x000000B0, 0x000320B0, 0x000000C0}},
        {"SelectVoice(128, 127/127, 16)", [](CMidiOut& o) { o.SelectVoice(128, 127, 127, 16); },
         {0x007F00BF, 0x007F20BF, 0x00007FCF}},
        {"SelectVoice program 129", [](CMidiOut& o) { o.SelectVoice(129, 0, 0, 1); }, {}},
        {"SelectVoice bank MSB 128", [](CMidiOut& o) { o.SelectVoice(1, 128, 0, 1); }, {}},
        {"SelectVoice bank LSB 128", [](CMidiOut& o) { o.SelectVoice(1, 0, 128, 1); }, {}},
        {"SelectVoice channel 17", [](CMidiOut& o) { o.SelectVoice(1, 0, 0, 17); }, {}},
        {"SendShort unchanged", [](CMidiOut& o) { o.SendShort(0xFF123456); }, {0xFF123456}},
    };
    for (const SenderCase& c : cases) {
        m_backend.Clear();
        c.send(m_out);
        // An empty expected list matches only an empty record, so a refused row fails on any
        // message sent.
        EXPECT_THAT(m_backend.Messages(), ElementsAreArray(c.expected)) << c.name;
    }
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
}

TEST_F(MidiOutTest, ListsTheMapperThenEveryDevice)
{
    // The count leaves the mapper out, so positions run from 0 to DeviceCount() inclusive.
    EXPECT_EQ(m_out.DeviceCount(), 2);
    EXPECT_EQ(m_out.DeviceName(0), "MIDI Mapper");
    EXPECT_EQ(m_out.DeviceName(1), "Synth A");
    EXPECT_EQ(m_out.DeviceName(2), "Port B");
}

TEST_F(MidiOutTest, OpenNamesDevicesByListPosition)
{
    EXPECT_EQ(m_backend.OpenDevice(), -1) << "position 0 is the mapper";

    // The last device: the mapper is reset and closed first.
    EXPECT_EQ(m_out.Open(2), 1);
    EXPECT_EQ(m_backend.OpenDevice(), 1);
    // The order is part of the check: the old device is reset while still open, and closed before
    // the next one opens.
    EXPECT_THAT(m_backend.m_calls,
                ElementsAre(Call{Call::Reset, -1, 0}, Call{Call::Close, -1, 0}, Call{Call::Open, 1, 0}));

    // One past the last: refused without a cause, the open device stays open and sounds.
    m_backend.Clear();
    EXPECT_EQ(m_out.Open(3), 0);
    // A result of 0 with cause 0 means there is no such position; a failed attempt to open gives
    // kOpenFailed.
    EXPECT_EQ(m_out.LastOpenResult(), 0);
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
    EXPECT_THAT(m_backend.m_calls, IsEmpty());
    m_out.NoteOn(60, 100, 1);
    EXPECT_THAT(m_backend.m_calls, ElementsAre(Call{Call::ShortMsg, 1, 0x00643C90}));
}

TEST_F(MidiOutTest, FailingOpenGivesItsCauseShowsNothingAndLeavesNoDeviceOpen)
{
    // These are backend numbers: 0 is "Synth A", at list position 1.
    m_backend.m_failingIds = {0};
    EXPECT_EQ(m_out.Open(1), 0);
    EXPECT_EQ(m_out.LastOpenResult(), kOpenFailed);
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
    EXPECT_FALSE(m_out.IsOpen());
    // -2 is the backend's value for nothing open, as -1 is already the mapper.
    EXPECT_EQ(m_backend.OpenDevice(), -2);

    // Notes until the next successful open go nowhere.
    m_backend.Clear();
    m_out.NoteOn(60, 100, 1);
    EXPECT_THAT(m_backend.m_calls, IsEmpty());
    EXPECT_EQ(m_out.Open(2), 1);
    // A successful open also clears the cause left by the failed one.
    EXPECT_EQ(m_out.LastOpenResult(), 0);
    m_out.NoteOn(60, 100, 1);
    EXPECT_THAT(m_backend.Messages(), ElementsAre(0x00643C90u));
}

// Unlike a position past the end, a negative one counts as a failed open: it leaves a cause, and
// the mapper opened in SetUp is no longer open.
TEST_F(MidiOutTest, NegativePositionIsRefusedByThePlatform)
{
    EXPECT_EQ(m_out.Open(-5), 0);
    EXPECT_EQ(m_out.LastOpenResult(), kOpenFailed);
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
    EXPECT_FALSE(m_out.IsOpen());
}

TEST_F(MidiOutTest, CloseResetsThenClosesAndTwiceDoesNothing)
{
    m_out.Close();
    m_out.Close();
    // One reset and one close for two calls: the second Close does not reach the backend.
    EXPECT_THAT(m_backend.m_calls, ElementsAre(Call{Call::Reset, -1, 0}, Call{Call::Close, -1, 0}));
    EXPECT_FALSE(m_out.IsOpen());
}

TEST(MidiOutDevices, NoDeviceIsCountedSilentlyYetListsTheMapper)
{
    CMessageRecorder messages;
    CRecordingMidiBackend backend{{}};
    CMidiOut out(backend);
    EXPECT_EQ(out.CountDevices(), 0);
    EXPECT_THAT(messages.Texts(), IsEmpty());
    out.ListDevices();
    EXPECT_EQ(out.DeviceCount(), 0);
    EXPECT_EQ(out.DeviceName(0), "MIDI Mapper");
}

TEST(MidiOutDevices, MoreThanFifteenDevicesAreAllListed)
{
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("Port " + std::to_string(i));
    // The 21st device has a very long name, which must come back with exactly kNameBytes
    // characters.
    names.push_back(std::string(300, 'x'));
    CRecordingMidiBackend backend{names};
    CMidiOut out(backend);
    ASSERT_EQ(out.CountDevices(), 1);
    out.ListDevices();
    ASSERT_EQ(out.DeviceCount(), 21);
    for (int position = 0; position <= out.DeviceCount(); ++position)
        EXPECT_FALSE(out.DeviceName(position).empty()) << position;
    EXPECT_EQ(out.DeviceName(20), "Port 19");
    EXPECT_EQ(out.DeviceName(21).size(), CMidiOut::kNameBytes);
    EXPECT_EQ(out.Open(21), 1);
    // Position 21 is backend number 20, the last of the 21.
    EXPECT_EQ(backend.OpenDevice(), 20);
}
