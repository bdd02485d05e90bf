#pragma once

#include "platform/KeyMessage.h"

class QPoint;

// What the two panels ask of the main window that owns them.
class CPanelOwner {
public:
    // The main window's pre-translation hook; a mouse press on the keyboard view is handed to
    // it as a key message. Nonzero when the message was swallowed.
    virtual int PreTranslateMessage(const KeyMessage& message) = 0;
    // Opens popup menu 135 at a point in screen coordinates; its command goes to the owner.
    virtual void ShowPopupMenu(const QPoint& screenPoint) = 0;

protected:
    ~CPanelOwner() = default;
};
