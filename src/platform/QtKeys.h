#pragma once

#include "platform/KeyMessage.h"

class QKeyEvent;

// The virtual-key code of a Qt key event: from the key's physical position (its native scan
// code) where the platform gives one, else from the key Qt reports.
int VirtualKeyOf(const QKeyEvent& event);

// The key message of a Qt key press or release: key-down or key-up, or their system-key forms
// while Alt is held; bit 30 of the key data set for an auto-repeated press.
KeyMessage KeyMessageOf(const QKeyEvent& event);
