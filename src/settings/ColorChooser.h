#pragma once

#include <cstdint>

class QWidget;

// The colour chooser, on colours 0x00BBGGRR: opens on initial; true, with the colour in
// chosen, when the user closed it with OK; false, chosen untouched, when cancelled.
bool ChooseColor(QWidget* owner, std::uint32_t initial, std::uint32_t& chosen);

// Who runs the chooser: Qt's own colour dialog unless replaced (tests replace it). nullptr
// puts the standard one back. Returns the one before.
using ColorChooserFunction = bool (*)(QWidget* owner, std::uint32_t initial, std::uint32_t& chosen);
ColorChooserFunction SetColorChooser(ColorChooserFunction chooser);
