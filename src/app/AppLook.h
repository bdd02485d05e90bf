#pragma once

// The look the program has on every desktop: Qt's own Fusion style, and the Japanese system
// fonts the texts ask for mapped to the installed ones. Call once after the application object
// exists.
void SetUpApplicationLook();
