/*
 * Checks how a recorded take becomes a Standard MIDI File, from the number encoders up to a saved
 * file read by two outside programs. Take joins a clock moved by hand to a record buffer: helpers
 * append the opening voice at delta 0, then move the clock and record, so expected ticks follow
 * from the seconds advanced. BuildSmf gives bytes to compare in memory, while SaveSmf writes into
 * a CTempFolder whose listing would also show stray files. A CMessageRecorder has to exist before
 * the save it watches. The last test compares mido's and midicsv's listings with ticks worked out
 * independently of the buffer.
 */
#include "midi/ShortMessage.h"
#include "platform/Clock.h"
#include "record/RecordBuffer.h"
#include "record/SmfWriter.h"
#include "support/ChildProcess.h"
#include "support/MessageRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;

namespace {


// A folder of its own under the system's temporary folder, removed with everything in it.
class CTempFolder {
public:
    CTempFolder()
    {
        // mkdtemp overwrites the six X's in place, so it needs a writable string; the path is kept
        // only once the folder exists.
        std::string pattern = (fs::temp_directory_path() / "plinkor-smf-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~CTempFolder()
    {
        std::error_code error;
        // The overload with an error code reports a failed removal through it instead of throwing
        // out of the destructor.
        fs::remove_all(m_path, error);
    }
    const fs::path& Path() const { return m_path; }
    // Lists direct entries only, without descending into subfolders. The iterator's order is
    // unspecified, so the names are sorted to let tests compare against a fixed list.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path m_path;
};

// Stream buffer iterators take the bytes raw, without skipping whitespace. A file that cannot be
// opened reads as empty, which then differs from the non-empty contents the tests expect.
Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    // Opening truncates an existing file, and the stream closes when the function returns, so the
    // bytes are written out before the caller's next step.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Lets the tests write an expected file as one short piece per chunk or event, which keeps the
// bytes readable next to the events that cause them.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes whole;
    for (const Bytes& part : parts)
        whole.insert(whole.end(), part.begin(), part.end());
    return whole;
}

// A take recorded through the buffer with a clock the test moves.
struct Take {
    // Must stay declared before the buffer: members are initialized in this order, and the buffer
    // is built on the clock and destroyed before it.
    CManualClock clock;
    std::unique_ptr<CRecordBuffer> buffer = std::make_unique<CRecordBuffer>(clock);

    // The take begins here, at the clock's current count, so settings must be complete before they
    // are passed in; the time the test advances afterwards counts from this point.
    explicit Take(const RecordSettings& settings = {}) { buffer->Begin(settings, clock.Counter()); }
    // The initial events of a take with the default voice on channel 1.
    void DefaultVoice()
    {
        // Eight messages, all appended with delta 0. The six controllers share status 0xB0, so in
        // the file only the first of them carries it. The bend's data bytes 0x00 and 0x40 give 0 +
        // 128 * 64 = 8192, the centre.
        const std::uint32_t voice[] = {
            PackShortMessage(0xC0, 0, 0),     PackShortMessage(0xB0, 0x00, 0),
            PackShortMessage(0xB0, 0x20, 0),  PackShortMessage(0xB0, 0x07, 100),
            PackShortMessage(0xB0, 0x0A, 64), PackShortMessage(0xB0, 0x5B, 40),
            PackShortMessage(0xB0, 0x5D, 0),  PackShortMessage(0xE0, 0x00, 0x40)};
        for (std::uint32_t message : voice)
            buffer->Append(0, message);
    }
};

// The track length 0x3B is 59 bytes: 21 for the three meta events, 26 for the voice, 8 for the
// note and its release, 4 for the end of track. Adding or removing an event here means changing
// that length too. Delta 240 is split into 7-bit groups, 1 * 128 + 112, which gives 0x81 0x70.
const Bytes kWorkedExample = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06,
                              0x00, 0x00, 0x00, 0x01, 0x00, 0x78,             // header
                              0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x3B, // track
                              0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, // time signature 4/4
                              0x00, 0xFF, 0x59, 0x02, 0x00, 0x00,             // C major
                              0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // 500,000 us per quarter
                              0x00, 0xC0, 0x00,                         // program 1
                              0x00, 0xB0, 0x00, 0x00,                   // bank MSB
                              0x00, 0x20, 0x00,                         // bank LSB, running status
                              0x00, 0x07, 0x64,                         // volume 100
                              0x00, 0x0A, 0x40,                         // pan 64
                              0x00, 0x5B, 0x28,                         // reverb 40
                              0x00, 0x5D, 0x00,                         // chorus 0
                              0x00, 0xE0, 0x00, 0x40,                   // bend 8192
                              0x78, 0x90, 0x3C, 0x64,                   // delta 120, note-on
                              0x81, 0x70, 0x3C, 0x00,                   // delta 240, release
                              0x00, 0xFF, 0x2F, 0x00};                  // end of track

// At 120 quarters per minute and 120 ticks per quarter a second is 240 ticks, so the advances of
// 0.5 s and 1.0 s become the deltas 120 and 240 of kWorkedExample. The release is a note-on with
// velocity 0, which keeps the running status going.
void RecordWorkedExample(Take& take)
{
    take.DefaultVoice();
    take.clock.Advance(0.5);
    take.buffer->Record(PackShortMessage(0x90, 60, 100));
    take.clock.Advance(1.0);
    take.buffer->Record(PackShortMessage(0x90, 60, 0));
}

// A take long enough that its file is several kilobytes.
void RecordManyNotes(Take& take, int notes)
{
    take.DefaultVoice();
    // Advances of 0.1 s and 0.05 s are 24 and 12 ticks, one delta byte each, so under running
    // status an event takes 3 bytes and a note 6. 2000 notes thus give about 12,000 bytes. Keys
    // cycle through 40 to 79.
    for (int i = 0; i < notes; ++i) {
        take.clock.Advance(0.1);
        take.buffer->Record(PackShortMessage(0x90, 40 + i % 40, 100));
        take.clock.Advance(0.05);
        take.buffer->Record(PackShortMessage(0x90, 40 + i % 40, 0));
    }
}

} // namespace

