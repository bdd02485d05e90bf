// The transport's clock over the output port: it reads the open device's own clock while the
// device keeps one and the machine's otherwise, and across a change of device it goes on from
// where it stood by the machine's clock, so a beat grid running across the change neither
// jumps nor stalls.
#include "midi/DeviceClock.h"
#include "midi/MidiBackend.h"
#include "midi/MidiOut.h"
#include "platform/Clock.h"
#include "record/TransportTimer.h"
#include "session/DeviceClockTimer.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Device 0 keeps a clock of its own, standing still until moved; device 1 has none.
class CClockedBackend final : public CMidiBackend {
public:
    int GetNumDevs() override { return 2; }
    std::string GetDevName(int id) override { return id == 0 ? "clocked" : "plain"; }
    int Open(int id, MidiHandle* handle) override
    {
        *handle = static_cast<MidiHandle>(id + 1);
        return 0;
    }
    int ShortMsg(MidiHandle, std::uint32_t) override { return 0; }
    int Reset(MidiHandle) override { return 0; }
    int Close(MidiHandle) override { return 0; }
    bool ReadDeviceTime(MidiHandle handle, DeviceTime& time) override
    {
        if (handle != 1) return false;
        time.ns = deviceNs;
        time.pace = 0.98;
        return true;
    }
    int ShortMsgAtDeviceTime(MidiHandle, std::uint32_t, std::int64_t dueNs) override
    {
        lastDueNs = dueNs;
        return 0;
    }

    std::int64_t deviceNs = 7'000'000'000;
    std::int64_t lastDueNs = -1;
};

// Timers on the machine's clock that keep each armed instant.
class CArmedTimer final : public CTransportTimer {
public:
    void WakeAt(int timerId, std::int64_t due) override { armed[timerId] = due; }
    void Cancel(int timerId) override { armed.erase(timerId); }
    std::map<int, std::int64_t> armed;
};

class DeviceClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_out.CountDevices(), 1);
        m_out.ListDevices();
    }
    // Both clocks move on by the same time; the device's at its own pace.
    void Advance(std::int64_t ns)
    {
        m_system.AdvanceCounts(ns);
        m_backend.deviceNs += ns * 98 / 100;
    }

    CMessageRecorder m_messages;
    CManualClock m_system;
    CClockedBackend m_backend;
    CMidiOut m_out{m_backend};
    CDeviceClock m_clock{m_out, m_system};
};

} // namespace

TEST_F(DeviceClockTest, ReadsTheDevicesClockWhileItKeepsOneAndTheMachinesOtherwise)
{
    EXPECT_EQ(m_clock.Counter(), m_system.Counter()) << "no device open";
    EXPECT_EQ(m_clock.Pace(), 1.0);

    ASSERT_EQ(m_out.Open(2), 1); // plain
    Advance(1'000'000);
    std::int64_t ns = 0;
    EXPECT_FALSE(m_clock.ToDeviceTime(m_clock.Counter(), ns));
    EXPECT_EQ(m_clock.Counter(), m_system.Counter());
}

TEST_F(DeviceClockTest, FollowsTheDeviceAndGoesOnAcrossAChangeOfDevice)
{
    ASSERT_EQ(m_out.Open(1), 1); // clocked, the first timeline the clock reads
    const std::int64_t start = m_clock.Counter();
    EXPECT_EQ(start, m_backend.deviceNs);
    Advance(500'000'000);
    EXPECT_EQ(m_clock.Counter() - start, 490'000'000) << "the device's frames, at its pace";
    EXPECT_GT(m_clock.Pace(), 1.0) << "a wait by it is never stretched, and ends a shade early";
    std::int64_t ns = 0;
    EXPECT_TRUE(m_clock.ToDeviceTime(start + 1000, ns));
    EXPECT_EQ(ns, start + 1000);

    // To a device without a clock: on from the last reading by the machine's clock.
    const std::int64_t before = m_clock.Counter();
    m_system.AdvanceCounts(3'000'000);
    ASSERT_EQ(m_out.Open(2), 1);
    EXPECT_EQ(m_clock.Counter(), before + 3'000'000);
    m_system.AdvanceCounts(1'000'000);
    EXPECT_EQ(m_clock.Counter(), before + 4'000'000);
    EXPECT_FALSE(m_clock.ToDeviceTime(before + 4'000'000, ns));
    EXPECT_EQ(ns, m_system.Counter()) << "the machine's own reading, for the steady clock";

    // And back to the clocked device, whose clock went on meanwhile at a reading of its own.
    m_backend.deviceNs += 123'456'789;
    const std::int64_t last = m_clock.Counter();
    m_system.AdvanceCounts(2'000'000);
    ASSERT_EQ(m_out.Open(1), 1);
    const std::int64_t again = m_clock.Counter();
    EXPECT_EQ(again, last + 2'000'000);
    EXPECT_TRUE(m_clock.ToDeviceTime(again + 5'000, ns));
    EXPECT_EQ(ns, m_backend.deviceNs + 5'000) << "due instants go to the device on its timeline";
    EXPECT_EQ(m_clock.FromDeviceTime(ns), again + 5'000);
}

TEST_F(DeviceClockTest, AWakeUpOnTheDevicesClockIsArmedOnTheMachinesAtTheDevicesPace)
{
    CArmedTimer machine;
    CDeviceClockTimer timer(machine, m_system, m_clock);

    // Off the device both clocks agree: the wait is the same.
    ASSERT_EQ(m_out.Open(2), 1);
    timer.WakeAt(kPlayBeatTimer, m_clock.Counter() + 500'000'000);
    EXPECT_EQ(machine.armed.at(kPlayBeatTimer), m_system.Counter() + 500'000'000);

    // On the device's timeline, far from the machine's reading: the machine's instant as far
    // ahead as the device takes for the wait, which ends a shade early (never stretched, though
    // this device runs slow).
    ASSERT_EQ(m_out.Open(1), 1);
    m_clock.Counter(); // the device's timeline from here
    Advance(2'000'000'000);
    const std::int64_t now = m_clock.Counter();
    ASSERT_NE(now, m_system.Counter());
    timer.WakeAt(kPlaybackTimer, now + 101'000'000);
    EXPECT_NEAR(static_cast<double>(machine.armed.at(kPlaybackTimer) - m_system.Counter()),
                100'000'000.0, 2.0);
    timer.WakeAt(kRecordBeatTimer, now - 5'000'000);
    EXPECT_LT(machine.armed.at(kRecordBeatTimer), m_system.Counter()) << "a past instant stays past";

    timer.Cancel(kPlaybackTimer);
    EXPECT_EQ(machine.armed.count(kPlaybackTimer), 0u);
}
