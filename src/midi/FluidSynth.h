#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;
class CSynthSchedule;

// The built-in General MIDI synthesizer: a FluidSynth synth with one SoundFont loaded.
// It can render offline (Render) or play through an audio driver (StartAudio).
class CFluidSynth {
public:
    // The places a General MIDI SoundFont is looked for, in order.
    static std::vector<std::string> DefaultSoundFontPaths();
    // The first readable file of the list, or "" when there is none.
    static std::string FindSoundFont(const std::vector<std::string>& paths);

    // Frames per audio period and periods asked of the driver, at kSampleRate.
    static constexpr int kSampleRate = 48000;
    static constexpr int kPeriodSize = 128;
    static constexpr int kPeriods = 2;
    static constexpr double BufferMilliseconds()
    {
        return 1000.0 * kPeriodSize * kPeriods / kSampleRate;
    }

    CFluidSynth();
    ~CFluidSynth();
    CFluidSynth(const CFluidSynth&) = delete;
    CFluidSynth& operator=(const CFluidSynth&) = delete;

    // Creates the synth and loads the SoundFont. False when either fails.
    bool Load(const std::string& soundFontPath);
    // The audio drivers StartAudio tries, in order: FluidSynth's name and the name a player
    // knows it by.
    struct AudioDriver {
        const char* name;
        const char* label;
    };
    static const std::vector<AudioDriver>& AudioDrivers();
    // Starts sound through the first audio driver that opens. False when none does. Through
    // JACK, the synth's outputs are connected to the server's playback ports.
    bool StartAudio();
    // The name of the audio driver that plays, or "" before StartAudio succeeded.
    const std::string& AudioDriverName() const { return m_driverName; }

    // Plays one packed short message. 0 when the synth took it.
    int Send(std::uint32_t message);
    // Plays one packed short message on the sample where due falls, when handed over at least
    // ScheduleLead() ahead. 0 when queued.
    int SendAt(std::uint32_t message, std::chrono::steady_clock::time_point due);
    // Forgets what SendAt queued and has not yet been played.
    int DropScheduled();
    static constexpr std::chrono::milliseconds ScheduleLead()
    {
        return std::chrono::milliseconds(25);
    }

    // Renders frames of stereo audio, interleaved left and right, playing what was scheduled
    // for those samples on its own sample.
    void Render(float* interleaved, int frames);
    // Offline rendering: the instant on the steady clock of the next sample Render makes.
    void SetInstantOfNextSample(std::chrono::steady_clock::time_point instant);

private:
    static int AudioCallback(void* self, int frames, int nfx, float* fx[], int nout, float* out[]);

    std::unique_ptr<CSynthSchedule> m_schedule;
    _fluid_hashtable_t* m_settings = nullptr;
    _fluid_synth_t* m_synth = nullptr;
    _fluid_audio_driver_t* m_driver = nullptr;
    std::string m_driverName;
};
