#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

// Shows the window and waits until the X server has given it the keyboard (at most 5 s).
bool ShowAndActivate(QWidget* window);

// Runs xdotool with the given commands while the application goes on handling its events;
// between events it calls meanwhile(). False when xdotool could not be run.
bool RunXdoTool(const std::vector<std::string>& commands, const std::function<void()>& meanwhile = {});
