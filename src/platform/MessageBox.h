#pragma once

#include <string_view>

// The program's one kind of message: a modal box with the warning icon, the caption "Plinkor",
// an OK button and the given text. Where the program knows why something failed, the cause
// goes with it as the box's detail, shown on request. It returns when the user has closed
// the box.
void ShowMessageBox(std::string_view text, std::string_view cause = {});

// Who shows the box. The window side installs the real dialog at start-up; tests install one
// that records the text and returns at once. Without a handler the text goes to stderr.
using MessageBoxHandler = void (*)(std::string_view text, std::string_view cause);
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The cause as one line on stderr, for a player who started the program from a terminal.
void PrintCause(std::string_view cause);
