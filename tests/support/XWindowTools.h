#pragma once

#include <QPoint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CChildProcess;
class QWidget;

// Shows the window and waits until the X server has given it the keyboard (at most 5 s).
bool ShowAndActivate(QWidget* window);

// Starts xdotool with the given commands and returns at once, so that the application (a modal
// loop, say) goes on handling its events while it runs. A quiet xdotool's standard error goes
// nowhere. False when xdotool could not be run.
bool StartXdoTool(CChildProcess& xdotool, const std::vector<std::string>& commands,
                  bool quiet = false);

// Runs xdotool with the given commands while the application goes on handling its events;
// between events it calls meanwhile(). False when xdotool could not be run.
bool RunXdoTool(const std::vector<std::string>& commands, const std::function<void()>& meanwhile = {});

// xdotool runs started beside the application (StartXdoTool), each left to end on its own
// while the application goes on handling its events; those still running are stopped with it.
class CXdoToolsAside {
public:
    CXdoToolsAside();
    ~CXdoToolsAside();
    // False when xdotool could not be run.
    bool Start(const std::vector<std::string>& commands);
    // A click of the widget's centre.
    bool Click(const QWidget* widget);

private:
    std::vector<std::unique_ptr<CChildProcess>> m_runs;
};

// The xdotool commands that move the pointer to a point of the widget (in the widget's pixels).
std::vector<std::string> MoveToCommands(const QWidget* widget, QPoint point);
// The same, and a click of the button (1 the left one, 3 the right one) there.
std::vector<std::string> ClickCommands(const QWidget* widget, QPoint point, int button = 1);
