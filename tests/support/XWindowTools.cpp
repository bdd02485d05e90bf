/*
 * Brings windows to the front and sends them real X input through xdotool processes. The input
 * comes back to this same process as events, so the waits here keep Qt's event loop turning
 * instead of blocking.
 */
#include "support/XWindowTools.h"

#include "support/ChildProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

bool ShowAndActivate(QWidget* window)
{
    window->show();
    window->raise();
    QElapsedTimer timer;
    timer.start();
    // Activation is granted asynchronously, so the request is repeated, with events handled in
    // between, for up to five seconds.
    while (!window->isActiveWindow() && timer.elapsed() < 5000) {
        window->activateWindow();
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return window->isActiveWindow();
}

bool StartXdoTool(CChildProcess& xdotool, const std::vector<std::string>& commands, bool quiet)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), commands.begin(), commands.end());
    return xdotool.Start(argv, {}, quiet);
}

bool RunXdoTool(const std::vector<std::string>& commands, const std::function<void()>& meanwhile)
{
    CChildProcess xdotool;
    if (!StartXdoTool(xdotool, commands)) return false;
    QElapsedTimer timer;
    timer.start();
    while (xdotool.Running() && timer.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (meanwhile) meanwhile();
    }
    // Let the last events arrive, and the window's own short timers run: a tenth of a second
    // of real time.
    QTimer wake;
    // WaitForMoreEvents sleeps until something happens; this timer wakes it every 5 ms, so the 100
    // ms limit is noticed even when no input arrives.
    wake.start(5);
    timer.restart();
    while (timer.elapsed() < 100) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (meanwhile) meanwhile();
    }
    return true;
}

std::vector<std::string> MoveToCommands(const QWidget* widget, QPoint point)
{
    const QPoint screen = widget->mapToGlobal(point);
    return {"mousemove", std::to_string(screen.x()), std::to_string(screen.y())};
}

std::vector<std::string> ClickCommands(const QWidget* widget, QPoint point, int button)
{
    std::vector<std::string> commands = MoveToCommands(widget, point);
    // Both commands go to one xdotool run, which carries them out in order: button 1 at screen
    // point (30, 40) becomes "mousemove 30 40 click 1".
    commands.insert(commands.end(), {"click", std::to_string(button)});
    return commands;
}

// Defined here, where CChildProcess is a complete type, as destroying the processes held by
// pointer requires.
CXdoToolsAside::CXdoToolsAside() = default;
CXdoToolsAside::~CXdoToolsAside() = default;

bool CXdoToolsAside::Start(const std::vector<std::string>& commands)
{
    // The object keeps the process, so it can run on after this call returns while the test goes
    // on.
    m_runs.push_back(std::make_unique<CChildProcess>());
    return StartXdoTool(*m_runs.back(), commands);
}

bool CXdoToolsAside::Click(const QWidget* widget)
{
    return Start(ClickCommands(widget, widget->rect().center()));
}
