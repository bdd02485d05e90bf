#pragma once

#include "recovery/RecoveryFile.h"

#include <ctime>

class CRecordBuffer;

// Writes the take as a Standard MIDI File into the recovery folder that the environment names
// (XDG_STATE_HOME, HOME), under the local date and time given.
RecoveryWrite WriteRecoveredTake(const CRecordBuffer& take, std::time_t now);
