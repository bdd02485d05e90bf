#include "app/DisplayLoss.h"

#include <QString>
#include <QtGlobal>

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

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_previous) g_previous(type, context, text);
    if (type == QtWarningMsg && g_onLoss && IsDisplayLoss(text)) {
        const std::function<void()> onLoss = std::move(g_onLoss);
        g_onLoss = nullptr;
        onLoss();
    }
}

} // namespace

CDisplayLossWatch::CDisplayLossWatch(std::function<void()> onLoss)
{
    g_onLoss = std::move(onLoss);
    g_previous = qInstallMessageHandler(&OnMessage);
}

CDisplayLossWatch::~CDisplayLossWatch()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_onLoss = nullptr;
}
