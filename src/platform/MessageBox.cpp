#include "platform/MessageBox.h"

#include <cstdio>

namespace {

void PrintMessage(std::string_view text)
{
    std::fprintf(stderr, "Plinkor: %.*s\n", static_cast<int>(text.size()), text.data());
}

MessageBoxHandler g_handler = &PrintMessage;

} // namespace

void ShowMessageBox(std::string_view text)
{
    g_handler(text);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = g_handler;
    g_handler = handler ? handler : &PrintMessage;
    return previous;
}

