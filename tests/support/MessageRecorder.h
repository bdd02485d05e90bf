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
    // The cause given with each message ("" where none was), in the same order.
    const std::vector<std::string>& Causes() const;
    void Clear();

private:
    MessageBoxHandler m_previous;
};
