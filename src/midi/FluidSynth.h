#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/SynthSchedule.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

// The built-in General MIDI synthesizer: a FluidSynth synth with one SoundFont loaded.
// It can render offline (Render) or play through an audio driver (StartAudio).
//
// Only the rendering drives the synth: every message, sent at once or scheduled, goes to it
// through a lock-free queue, and FluidSynth's own locking is off. The rendering never reads a
// file nor allocates: an instrument's samples are read on the sending thread, which pins the
// instrument a program change selects before the change is queued (PrepareProgram readies
// one ahead).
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
    // The audio outputs the synth is tried on, in order: FluidSynth's name and the name a
    // player knows it by. JACK, when a server runs, through the program's own JACK client;
    // the others through FluidSynth's drivers (StartAudio).
    struct AudioDriver {
        const char* name;
        const char* label;
    };
    static const std::vector<AudioDriver>& AudioDrivers();
    // Starts sound through the first of FluidSynth's audio drivers that opens. False when none
    // does. JACK is not among them: through JACK the synth renders in the program's own client
    // (RenderCycle).
    bool StartAudio();
    // The name of the audio driver that plays, or "" before StartAudio succeeded.
    const std::string& AudioDriverName() const { return m_driverName; }

    // Plays one packed short message at the start of the next rendering. 0 when queued.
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

    // Loads the instrument that a program change to program (0-based) on channel (0-based)
    // selects, with the channel's bank as the messages sent so far set it, or with bankMsb
    // when that is 0 or more; it stays loaded. 0 when it is loaded.
    int PrepareProgram(int channel, int program, int bankMsb = -1);

    // Renders frames of stereo audio, interleaved left and right, playing what was scheduled
    // for those samples on its own sample.
    void Render(float* interleaved, int frames);
    // Rendering in another program's cycle (a JACK client's), into two buffers: a message sent
    // with SendOnTimeline is due on a frame of that program's timeline, and offsetOf(context,
    // due) gives the frame of the cycle it falls on. The live messages (in order of their
    // offsets) are played on their frames of the cycle: they come from the rendering thread
    // itself, so they need no queue, and only messages PlaysInRendering takes may be among them.
    int SendOnTimeline(std::uint32_t message, std::int64_t due);
    using OffsetOf = std::int64_t (*)(const void* context, std::int64_t due);
    void RenderCycle(float* left, float* right, int frames, OffsetOf offsetOf,
                     const void* context, const CSynthSchedule::Live* live = nullptr,
                     std::size_t liveCount = 0);
    // Whether the rendering may play a message that the sending side never sees: any but a
    // bank select (the sending side follows the banks, to load what a program change will
    // select) and a program change (its instrument is loaded before it is queued).
    static bool PlaysInRendering(std::uint32_t message);
    // Offline rendering: the instant on the steady clock of the next sample Render makes.
    void SetInstantOfNextSample(std::chrono::steady_clock::time_point instant);

private:
    // The sending side: follows the banks the messages select and loads what a program change
    // will select before it is queued. False for a message that means nothing to the synth.
    bool Prepare(std::uint32_t message);
    bool Pin(int bank, int program);
    // The rendering side: plays one message. False when it must wait for the next rendering.
    bool Apply(std::uint32_t message);
    static int AudioCallback(void* self, int frames, int nfx, float* fx[], int nout, float* out[]);

    std::unique_ptr<CSynthSchedule> m_schedule;
    _fluid_hashtable_t* m_settings = nullptr;
    _fluid_synth_t* m_synth = nullptr;
    _fluid_audio_driver_t* m_driver = nullptr;
    std::string m_driverName;
    int m_soundFontId = -1;

    // The sending side's view of each channel's bank, and the instruments loaded and pinned,
    // a bit for each of 129 banks of 128 programs.
    std::array<int, 16> m_bank{};
    std::array<std::uint64_t, 129 * 2> m_pinned{};
    // Pinning and a program change touch the same counts in the SoundFont's samples: while
    // the sending side pins, the rendering side leaves program changes for its next round.
    std::atomic<bool> m_pinning{false};
    std::atomic<bool> m_changing{false};
};
