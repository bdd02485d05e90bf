#pragma once

// The transport's state, which is also the LCD panel's display mode.
enum TransportMode : int { kTransportIdle = 0, kTransportRecording = 1, kTransportPlaying = 2 };
