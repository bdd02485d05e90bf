#include "app/DisplayLoss.h"

#include <QString>
#include <QtGlobal>

#ifdef PLINKOR_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace {

std::function<void()> g_onLoss;
QtMessageHandler g_previous = nullptr;

// Qt's own words for a display that is gone: the xcb platform's (from its event loop and from
// Xlib's I/O error handler) and the Wayland platform's.
bool IsDisplayLoss(const QString& text)
{
    return text.startsWith(QLatin1String("The X11 connection broke")) ||
           text.startsWith(QLatin1String("The Wayland connection broke"));
}

void RunOnLoss();

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_previous) g_previous(type, context, text);
    if (type == QtWarningMsg && IsDisplayLoss(text)) RunOnLoss();
}

void RunOnLoss()
{
    if (!g_onLoss) return;
    const std::function<void()> onLoss = std::move(g_onLoss);
    g_onLoss = nullptr;
    onLoss();
}

#ifdef PLINKOR_HAVE_X11
XIOErrorHandler g_previousXio = nullptr;

// Xlib finds the connection broken first when a call of its own meets it; it ends the program
// once its handler returns.
int OnXioError(Display* display)
{
    RunOnLoss();
    return g_previousXio ? g_previousXio(display) : 0;
}
#endif

} // namespace

CDisplayLossWatch::CDisplayLossWatch(std::function<void()> onLoss)
{
    g_onLoss = std::move(onLoss);
    g_previous = qInstallMessageHandler(&OnMessage);
#ifdef PLINKOR_HAVE_X11
    g_previousXio = XSetIOErrorHandler(&OnXioError);
#endif
}

CDisplayLossWatch::~CDisplayLossWatch()
{
#ifdef PLINKOR_HAVE_X11
    XSetIOErrorHandler(g_previousXio);
    g_previousXio = nullptr;
#endif
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_onLoss = nullptr;
}
