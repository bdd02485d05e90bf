#include "midi/LinuxMidiBackend.h"

#include "midi/FluidSynth.h"
#include "midi/OpenFailure.h"
#include "midi/ShortMessage.h"
#include "midi/SoundingNotes.h"

#include <alsa/asoundlib.h>

// One open device: it sends, and it remembers what sounds so that a reset can silence it.
class CMidiDevice {
public:
    virtual ~CMidiDevice() = default;

    int Send(std::uint32_t message)
    {
        const int result = Deliver(message);
        if (result == 0) m_sounding.Follow(message);
        return result;
    }
    void Reset()
    {
        for (std::uint32_t message : m_sounding.TakeResetMessages()) Deliver(message);
    }

protected:
    virtual int Deliver(std::uint32_t message) = 0;

private:
    CSoundingNotes m_sounding;
};

namespace {

// The ALSA library prints every failure to open a sequencer or a sound card; on a machine
// without them that is expected, and the program reports what matters itself.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

class CSynthDevice final : public CMidiDevice {
public:
    explicit CSynthDevice(std::unique_ptr<CFluidSynth> synth) : m_synth(std::move(synth)) {}

protected:
    int Deliver(std::uint32_t message) override { return m_synth->Send(message); }

private:
    std::unique_ptr<CFluidSynth> m_synth;
};

class CPortDevice final : public CMidiDevice {
public:
    explicit CPortDevice(std::unique_ptr<CRtMidiConnection> connection)
        : m_connection(std::move(connection))
    {
    }

protected:
    int Deliver(std::uint32_t message) override
    {
        const unsigned char bytes[3] = {ShortMessageStatus(message), ShortMessageData1(message),
                                        ShortMessageData2(message)};
        const int length = ShortMessageLength(bytes[0]);
        if (length == 0) return 1;
        return m_connection->Send(bytes, static_cast<std::size_t>(length));
    }

private:
    std::unique_ptr<CRtMidiConnection> m_connection;
};

} // namespace

CLinuxMidiBackend::Options CLinuxMidiBackend::DefaultOptions()
{
    Options options;
    options.soundFontPaths = CFluidSynth::DefaultSoundFontPaths();
    return options;
}

CLinuxMidiBackend::CLinuxMidiBackend(Options options) : m_options(std::move(options))
{
    snd_lib_error_set_handler(&IgnoreAlsaError);
    if (m_options.alsa) m_apis.push_back(std::make_unique<CRtMidiPorts>(CRtMidiPorts::Api::Alsa));
    if (m_options.jack) m_apis.push_back(std::make_unique<CRtMidiPorts>(CRtMidiPorts::Api::Jack));
}

CLinuxMidiBackend::~CLinuxMidiBackend() = default;

void CLinuxMidiBackend::ListDevices()
{
    m_devices.clear();
    m_soundFont = CFluidSynth::FindSoundFont(m_options.soundFontPaths);
    if (!m_soundFont.empty()) m_devices.push_back({true, CRtMidiPorts::Api::Alsa, kSynthName});
    for (const auto& api : m_apis)
        for (std::string& name : api->PortNames())
            m_devices.push_back({false, api->GetApi(), std::move(name)});
}

int CLinuxMidiBackend::GetNumDevs()
{
    ListDevices();
    return static_cast<int>(m_devices.size());
}

std::string CLinuxMidiBackend::GetDevName(int id)
{
    if (id < 0 || id >= static_cast<int>(m_devices.size())) return {};
    return m_devices[static_cast<std::size_t>(id)].name;
}

int CLinuxMidiBackend::Open(int id, MidiHandle* handle)
{
    if (id == -1) {
        // The mapper routes to the built-in synthesizer.
        id = (!m_devices.empty() && m_devices.front().synth) ? 0 : -2;
    }
    if (id < 0 || id >= static_cast<int>(m_devices.size())) return 1;
    const Device& device = m_devices[static_cast<std::size_t>(id)];

    std::unique_ptr<CMidiDevice> opened;
    if (device.synth) {
        auto synth = std::make_unique<CFluidSynth>();
        if (!synth->Load(m_soundFont)) return kOpenFailedSoundFont;
        if (!synth->StartAudio()) return kOpenFailedNoAudioOutput;
        opened = std::make_unique<CSynthDevice>(std::move(synth));
    } else {
        auto connection = CRtMidiConnection::Open(device.api, device.name);
        if (!connection) return 1;
        opened = std::make_unique<CPortDevice>(std::move(connection));
    }
    const auto key = reinterpret_cast<MidiHandle>(opened.get());
    m_open.emplace(key, std::move(opened));
    *handle = key;
    return 0;
}

CMidiDevice* CLinuxMidiBackend::Find(MidiHandle handle)
{
    const auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : it->second.get();
}

int CLinuxMidiBackend::ShortMsg(MidiHandle handle, std::uint32_t message)
{
    CMidiDevice* device = Find(handle);
    return device ? device->Send(message) : 1;
}

int CLinuxMidiBackend::Reset(MidiHandle handle)
{
    CMidiDevice* device = Find(handle);
    if (!device) return 1;
    device->Reset();
    return 0;
}

int CLinuxMidiBackend::Close(MidiHandle handle)
{
    return m_open.erase(handle) ? 0 : 1;
}
