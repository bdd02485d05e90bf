#pragma once

// The program writes no log. The libraries under the MIDI side (the JACK library, FluidSynth,
// the ALSA library) print their own reports to the terminal: every server they cannot reach,
// every instrument a bank change does not find. On a machine without a JACK server or a
// sound card those are expected, and what a player needs to know the program says itself.
// This sends the reports, through each library's own hook, nowhere. Called once at start-up,
// before any of them is used.
void SilenceLibraryReports();
