/*
 * Installs empty functions as the report callbacks of JACK, FluidSynth and ALSA, one for each
 * callback signature.
 */
#include "midi/LibraryReports.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <jack/jack.h>

#include <initializer_list>

namespace {

void DropJackReport(const char*) {}
void DropFluidReport(int, const char*, void*) {}
void DropAlsaReport(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void SilenceLibraryReports()
{
    jack_set_error_function(&DropJackReport);
    jack_set_info_function(&DropJackReport);
    // FluidSynth keeps a separate handler for each level, so a level left out would still print.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, &DropFluidReport, nullptr);
    snd_lib_error_set_handler(&DropAlsaReport);
}
