#pragma once

#include "platform/KeyMessage.h"

#include <array>
#include <cstdint>

class QKeyEvent;

// The virtual-key code of a Qt key event: from the key's physical position (its native scan
// code) where the platform gives one, else from the key Qt reports.
int VirtualKeyOf(const QKeyEvent& event);

// The key message of a Qt key press or release: key-down or key-up, or their system-key forms
// while Alt is held; bit 30 of the key data set for an auto-repeated press.
KeyMessage KeyMessageOf(const QKeyEvent& event);

// Reads the key events of a window as key messages and knows which keys are down, so that a
// press of a key that is already down is marked as a repeat, as the Windows repeat bit says.
// (With detectable auto-repeat a held key repeats as presses only, which Qt does not mark.)
class CQtKeyReader {
public:
    KeyMessage Read(const QKeyEvent& event);
    // Forgets every key that is down: their releases may go to another application.
    void ForgetKeys() { m_downCount = 0; }

private:
    static constexpr int kMaxDown = 32;
    // The keys that are down, by native scan code (or Qt key where there is none).
    std::array<std::uint32_t, kMaxDown> m_down{};
    int m_downCount = 0;
};
