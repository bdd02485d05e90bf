#include "midi/FluidSynth.h"

#include "midi/ShortMessage.h"
#include "midi/SynthSchedule.h"

#include <fluidsynth.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// FluidSynth's drum channel and bank, as a program change there selects.
constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;

void DropLogMessage(int, const char*, void*) {}

// FluidSynth reports each audio driver it cannot open; while we try them in turn those reports
// are expected, so they are kept quiet.
class CQuietFluidLog {
public:
    CQuietFluidLog()
    {
        m_err = fluid_set_log_function(FLUID_ERR, &DropLogMessage, nullptr);
        m_warn = fluid_set_log_function(FLUID_WARN, &DropLogMessage, nullptr);
    }
    ~CQuietFluidLog()
    {
        fluid_set_log_function(FLUID_ERR, m_err, nullptr);
        fluid_set_log_function(FLUID_WARN, m_warn, nullptr);
    }

private:
    fluid_log_function_t m_err;
    fluid_log_function_t m_warn;
};

} // namespace

std::vector<std::string> CFluidSynth::DefaultSoundFontPaths()
{
    return {
        "/usr/share/sounds/sf2/default-GM.sf2",    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",      "/usr/share/soundfonts/default.sf2",
        "/usr/share/soundfonts/FluidR3_GM.sf2",    "/usr/share/sounds/sf2/FluidR3_GS.sf2",
        "/usr/local/share/soundfonts/default.sf2",
    };
}

std::string CFluidSynth::FindSoundFont(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        std::ifstream file(path, std::ios::binary);
        char riff[4] = {};
        if (file.read(riff, 4) && std::string(riff, 4) == "RIFF") return path;
    }
    return {};
}

const std::vector<CFluidSynth::AudioDriver>& CFluidSynth::AudioDrivers()
{
    static const std::vector<AudioDriver> drivers = {
        {"jack", "JACK"}, {"pulseaudio", "PulseAudio"}, {"alsa", "ALSA"}, {"sdl2", "SDL2"}};
    return drivers;
}

CFluidSynth::CFluidSynth() : m_schedule(std::make_unique<CSynthSchedule>(kSampleRate)) {}

CFluidSynth::~CFluidSynth()
{
    if (m_driver) delete_fluid_audio_driver(m_driver);
    if (m_synth) delete_fluid_synth(m_synth);
    if (m_settings) delete_fluid_settings(m_settings);
}

