/*
 * Turns the take into MIDI file bytes and passes them to WriteRecoveryFile, whose path or error
 * text is returned unchanged.
 */
#include "recovery/TakeRecovery.h"

#include "record/RecordBuffer.h"
#include "record/SmfWriter.h"

#include <cstdlib>

RecoveryWrite WriteRecoveredTake(const CRecordBuffer& take, std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    const std::vector<std::uint8_t> bytes = BuildSmf(take);
    return WriteRecoveryFile(RecoveryFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")),
                             RecoveryFileName(local), bytes);
}
