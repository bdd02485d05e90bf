// The least a program can do before its window, in the program's start-up order and with its
// libraries: the application object, a JACK client that lists the server's MIDI inputs and
// stays, FluidSynth with the General MIDI SoundFont (instruments read when chosen) played
// through that client's audio ports when a JACK server runs (else through FluidSynth's audio
// drivers, tried in the program's order), then one small window. Nothing of the program's
// own. Startup_bench starts it in turn with the program, so the program's figure can be read
// against what its libraries alone take on the same machine at the same time.
#include "midi/FluidSynth.h"
#include "midi/LibraryReports.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>

#include <fluidsynth.h>
#include <jack/jack.h>

#include <cstdlib>
#include <string>

namespace {

fluid_synth_t* g_synth = nullptr;
jack_port_t* g_ports[2] = {};

int Process(jack_nframes_t frames, void*)
{
    auto* left = static_cast<float*>(jack_port_get_buffer(g_ports[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(g_ports[1], frames));
    fluid_synth_write_float(g_synth, static_cast<int>(frames), left, 0, 1, right, 0, 1);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SilenceLibraryReports();
    setenv("JACK_NO_START_SERVER", "1", 0);

    jack_client_t* lister = jack_client_open("floor", JackNoStartServer, nullptr);
    if (lister) jack_free(jack_get_ports(lister, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput));

    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", CFluidSynth::kSampleRate);
    fluid_settings_setint(settings, "audio.period-size", CFluidSynth::kPeriodSize);
    fluid_settings_setint(settings, "audio.periods", CFluidSynth::kPeriods);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_synth_t* synth = g_synth = new_fluid_synth(settings);
    const std::string soundFont = CFluidSynth::FindSoundFont(CFluidSynth::DefaultSoundFontPaths());
    fluid_synth_sfload(synth, soundFont.c_str(), 1);
    fluid_audio_driver_t* driver = nullptr;
    if (lister) {
        for (int i = 0; i < 2; ++i)
            g_ports[i] = jack_port_register(lister, i ? "right" : "left", JACK_DEFAULT_AUDIO_TYPE,
                                            JackPortIsOutput, 0);
        jack_set_process_callback(lister, &Process, nullptr);
        jack_activate(lister);
        if (const char** playback = jack_get_ports(lister, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                                   JackPortIsPhysical | JackPortIsInput)) {
            for (int i = 0; i < 2 && playback[i]; ++i)
                jack_connect(lister, jack_port_name(g_ports[i]), playback[i]);
            jack_free(playback);
        }
    } else {
        for (const CFluidSynth::AudioDriver& each : CFluidSynth::AudioDrivers()) {
            if (std::string(each.name) == "jack") continue;
            fluid_settings_setstr(settings, "audio.driver", each.name);
            if ((driver = new_fluid_audio_driver(settings, synth))) break;
        }
    }

    QDialog window;
    QLabel label(QStringLiteral("Plinkor"), &window);
    window.show();
    const int result = app.exec();

    if (driver) delete_fluid_audio_driver(driver);
    if (lister) jack_client_close(lister);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return result;
}
