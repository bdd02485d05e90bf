#include "support/MessageRecorder.h"

namespace {
std::vector<std::string> g_texts;
void Record(std::string_view text)
{
    g_texts.emplace_back(text);
}
} // namespace

CMessageRecorder::CMessageRecorder() : m_previous(SetMessageBoxHandler(&Record))
{
    g_texts.clear();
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
