#include "support/MessageRecorder.h"

namespace {
std::vector<std::string> g_texts;
std::vector<std::string> g_causes;
void Record(std::string_view text, std::string_view cause)
{
    g_texts.emplace_back(text);
    g_causes.emplace_back(cause);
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

const std::vector<std::string>& CMessageRecorder::Causes() const
{
    return g_causes;
}

void CMessageRecorder::Clear()
{
    g_texts.clear();
    g_causes.clear();
}
