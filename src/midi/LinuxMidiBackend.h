#pragma once

#include "midi/MidiBackend.h"
#include "midi/RtMidiPorts.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CMidiDevice;

// MIDI output on Linux, modelled on the Windows one: device 0 is the built-in synthesizer
// (when a General MIDI SoundFont is found), the next devices are the output ports that RtMidi
// finds, ALSA sequencer ports first and then JACK ports, and the mapper (-1) routes to the
// built-in synthesizer.
class CLinuxMidiBackend final : public CMidiBackend {
public:
    struct Options {
        std::vector<std::string> soundFontPaths; // where to look for the SoundFont, in order
        bool alsa = true;
        bool jack = true;
    };
    static Options DefaultOptions();

    static constexpr const char* kSynthName = "Built-in Synth (FluidSynth)";

    explicit CLinuxMidiBackend(Options options = DefaultOptions());
    ~CLinuxMidiBackend() override;

    int GetNumDevs() override;
    std::string GetDevName(int id) override;
    int Open(int id, MidiHandle* handle) override;
    int ShortMsg(MidiHandle handle, std::uint32_t message) override;
    int Reset(MidiHandle handle) override;
    int Close(MidiHandle handle) override;

    const std::string& SoundFontPath() const { return m_soundFont; }

private:
    struct Device {
        bool synth;
        CRtMidiPorts::Api api;
        std::string name;
    };
    void ListDevices();
    CMidiDevice* Find(MidiHandle handle);

    Options m_options;
    std::string m_soundFont;
    std::vector<std::unique_ptr<CRtMidiPorts>> m_apis;
    std::vector<Device> m_devices;
    std::map<MidiHandle, std::unique_ptr<CMidiDevice>> m_open;
};
