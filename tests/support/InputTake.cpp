/*
 * Sends fixed MIDI bursts into a JACK input and checks that the recorded take keeps their
 * distances in time. SendInputBursts returns the absolute frame of each message, and
 * ExpectTakeAtInputFrames compares these by index with the events Python's mido reads from the
 * saved file, so the order of the bursts and the expected events must change together.
 */
#include "support/InputTake.h"

#include "record/SmfWriter.h"
#include "support/ChildProcess.h"
#include "support/RunUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

std::vector<long long> SendInputBursts(CJackSource& source)
{
    std::vector<long long> sentFrames;
    // Each message is its frame offset within the cycle, then its bytes: 0x90 starts a note, 0x80
    // releases it, 0xE0 bends the pitch.
    for (const std::vector<CJackSource::Message>& burst :
         std::vector<std::vector<CJackSource::Message>>{{{10, {0x90, 60, 100}}},
                                                        {{200, {0x90, 64, 90}}},
                                                        {{77, {0xE0, 0, 0x50}}, {99, {0x80, 60, 0}}},
                                                        {{3, {0x80, 64, 0}}}}) {
        const long long start = source.SendInOneCycle(burst);
        // ASSERT_GE cannot stand in a function that returns a value, so a failed burst is noted
        // and the rest still go out.
        EXPECT_GE(start, 0) << "a burst was not sent";
        for (const CJackSource::Message& m : burst)
            sentFrames.push_back(start + m.offset);
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        RunUntil([] { return false; }, 30);
    }
    return sentFrames;
}

void ExpectTakeAtInputFrames(const CRecordBuffer& take, const std::string& path,
                             const std::vector<long long>& sentFrames)
{
    ASSERT_TRUE(SaveSmf(path, take));
    CChildProcess mido;
    // Times within a track are ticks since the previous event, so the script sums them over all
    // messages, printed or not. A pitch bend at tick 0 belongs to the voice and is left out.
    ASSERT_TRUE(mido.Start({"/usr/bin/python3", "-c",
                            "import mido, sys\n"
                            "t = 0\n"
                            "for m in mido.MidiFile(sys.argv[1]).tracks[0]:\n"
                            "    t += m.time\n"
                            "    if m.type == 'note_on':\n"
                            "        print(t, 'note_on', m.note, m.velocity)\n"
                            "    if m.type == 'pitchwheel' and t > 0:\n"
                            "        print(t, 'pitchwheel', m.pitch)\n",
                            path}));
    std::vector<std::pair<long long, std::string>> events;
    std::string line;
    while (mido.ReadLine(line, std::chrono::seconds(10))) {
        const std::size_t space = line.find(' ');
        events.push_back({std::stoll(line.substr(0, space)), line.substr(space + 1)});
    }
    // Both sizes must be right before the code below indexes the events.
    ASSERT_EQ(events.size(), 5u);
    ASSERT_EQ(sentFrames.size(), 5u);
    EXPECT_EQ(events[0].second, "note_on 60 100");
    EXPECT_EQ(events[1].second, "note_on 64 90");
    // The bend's bytes 0 and 0x50 make 0x50 * 128 = 10240, and mido counts from the centre, 8192:
    // 2048.
    EXPECT_EQ(events[2].second, "pitchwheel 2048");
    // The release went in as 0x80 and is expected in the file as a note-on with velocity 0.
    EXPECT_EQ(events[3].second, "note_on 60 0");
    EXPECT_EQ(events[4].second, "note_on 64 0");
    // On JACK's frames, which a busy dummy server lets slip against its own clock's
    // microseconds, and a slow sound card against the machine's clock.
    for (std::size_t i = 1; i < events.size(); ++i) {
        // Only distances from the first event count: 2400 frames after it must be 48 ticks after
        // it.
        const double expected = static_cast<double>(sentFrames[i] - sentFrames[0]) / 50.0;
        EXPECT_NEAR(static_cast<double>(events[i].first - events[0].first), expected, 1.0)
            << "event " << i;
    }
}