TEST(SmfWriter, ARecordedTakeGivesTheExpectedFileByteForByte)
{
    Take take;
    RecordWorkedExample(take);
    // Built while the take is still open: no End call comes before this or before the save below.
    EXPECT_EQ(BuildSmf(*take.buffer), kWorkedExample);

    CTempFolder folder;
    CMessageRecorder messages;
    const fs::path path = folder.Path() / "take.mid";
    ASSERT_TRUE(take.buffer->SaveSmf(path));
    EXPECT_EQ(ReadFile(path), kWorkedExample);
    EXPECT_THAT(folder.Names(), ElementsAre("take.mid"));
    EXPECT_TRUE(messages.Texts().empty());
}

TEST(SmfWriter, HeaderCarriesTheTakesBeatsPerBarTempoAndResolution)
{
    struct Case {
        int tempo;
        int beatsPerBar;
        std::uint8_t tempoBytes[3];
    };
    // The tempo bytes hold 60,000,000 / tempo in microseconds per quarter: 480 gives 125,000 =
    // 0x01E848 and 4 gives 15,000,000 = 0xE4E1C0. At 3 the result would be 20,000,000, above the
    // 24-bit maximum of 16,777,215, so from there down the field stays at 0xFFFFFF.
    const Case cases[] = {
        {120, 3, {0x07, 0xA1, 0x20}}, {480, 4, {0x01, 0xE8, 0x48}}, {60, 16, {0x0F, 0x42, 0x40}},
        {4, 1, {0xE4, 0xE1, 0xC0}},   {3, 4, {0xFF, 0xFF, 0xFF}},   {2, 4, {0xFF, 0xFF, 0xFF}},
        {1, 4, {0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        RecordSettings settings;
        settings.tempo = c.tempo;
        settings.beatsPerBar = static_cast<std::int8_t>(c.beatsPerBar);
        const Bytes file = BuildSmf({}, settings);
        const auto n = static_cast<std::uint8_t>(c.beatsPerBar);
        // With no events the track holds only the three meta events and the end of track: 8 + 6 +
        // 7 + 4 = 25 bytes. The second byte of the time signature is a power of two, so 0x02
        // stands for quarters.
        const Bytes expected = Join(
            {{0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x78},
             {0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 25},
             {0x00, 0xFF, 0x58, 0x04, n, 0x02, 0x18, 0x08},
             {0x00, 0xFF, 0x59, 0x02, 0x00, 0x00},
             {0x00, 0xFF, 0x51, 0x03, c.tempoBytes[0], c.tempoBytes[1], c.tempoBytes[2]},
             {0x00, 0xFF, 0x2F, 0x00}});
        EXPECT_EQ(file, expected) << "tempo " << c.tempo;
    }

    // The division is the low byte of the take's resolution.
    RecordSettings settings;
    settings.resolution = 96;
    // The header chunk is 14 bytes long and ends with the two-byte division, so index 13 is its
    // low byte.
    EXPECT_EQ(BuildSmf({}, settings)[13], 96);
}

TEST(SmfWriter, VariableLengthQuantities)
{
    struct Case {
        std::uint32_t delta;
        Bytes bytes;
    };
    // Seven bits go into a byte, highest group first, with the top bit set on all but the last
    // byte. The cases sit on both sides of the points where a byte is added: 0x7F takes one byte,
    // 0x80 becomes 0x81 0x00. Four bytes carry 28 bits, hence the limit 0x0FFFFFFF.
    const Case cases[] = {
        {0, {0x00}},
        {0x40, {0x40}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {240, {0x81, 0x70}},
        {0x2000, {0xC0, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x08000000, {0xC0, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0x10000000, {0x00}}, // beyond what a file can carry: delta 0
        {0xFFFFFFFF, {0x00}},
    };
    for (const Case& c : cases) {
        const SmfBytes encoded = EncodeVarLen(c.delta);
        EXPECT_EQ(Bytes(encoded.View().begin(), encoded.View().end()), c.bytes) << c.delta;
    }
}

TEST(SmfWriter, BigEndianNumbers)
{
    struct Case {
        std::uint32_t value;
        int size;
        Bytes bytes;
    };
    // Sizes 2, 3 and 4 give the lowest bytes of the value, highest first, so 0x12345678 in 3 bytes
    // loses its 0x12 without an error. Sizes 0, 1 and 5 give an empty result.
    const Case cases[] = {
        {6, 4, {0x00, 0x00, 0x00, 0x06}},
        {59, 4, {0x00, 0x00, 0x00, 0x3B}},
        {0x12345678, 4, {0x12, 0x34, 0x56, 0x78}},
        {500'000, 3, {0x07, 0xA1, 0x20}},
        {0x12345678, 3, {0x34, 0x56, 0x78}},
        {0x1234, 2, {0x12, 0x34}},
        {0xABCD, 1, {}},
        {0xABCD, 5, {}},
        {0xABCD, 0, {}},
    };
    for (const Case& c : cases) {
        const SmfBytes encoded = ToBigEndian(c.value, c.size);
        EXPECT_EQ(Bytes(encoded.View().begin(), encoded.View().end()), c.bytes)
            << c.value << " in " << c.size;
    }
}

TEST(SmfWriter, RunningStatusFollowsEachEventsOwnStatusByte)
{
    // Fields are the delta in ticks, the status and two data bytes. Program change and channel
    // pressure still fill the second data byte with 0 here, and the writer has to leave it out of
    // the file.
    const RecordedEvent events[] = {
        {0, 0x90, 60, 100},        // first event: status written
        {10, 0x90, 62, 100},       // same status: running
        {5, 0x91, 60, 100},        // channel changed: new status
        {5, 0x91, 60, 0},          // running on channel 2
        {0, 0xC1, 5, 0},           // program change: one data byte
        {0, 0xC1, 6, 0},           // running, one data byte
        {0, 0xD1, 64, 0},          // channel pressure: one data byte
        {0, 0xE1, 0x00, 0x40},     // pitch bend
        {0, 0x90, 62, 0},          // back to channel 1: status again
        {0x10000000, 0x90, 64, 0}, // a delta the file cannot carry becomes 0
    };
    const Bytes file = BuildSmf(events, RecordSettings{});
    // Skips the 14-byte file header, the 8-byte track header and the 21 bytes of meta events,
    // leaving the recorded events and the end of track.
    const Bytes track(file.begin() + 43, file.end());
    EXPECT_EQ(track, Join({{0x00, 0x90, 60, 100},
                           {0x0A, 62, 100},
                           {0x05, 0x91, 60, 100},
                           {0x05, 60, 0},
                           {0x00, 0xC1, 5},
                           {0x00, 6},
                           {0x00, 0xD1, 64},
                           {0x00, 0xE1, 0x00, 0x40},
                           {0x00, 0x90, 62, 0},
                           {0x00, 64, 0},
                           {0x00, 0xFF, 0x2F, 0x00}}));
    // Bytes 18 to 21 are the track length, which also counts the 21 bytes of meta events skipped
    // above: 21 + 37 = 58. The sum fits the lowest byte, so the other three are 0.
    EXPECT_THAT(Bytes(file.begin() + 18, file.begin() + 22),
                ElementsAre(0, 0, 0, static_cast<std::uint8_t>(21 + track.size())));
}

TEST(SmfWriter, SavingTwiceGivesIdenticalFilesAndLeavesTheTakeAsItWas)
{
    Take take;
    RecordManyNotes(take, 300);
    const std::uint32_t count = take.buffer->Count();

    CTempFolder folder;
    CMessageRecorder messages;
    ASSERT_TRUE(take.buffer->SaveSmf(folder.Path() / "a.mid"));
    ASSERT_TRUE(take.buffer->SaveSmf(folder.Path() / "b.mid"));
    // Saving over an existing file replaces it.
    WriteFile(folder.Path() / "c.mid", Bytes(100'000, 0xEE));
    // The old file is far longer than the new one, about 1.9 kB, so writing over it without
    // cutting it off would leave a tail of 0xEE and fail the comparison below.
    ASSERT_TRUE(take.buffer->SaveSmf(folder.Path() / "c.mid"));

    const Bytes first = ReadFile(folder.Path() / "a.mid");
    EXPECT_EQ(first, BuildSmf(*take.buffer));
    EXPECT_EQ(ReadFile(folder.Path() / "b.mid"), first);
    EXPECT_EQ(ReadFile(folder.Path() / "c.mid"), first);
    EXPECT_EQ(take.buffer->Count(), count);
    EXPECT_THAT(folder.Names(), ElementsAre("a.mid", "b.mid", "c.mid"));
    EXPECT_TRUE(messages.Texts().empty());
}

TEST(SmfWriter, AFailedSaveSaysSoOnlyByItsResultAndLeavesNothingBehind)
{
    Take take;
    RecordWorkedExample(take);
    CTempFolder folder;
    const Bytes notMidi = {'k', 'e', 'e', 'p'};
    WriteFile(folder.Path() / "plain", notMidi);
    fs::create_directory(folder.Path() / "folder");
    WriteFile(folder.Path() / "folder" / "inside", notMidi);

    // Three different ways to fail, tried in turn on the same folder, so damage done by one target
    // would also show in the checks for the next.
    const fs::path targets[] = {
        folder.Path() / "plain" / "take.mid",   // the parent is a regular file
        folder.Path() / "missing" / "take.mid", // the parent does not exist
        folder.Path() / "folder",               // the target is a folder: the rename fails
    };
    for (const fs::path& target : targets) {
        // A fresh recorder for each target, so a message is put down to the save that showed it.
        CMessageRecorder messages;
        EXPECT_FALSE(SaveSmf(target, *take.buffer)) << target;
        EXPECT_TRUE(messages.Texts().empty()) << target;
        // The listing would show a leftover temporary file beside the targets. It does not look
        // into the subfolder, whose file is checked separately below.
        EXPECT_THAT(folder.Names(), ElementsAre("folder", "plain")) << target;
        EXPECT_EQ(ReadFile(folder.Path() / "plain"), notMidi);
        EXPECT_TRUE(fs::is_directory(folder.Path() / "folder"));
        EXPECT_EQ(ReadFile(folder.Path() / "folder" / "inside"), notMidi);
    }
}

TEST(SmfWriter, AWriteThatFailsMidwayLeavesTheExistingFileUntouched)
{
    Take take;
    RecordManyNotes(take, 2000); // about 12 kB
    CTempFolder folder;
    const fs::path target = folder.Path() / "take.mid";
    // 5000 bytes is more than the 4096 the child may write and less than the new file, and the
    // values vary with the position, so a truncated or partly overwritten file differs from this
    // one.
    Bytes previous(5000);
    for (std::size_t i = 0; i < previous.size(); ++i)
        previous[i] = static_cast<std::uint8_t>(i * 7);
    WriteFile(target, previous);

    // Even for root a file cannot grow beyond the process's file size limit: the save runs in
    // a child process that may write no more than 4 kB to any file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ ends the process. Once it is ignored, a write past the
        // limit fails with an error instead, and the save gets to handle it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        // The child leaves through _exit on all its paths: returning would run the destructor of
        // its copy of the folder object and delete the files the parent is about to check, and
        // would carry on with the test run in a second process.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        CMessageRecorder messages;
        const bool saved = SaveSmf(target, *take.buffer);
        if (saved) _exit(11);
        _exit(messages.Texts().empty() ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read, so that case has to stop the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: reported success, 12: a message was shown";
    EXPECT_EQ(ReadFile(target), previous);
    EXPECT_THAT(folder.Names(), ElementsAre("take.mid"));

    // Without the limit the same save succeeds.
    CMessageRecorder messages;
    ASSERT_TRUE(SaveSmf(target, *take.buffer));
    EXPECT_EQ(ReadFile(target), BuildSmf(*take.buffer));
}

namespace {

// Carries an absolute tick, unlike RecordedEvent with its delta, because both outside listings are
// compared by absolute tick.
struct TimedMessage {
    std::uint64_t tick;
    std::uint8_t status, data1, data2;
};

// A take of notes, volume moves and bends at irregular times on channel 1, then on channel 5,
// with a long pause in the middle; returns every event at the tick it was played.
std::vector<TimedMessage> RecordVariedTake(Take& take, double ticksPerSecond)
{
    std::vector<TimedMessage> played;
    take.DefaultVoice();
    // The opening events were appended with delta 0, so tick 0 is right for all of them.
    for (const RecordedEvent& event : take.buffer->Events())
        played.push_back({0, event.status, event.data1, event.data2});

    const std::int64_t tickZero = take.buffer->TickZero();
    // A fixed seed keeps the take the same from run to run with a given standard library.
    std::mt19937 random(2024);
    std::uniform_int_distribution<std::int64_t> gap(0, CManualClock::kFrequency / 2);
    std::uniform_int_distribution<int> value(0, 127);
    for (int i = 0; i < 160; ++i) {
        // Gaps run from 0 to half a second, so events may share a tick. The 70 s pause is 18,480
        // ticks at 264 ticks per second, above 16,383, and therefore needs a three-byte delta.
        take.clock.AdvanceCounts(i == 80 ? 70 * CManualClock::kFrequency : gap(random));
        const int channel0 = i < 100 ? 0 : 4;
        std::uint32_t message;
        switch (i % 5) {
        case 0:
            message = PackShortMessage(0xB0 + channel0, 7, value(random));
            break;
        case 1:
            // The two draws may be evaluated in either order, which does no harm: the same packed
            // message is both recorded and expected.
            message = PackShortMessage(0xE0 + channel0, value(random), value(random));
            break;
        case 2:
            message = PackShortMessage(0x90 + channel0, 40 + i % 40, 0);
            break;
        default:
            // The remainder keeps the velocity within 1 to 127, so these are real note-ons;
            // velocity 0 belongs to the releases of case 2.
            message = PackShortMessage(0x90 + channel0, 40 + i % 40, 1 + value(random) % 127);
        }
        take.buffer->Record(message);
        // The tick is rounded from the whole time since tick zero rather than added up from
        // rounded gaps. The buffer's deltas must therefore sum to the same ticks, and a rounding
        // error that built up over the take would show.
        const double seconds = static_cast<double>(take.clock.Counter() - tickZero) /
                               static_cast<double>(CManualClock::kFrequency);
        played.push_back({static_cast<std::uint64_t>(std::llround(seconds * ticksPerSecond)),
                          ShortMessageStatus(message), ShortMessageData1(message),
                          ShortMessageData2(message)});
    }
    return played;
}

// Collects lines until ReadLine returns false, waiting with a limit of 20 seconds per call. A
// program that cannot be started gives an empty list, so the caller's comparison fails rather than
// being skipped.
std::vector<std::string> OutputOf(const std::vector<std::string>& argv)
{
    CChildProcess child;
    std::vector<std::string> lines;
    if (!child.Start(argv)) return lines;
    std::string line;
    while (child.ReadLine(line, std::chrono::seconds(20)))
        lines.push_back(line);
    return lines;
}

std::string Hex(int byte)
{
    // Two digits and the terminating null, enough for the byte values 0 to 255 passed in.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

} // namespace

TEST(SmfWriter, OtherReadersSeeEveryEventAtItsTickWithTheTakesTempoAndMetre)
{
    RecordSettings settings;
    settings.tempo = 132; // 454,545 us per quarter, 264 ticks per second
    settings.beatsPerBar = 3;
    Take take(settings);
    // The rate follows from the settings: 132 quarters per minute * 120 ticks / 60 s = 264 ticks
    // per second. Changing the tempo above means changing this number and the expected tempo lines
    // too.
    const std::vector<TimedMessage> played = RecordVariedTake(take, 264.0);
    CTempFolder folder;
    const fs::path path = folder.Path() / "varied take.mid";
    ASSERT_TRUE(take.buffer->SaveSmf(path));
    // The end of track is written with delta 0, so it falls on the tick of the last event.
    const std::uint64_t endTick = played.back().tick;

    // mido, one line per message with its absolute tick.
    const std::string script = R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
print('format', f.type, 'tracks', len(f.tracks), 'division', f.ticks_per_beat)
t = 0
for m in f.tracks[0]:
    t += m.time
    if m.type == 'time_signature':
        print(t, 'time_signature', '%d/%d' % (m.numerator, m.denominator),
              m.clocks_per_click, m.notated_32nd_notes_per_beat)
    elif m.type == 'key_signature':
        print(t, 'key_signature', m.key)
    elif m.type == 'set_tempo':
        print(t, 'set_tempo', m.tempo)
    elif m.is_meta:
        print(t, m.type)
    else:
        print(t, ' '.join('%02X' % b for b in m.bytes()))
)";
    std::vector<std::string> mido = {"format 0 tracks 1 division 120", "0 time_signature 3/4 24 8",
                                     "0 key_signature C", "0 set_tempo 454545"};
    for (const TimedMessage& m : played) {
        std::string line = std::to_string(m.tick) + " " + Hex(m.status) + " " + Hex(m.data1);
        // Program change has one data byte, so mido lists two bytes for it; the other kinds in
        // this take have three.
        if ((m.status & 0xF0) != 0xC0) line += " " + Hex(m.data2);
        mido.push_back(line);
    }
    mido.push_back(std::to_string(endTick) + " end_of_track");
    EXPECT_EQ(OutputOf({"/usr/bin/python3", "-c", script, path.string()}), mido);

    // midicsv, in its own notation.
    std::vector<std::string> csv = {"0, 0, Header, 0, 1, 120", "1, 0, Start_track",
                                    "1, 0, Time_signature, 3, 2, 24, 8",
                                    "1, 0, Key_signature, 0, \"major\"", "1, 0, Tempo, 454545"};
    for (const TimedMessage& m : played) {
        const std::string at = "1, " + std::to_string(m.tick) + ", ";
        // midicsv counts channels from 0, as the low four bits of the status do, so channel 5
        // appears as 4.
        const std::string channel = std::to_string(m.status & 0x0F);
        const std::string d1 = std::to_string(m.data1);
        const std::string d2 = std::to_string(m.data2);
        switch (m.status & 0xF0) {
        case 0x90:
            csv.push_back(at + "Note_on_c, " + channel + ", " + d1 + ", " + d2);
            break;
        case 0xB0:
            csv.push_back(at + "Control_c, " + channel + ", " + d1 + ", " + d2);
            break;
        case 0xC0:
            csv.push_back(at + "Program_c, " + channel + ", " + d1);
            break;
        case 0xE0:
            // midicsv shows a bend as one 14-bit number with the first data byte as the low seven
            // bits: 0x00 and 0x40 print as 8192.
            csv.push_back(at + "Pitch_bend_c, " + channel + ", " +
                          std::to_string(m.data1 + 128 * m.data2));
            break;
        default:
            FAIL() << "unexpected status " << int(m.status);
        }
    }
    csv.push_back("1, " + std::to_string(endTick) + ", End_track");
    csv.push_back("0, 0, End_of_file");
    EXPECT_EQ(OutputOf({"midicsv", path.string()}), csv);
}