bool CFluidSynth::Load(const std::string& soundFontPath)
{
    if (m_synth || soundFontPath.empty()) return false;
    m_settings = new_fluid_settings();
    if (!m_settings) return false;
    fluid_settings_setnum(m_settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setint(m_settings, "audio.period-size", kPeriodSize);
    fluid_settings_setint(m_settings, "audio.periods", kPeriods);
    fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
    // The SoundFont's samples are read when an instrument is chosen, for that instrument
    // only (a fraction of a millisecond each), not all of them at start-up.
    fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
    // The rendering is the synth's only caller (see Send): FluidSynth need not lock.
    fluid_settings_setint(m_settings, "synth.threadsafe-api", 0);
    m_synth = new_fluid_synth(m_settings);
    if (!m_synth) return false;
    m_soundFontId = fluid_synth_sfload(m_synth, soundFontPath.c_str(), 1);
    if (m_soundFontId == FLUID_FAILED) {
        delete_fluid_synth(m_synth);
        m_synth = nullptr;
        return false;
    }
    // The instruments every channel starts with were loaded with the SoundFont; pinned, they
    // are never unloaded by the rendering when a channel moves on from them.
    Pin(0, 0);
    Pin(kDrumBank, 0);
    return true;
}

bool CFluidSynth::Pin(int bank, int program)
{
    if (bank < 0 || bank > kDrumBank || program < 0 || program > 127) return false;
    std::uint64_t& word = m_pinned[static_cast<std::size_t>(bank * 2 + program / 64)];
    const std::uint64_t bit = std::uint64_t{1} << (program % 64);
    if (word & bit) return true;
    // A program change being applied finishes first; further ones wait for the next round.
    m_pinning.store(true);
    while (m_changing.load())
        std::this_thread::yield();
    const bool pinned = fluid_synth_pin_preset(m_synth, m_soundFontId, bank, program) == FLUID_OK;
    m_pinning.store(false);
    if (pinned) word |= bit;
    return pinned;
}

int CFluidSynth::PrepareProgram(int channel, int program, int bankMsb)
{
    if (!m_synth || channel < 0 || channel > 15 || program < 0 || program > 127) return 1;
    // The instrument FluidSynth selects: the channel's bank and program, else (on a melodic
    // channel) the program in bank 0, else the first instrument of the bank the channel falls
    // back to.
    const auto select = [this, channel, program](int bank) {
        if (channel == kDrumChannel) return Pin(kDrumBank, program) || Pin(kDrumBank, 0);
        return Pin(bank, program) || Pin(0, program) || Pin(0, 0);
    };
    bool ready = select(m_bank[static_cast<std::size_t>(channel)]);
    if (bankMsb >= 0 && bankMsb != m_bank[static_cast<std::size_t>(channel)])
        ready = select(bankMsb) && ready;
    return ready ? 0 : 1;
}

bool CFluidSynth::Prepare(std::uint32_t message)
{
    const std::uint8_t status = ShortMessageStatus(message);
    if (status < 0x80 || status >= 0xF0) return false;
    const int channel = status & 0x0F;
    const int data1 = ShortMessageData1(message) & 0x7F;
    const int data2 = ShortMessageData2(message) & 0x7F;
    // Bank select MSB sets the bank, as FluidSynth's default (GS) style reads it; the drum
    // channel keeps its own.
    if ((status & 0xF0) == 0xB0 && data1 == 0 && channel != kDrumChannel)
        m_bank[static_cast<std::size_t>(channel)] = data2;
    if ((status & 0xF0) == 0xC0) PrepareProgram(channel, data1);
    return true;
}

bool CFluidSynth::StartAudio()
{
    if (!m_synth) return false;
    if (m_driver) return true;
    CQuietFluidLog quiet;
    for (const AudioDriver& driver : AudioDrivers()) {
        if (std::string(driver.name) == "jack") continue; // the program's own client plays it
        if (fluid_settings_setstr(m_settings, "audio.driver", driver.name) != FLUID_OK) continue;
        m_driver = new_fluid_audio_driver2(m_settings, &CFluidSynth::AudioCallback, this);
        if (m_driver) {
            m_driverName = driver.name;
            return true;
        }
    }
    return false;
}

int CFluidSynth::Send(std::uint32_t message)
{
    if (!m_synth || !Prepare(message)) return 1;
    return m_schedule->Push(message) ? 0 : 1;
}

bool CFluidSynth::Apply(std::uint32_t message)
{
    const std::uint8_t status = ShortMessageStatus(message);
    const int channel = status & 0x0F;
    const int data1 = ShortMessageData1(message) & 0x7F;
    const int data2 = ShortMessageData2(message) & 0x7F;
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(m_synth, channel, data1);
        break;
    case 0x90:
        if (data2)
            fluid_synth_noteon(m_synth, channel, data1, data2);
        else
            fluid_synth_noteoff(m_synth, channel, data1);
        break;
    case 0xA0:
        fluid_synth_key_pressure(m_synth, channel, data1, data2);
        break;
    case 0xB0:
        fluid_synth_cc(m_synth, channel, data1, data2);
        break;
    case 0xC0:
        // Not while the sending side pins an instrument: the change waits for the next round.
        m_changing.store(true);
        if (m_pinning.load()) {
            m_changing.store(false);
            return false;
        }
        fluid_synth_program_change(m_synth, channel, data1);
        m_changing.store(false);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(m_synth, channel, data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(m_synth, channel, data1 | (data2 << 7));
        break;
    default:
        break; // system messages mean nothing to the synth
    }
    return true;
}

int CFluidSynth::SendAt(std::uint32_t message, std::chrono::steady_clock::time_point due)
{
    if (!m_synth || !Prepare(message)) return 1;
    return m_schedule->Push(message, due) ? 0 : 1;
}

int CFluidSynth::SendOnTimeline(std::uint32_t message, std::int64_t due)
{
    if (!m_synth || !Prepare(message)) return 1;
    return m_schedule->PushOnTimeline(message, due) ? 0 : 1;
}

void CFluidSynth::RenderCycle(float* left, float* right, int frames, OffsetOf offsetOf,
                              const void* context, const CSynthSchedule::Live* live,
                              std::size_t liveCount)
{
    if (!m_synth) return;
    m_schedule->ProcessCycle(
        frames, [offsetOf, context](std::int64_t due) { return offsetOf(context, due); },
        [this, left, right](int offset, int count) {
            fluid_synth_write_float(m_synth, count, left + offset, 0, 1, right + offset, 0, 1);
        },
        [this](std::uint32_t message) { return Apply(message); }, live, liveCount);
}

bool CFluidSynth::PlaysInRendering(std::uint32_t message)
{
    const std::uint8_t kind = ShortMessageStatus(message) & 0xF0;
    if (kind == 0xC0) return false;
    return !(kind == 0xB0 && (ShortMessageData1(message) == 0 || ShortMessageData1(message) == 32));
}

int CFluidSynth::DropScheduled()
{
    return m_schedule->Drop() ? 0 : 1;
}

void CFluidSynth::SetInstantOfNextSample(std::chrono::steady_clock::time_point instant)
{
    m_schedule->SetInstantOfNextSample(instant);
}

void CFluidSynth::Render(float* interleaved, int frames)
{
    if (!m_synth) return;
    m_schedule->Process(
        frames, nullptr,
        [this, interleaved](int offset, int count) {
            float* at = interleaved + 2 * offset;
            fluid_synth_write_float(m_synth, count, at, 0, 2, at, 1, 2);
        },
        [this](std::uint32_t message) { return Apply(message); });
}

// The audio driver's thread: the synth renders each buffer in pieces, cut where a scheduled
// message falls due. It neither allocates, reads a file nor locks.
int CFluidSynth::AudioCallback(void* data, int frames, int nfx, float* fx[], int nout, float* out[])
{
    auto* self = static_cast<CFluidSynth*>(data);
    constexpr int kMaxBuffers = 16;
    if (nfx > kMaxBuffers || nout > kMaxBuffers)
        return fluid_synth_process(self->m_synth, frames, nfx, fx, nout, out);
    const auto now = std::chrono::steady_clock::now();
    int result = FLUID_OK;
    self->m_schedule->Process(
        frames, &now,
        [&](int offset, int count) {
            float* fxAt[kMaxBuffers];
            float* outAt[kMaxBuffers];
            for (int i = 0; i < nfx; ++i)
                fxAt[i] = fx[i] + offset;
            for (int i = 0; i < nout; ++i)
                outAt[i] = out[i] + offset;
            if (fluid_synth_process(self->m_synth, count, nfx, fxAt, nout, outAt) != FLUID_OK)
                result = FLUID_FAILED;
        },
        [self](std::uint32_t message) { return self->Apply(message); });
    return result;
}
