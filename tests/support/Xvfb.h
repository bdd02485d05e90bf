#pragma once

class CChildProcess;

// Starts Xvfb (1024x768, 24 bits, no TCP, kept set up when its last client leaves) on the
// first free display from firstDisplay + (process id mod 400) on, waits for its socket and sets
// DISPLAY to it. False when the server did not start, or ended before its socket came (another
// took the display first).
bool StartXvfb(CChildProcess& xvfb, int firstDisplay);
