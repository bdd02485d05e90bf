#pragma once

#include "platform/MessageBox.h"

#include <string>
#include <vector>

// While alive, message boxes are not shown but recorded here, in order.
class CMessageRecorder {
public:
    CMessageRecorder();
    ~CMessageRecorder();
    CMessageRecorder(const CMessageRecorder&) = delete;
    CMessageRecorder& operator=(const CMessageRecorder&) = delete;

    const std::vector<std::string>& Texts() const;
    void Clear();

private:
    MessageBoxHandler m_previous;
};
