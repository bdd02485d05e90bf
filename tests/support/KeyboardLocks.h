#pragma once

// The lock keys' state on the X server DISPLAY names, as the keyboard's lights show it. The
// server keeps it from one test to the next: a test that turns a lock on turns it off again.
bool NumLockOn();
