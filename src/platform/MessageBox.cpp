/*
 * Sends each message through one replaceable function pointer, which starts out as a printer to
 * stderr.
 */
#include "platform/MessageBox.h"

#include <cstdio>

namespace {

void PrintLine(std::string_view text)
{
    // The view need not be null-terminated, so the precision limits what is read.
    std::fprintf(stderr, "Plinkor: %.*s\n", static_cast<int>(text.size()), text.data());
}

void PrintMessage(std::string_view text, std::string_view cause)
{
    PrintLine(text);
    PrintCause(cause);
}

MessageBoxHandler g_handler = &PrintMessage;

} // namespace

void ShowMessageBox(std::string_view text, std::string_view cause)
{
    g_handler(text, cause);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = g_handler;
    // Null brings the stderr printer back, so g_handler is never null when called.
    g_handler = handler ? handler : &PrintMessage;
    return previous;
}

void PrintCause(std::string_view cause)
{
    if (!cause.empty()) PrintLine(cause);
}
