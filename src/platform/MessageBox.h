#pragma once

#include <string_view>

// The program's one kind of message: a modal box with the warning icon, the caption "Plinkor",
// an OK button and the given text. It returns when the user has closed the box.
void ShowMessageBox(std::string_view text);

// Who shows the box. The window side installs the real dialog at start-up; tests install one
// that records the text and returns at once. Without a handler the text goes to stderr.
using MessageBoxHandler = void (*)(std::string_view text);
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

