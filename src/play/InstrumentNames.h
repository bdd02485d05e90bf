#pragma once

// The text of the instrument list at a position (0 to 127; position p selects program p + 1).
const char* InstrumentName(int position);
