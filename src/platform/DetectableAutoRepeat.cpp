/*
 * Switches on XKB detectable auto-repeat when built with X11 and running on it, and otherwise
 * reports false.
 */
#include "platform/DetectableAutoRepeat.h"

#include <QGuiApplication>

#ifdef PLINKOR_HAVE_X11
#include <X11/XKBlib.h>
#endif

bool RequestDetectableAutoRepeat()
{
#ifdef PLINKOR_HAVE_X11
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (display == nullptr) return false;
    Bool supported = False;
    // The call must succeed and the server must also report support.
    return XkbSetDetectableAutoRepeat(display, True, &supported) && supported;
#else
    return false;
#endif
}
