#pragma once

#include <gtest/gtest.h>

class CMidiOut;

// The JACK MIDI sink (CJackSink) as the device, for the tests and benchmarks that play into it.

// Opens the sink's port as out's device, as a player picks it from the device list (out's
// devices listed before), and puts the position it opened in *position. A failure names the
// devices listed, or the open's result.
::testing::AssertionResult OpenSinkAsDevice(CMidiOut& out, int* position = nullptr);

// The sink's position in the device list as the program lists it at start-up (through a back
// end of its own, which looks for the JACK server when it is made), or -1: what a settings
// file names to start the program on the sink.
int SinkPositionAtStartUp();
