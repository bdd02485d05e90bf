#pragma once

// Asks the window system to report a held key as repeated presses with no release between
// them. X11 otherwise repeats a key as release and press pairs; there the request goes to the
// server as the XKB per-client flag, on the application's own connection, and holds for
// every window of the application. True when the window system now repeats keys that way.
// Must be called once the application object exists.
bool RequestDetectableAutoRepeat();
