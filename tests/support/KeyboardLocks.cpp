/*
 * Asks the X server, over a connection opened just for the question, whether Num Lock is locked;
 * without a display or a Num Lock modifier the answer is false.
 */
#include "support/KeyboardLocks.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

bool NumLockOn()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XkbStateRec state{};
    const unsigned int mask = XkbKeysymToModifiers(display, XK_Num_Lock);
    const bool on = XkbGetState(display, XkbUseCoreKbd, &state) == Success && mask != 0 &&
                    (state.locked_mods & mask) != 0;
    XCloseDisplay(display);
    return on;
}
