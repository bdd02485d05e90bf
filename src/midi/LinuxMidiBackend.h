#pragma once

#include "midi/MidiBackend.h"
#include "midi/RtMidiPorts.h"

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CFluidSynth;
class CJackMidiClient;
class CMidiInput;
class CMidiDevice;

// MIDI output on Linux, modelled on the Windows one: device 0 is the built-in synthesizer
// (when a General MIDI SoundFont is found), the next devices are the ALSA sequencer's output
// ports (through RtMidi) and then the JACK server's MIDI input ports (through the program's one
// JACK client), and the mapper (-1) routes to the built-in synthesizer.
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
    int ShortMsgAt(MidiHandle handle, std::uint32_t message,
                   std::chrono::steady_clock::time_point due) override;
    int DropScheduled(MidiHandle handle) override;
    std::chrono::nanoseconds ScheduleLead(MidiHandle handle) override;
    int PrepareProgram(MidiHandle handle, int channel, int program, int bankMsb) override;
    bool ReadDeviceTime(MidiHandle handle, DeviceTime& time) override;
    int ShortMsgAtDeviceTime(MidiHandle handle, std::uint32_t message, std::int64_t dueNs) override;

    const std::string& SoundFontPath() const { return m_soundFont; }
    // The program's MIDI input, on the same JACK client as the JACK devices; the client
    // opening ahead is waited for first.
    CMidiInput& Input();

    // Opens the JACK client on a thread of its own, while the caller goes on (start-up builds
    // its window meanwhile): opening it takes the server some cycles. With synth, the device
    // to be opened is the built-in synthesizer: its SoundFont is loaded there too. Whatever
    // next needs either (the device list, an open) waits for them first.
    void OpenJackAhead(bool synth);

    // A descriptor that becomes readable when the JACK server has gone away, -1 without JACK;
    // the user's side then calls OnJackServerGone() on its own thread, which closes the dead
    // client at once and says so. Choosing a JACK device again opens a new client.
    int JackWakeFd() const;
    void OnJackServerGone();

private:
    enum class Kind { Synth, Alsa, Jack };
    struct Device {
        Kind kind;
        std::string name;
    };
    void ListDevices();
    int OpenDevice(int id, MidiHandle* handle);
    void EndJackListing();
    CMidiDevice* Find(MidiHandle handle);
    bool JackDeviceOpen() const;
    void AwaitJackOpen();

    Options m_options;
    std::string m_soundFont;
    std::unique_ptr<CRtMidiPorts> m_alsa;
    std::unique_ptr<CJackMidiClient> m_jack;
    std::thread m_jackOpening;
    std::unique_ptr<CFluidSynth> m_synthAhead; // loaded ahead, from m_synthAheadPath
    std::string m_synthAheadPath;
    std::unique_ptr<CMidiInput> m_input;
    std::vector<Device> m_devices;
    bool m_jackListing = false; // the JACK client stays from the list until a device is open
    std::map<MidiHandle, std::unique_ptr<CMidiDevice>> m_open;
};
