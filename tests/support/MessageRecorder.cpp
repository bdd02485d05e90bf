#include "support/MessageRecorder.h"

namespace {
std::vector<std::string> g_texts;
// Only the text is kept; the cause given with it is not.
void Record(std::string_view text, std::string_view /*cause*/)
{
    g_texts.emplace_back(text);
}
} // namespace

CMessageRecorder::CMessageRecorder() : m_previous(SetMessageBoxHandler(&Record))
{
    Clear();
}

CMessageRecorder::~CMessageRecorder()
{
    SetMessageBoxHandler(m_previous);
}

const std::vector<std::string>& CMessageRecorder::Texts() const
{
    return g_texts;
}

void CMessageRecorder::Clear()
{
    g_texts.clear();
}
