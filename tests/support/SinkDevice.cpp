/*
 * Finds the JACK sink's position in a device list and opens it there, turning a missing sink or a
 * refused open into an assertion failure that tells the cause.
 */
#include "support/SinkDevice.h"

#include "midi/LinuxMidiBackend.h"
#include "midi/MidiOut.h"
#include "support/JackServer.h"

::testing::AssertionResult OpenSinkAsDevice(CMidiOut& out, int* position)
{
    const int sink = CJackSink::PositionIn(out);
    // Written before the checks, so the caller learns the position even when opening fails.
    if (position) *position = sink;
    if (sink <= 0) {
        auto failure = ::testing::AssertionFailure() << "the sink is not among the devices listed:";
        for (int i = 0; i <= out.DeviceCount(); ++i)
            failure << " " << i << " \"" << out.DeviceName(i) << "\"";
        return failure;
    }
    const int opened = out.Open(sink);
    // Only a result of 1 counts as opened.
    if (opened != 1)
        return ::testing::AssertionFailure()
               << "opening the sink at position " << sink << " gave " << opened;
    return ::testing::AssertionSuccess();
}

int SinkPositionAtStartUp()
{
    CLinuxMidiBackend backend;
    CMidiOut out(backend);
    out.CountDevices();
    out.ListDevices();
    return CJackSink::PositionIn(out);
}
