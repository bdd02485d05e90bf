#include "midi/LinuxMidiBackend.h"

#include "midi/FluidSynth.h"
#include "midi/JackMidiClient.h"
#include "midi/LinuxMidiInput.h"
#include "midi/OpenFailure.h"
#include "midi/ShortMessage.h"
#include "midi/SoundingNotes.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>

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
    int SendAt(std::uint32_t message, std::chrono::steady_clock::time_point due)
    {
        const int result = DeliverAt(message, due);
        if (result == 0) m_sounding.FollowScheduled(message);
        return result;
    }
    int SendAtDeviceTime(std::uint32_t message, std::int64_t dueNs)
    {
        const int result = DeliverAtDeviceTime(message, dueNs);
        if (result == 0) m_sounding.FollowScheduled(message);
        return result;
    }
    // What is scheduled and not yet due goes first, so nothing sounds after the reset.
    void Reset()
    {
        DropScheduled();
        for (std::uint32_t message : m_sounding.TakeResetMessages())
            Deliver(message);
    }
    virtual int DropScheduled() { return 0; }
    virtual std::chrono::nanoseconds Lead() const { return {}; }
    virtual int PrepareProgram(int /*channel*/, int /*program*/, int /*bankMsb*/) { return 0; }
    // The device's own clock; a device that goes by the steady clock has none.
    virtual bool ReadTime(CMidiBackend::DeviceTime&) { return false; }

protected:
    virtual int Deliver(std::uint32_t message) = 0;
    // A device that cannot place a message on its instant sends it at once: the caller waited.
    virtual int DeliverAt(std::uint32_t message, std::chrono::steady_clock::time_point)
    {
        return Deliver(message);
    }
    virtual int DeliverAtDeviceTime(std::uint32_t message, std::int64_t) { return Deliver(message); }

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

    int DropScheduled() override { return m_synth->DropScheduled(); }
    std::chrono::nanoseconds Lead() const override { return CFluidSynth::ScheduleLead(); }
    int PrepareProgram(int channel, int program, int bankMsb) override
    {
        return m_synth->PrepareProgram(channel, program, bankMsb);
    }

protected:
    int Deliver(std::uint32_t message) override { return m_synth->Send(message); }
    int DeliverAt(std::uint32_t message, std::chrono::steady_clock::time_point due) override
    {
        return m_synth->SendAt(message, due);
    }

private:
    std::unique_ptr<CFluidSynth> m_synth;
};

// The built-in synthesizer through JACK: rendered in the program's own client's cycle, each
// scheduled message placed on its frame as the client places those of its MIDI port. Its
// clock is the server's frames, as a JACK port's is, so the transport schedules on them; and
// what comes in at the client's input plays in the cycle it came in, on its frame.
class CJackSynthDevice final : public CMidiDevice, private CJackAudioSource {
public:
    CJackSynthDevice(std::unique_ptr<CFluidSynth> synth, CJackMidiClient& client)
        : m_synth(std::move(synth)), m_client(client)
    {
    }
    ~CJackSynthDevice() override
    {
        // What the input holds ends on the synth (the client's next cycles serve that) before
        // the synth stops rendering.
        m_client.Disconnect();
        m_client.DetachAudio();
        m_client.CloseUnlessInput();
    }
    bool Start() { return m_client.AttachAudio(*this); }

    int DropScheduled() override { return m_synth->DropScheduled(); }
    std::chrono::nanoseconds Lead() const override { return m_client.Lead(); }
    int PrepareProgram(int channel, int program, int bankMsb) override
    {
        return m_synth->PrepareProgram(channel, program, bankMsb);
    }
    bool ReadTime(CMidiBackend::DeviceTime& time) override
    {
        return m_client.FrameTime(time.ns, time.pace);
    }

protected:
    int Deliver(std::uint32_t message) override { return m_synth->Send(message); }
    int DeliverAt(std::uint32_t message, std::chrono::steady_clock::time_point due) override
    {
        const std::int64_t frame = m_client.FrameOfInstant(due);
        return frame < 0 ? m_synth->Send(message) : m_synth->SendOnTimeline(message, frame);
    }
    int DeliverAtDeviceTime(std::uint32_t message, std::int64_t dueNs) override
    {
        return dueNs < 0 ? m_synth->Send(message)
                         : m_synth->SendOnTimeline(message, m_client.FrameOfFrameTime(dueNs));
    }

private:
    static std::uint32_t Pack(const JackCycleMessage& m)
    {
        return PackShortMessage(m.bytes[0], m.length > 1 ? m.bytes[1] : 0,
                                m.length > 2 ? m.bytes[2] : 0);
    }
    bool PlaysLive(const std::uint8_t* bytes, std::size_t length) const override
    {
        JackCycleMessage m;
        m.length = static_cast<std::uint8_t>(std::min<std::size_t>(length, 3));
        std::copy(bytes, bytes + m.length, m.bytes);
        return m.length > 0 && CFluidSynth::PlaysInRendering(Pack(m));
    }
    void RenderCycle(float* left, float* right, std::uint32_t frames, const CJackCycle& cycle,
                     const JackCycleMessage* live, std::size_t liveCount) override
    {
        const std::size_t count = std::min(liveCount, m_live.size());
        for (std::size_t i = 0; i < count; ++i)
            m_live[i] = {live[i].offset, Pack(live[i])};
        m_synth->RenderCycle(
            left, right, static_cast<int>(frames),
            [](const void* context, std::int64_t due) {
                return static_cast<const CJackCycle*>(context)->OffsetOf(due);
            },
            &cycle, m_live.data(), count);
    }

    std::unique_ptr<CFluidSynth> m_synth;
    CJackMidiClient& m_client;
    // The live messages of a cycle, as the synth takes them (the process thread's own).
    std::array<CSynthSchedule::Live, 2048> m_live{};
};

// Unpacks a short message into its bytes; 0 when its status byte is no message.
std::size_t Unpack(std::uint32_t message, unsigned char (&bytes)[3])
{
    bytes[0] = ShortMessageStatus(message);
    bytes[1] = ShortMessageData1(message);
    bytes[2] = ShortMessageData2(message);
    return static_cast<std::size_t>(ShortMessageLength(bytes[0]));
}

// A JACK MIDI input port, reached through the program's one JACK client.
class CJackPortDevice final : public CMidiDevice {
public:
    explicit CJackPortDevice(CJackMidiClient& client) : m_client(client) {}
    ~CJackPortDevice() override
    {
        m_client.Disconnect();
        m_client.CloseUnlessInput();
    }

    int DropScheduled() override { return m_client.DropScheduled(); }
    std::chrono::nanoseconds Lead() const override { return m_client.Lead(); }
    bool ReadTime(CMidiBackend::DeviceTime& time) override
    {
        return m_client.FrameTime(time.ns, time.pace);
    }

protected:
    int Deliver(std::uint32_t message) override
    {
        unsigned char bytes[3];
        const std::size_t length = Unpack(message, bytes);
        return length ? m_client.Send(bytes, length) : 1;
    }
    int DeliverAt(std::uint32_t message, std::chrono::steady_clock::time_point due) override
    {
        unsigned char bytes[3];
        const std::size_t length = Unpack(message, bytes);
        return length ? m_client.SendAt(bytes, length, due) : 1;
    }
    int DeliverAtDeviceTime(std::uint32_t message, std::int64_t dueNs) override
    {
        unsigned char bytes[3];
        const std::size_t length = Unpack(message, bytes);
        return length ? m_client.SendAtFrameTime(bytes, length, dueNs) : 1;
    }

private:
    CJackMidiClient& m_client;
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
        unsigned char bytes[3];
        const std::size_t length = Unpack(message, bytes);
        return length ? m_connection->Send(bytes, length) : 1;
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
    if (m_options.alsa) m_alsa = std::make_unique<CRtMidiPorts>();
    if (m_options.jack) m_jack = std::make_unique<CJackMidiClient>();
    m_input = std::make_unique<CLinuxMidiInput>(m_jack.get(), m_options.alsa);
}

CLinuxMidiBackend::~CLinuxMidiBackend()
{
    AwaitJackOpen();
    // Devices first, while the JACK client they use is there; the input with it.
    m_open.clear();
    m_input.reset();
}

void CLinuxMidiBackend::OpenJackAhead(bool synth)
{
    if (m_jackOpening.joinable()) return;
    m_jackOpening = std::thread([this, synth] {
        if (m_jack) m_jack->Open();
        if (!synth) return;
        m_synthAheadPath = CFluidSynth::FindSoundFont(m_options.soundFontPaths);
        auto loaded = std::make_unique<CFluidSynth>();
        if (loaded->Load(m_synthAheadPath)) m_synthAhead = std::move(loaded);
    });
}

CMidiInput& CLinuxMidiBackend::Input()
{
    AwaitJackOpen();
    return *m_input;
}

void CLinuxMidiBackend::AwaitJackOpen()
{
    if (m_jackOpening.joinable()) m_jackOpening.join();
}

void CLinuxMidiBackend::ListDevices()
{
    AwaitJackOpen();
    EndJackListing();
    m_devices.clear();
    m_soundFont = CFluidSynth::FindSoundFont(m_options.soundFontPaths);
    if (!m_soundFont.empty()) m_devices.push_back({Kind::Synth, kSynthName});
    if (m_alsa)
        for (std::string& name : m_alsa->PortNames())
            m_devices.push_back({Kind::Alsa, std::move(name)});
    if (m_jack && m_jack->Open()) {
        for (std::string& name : m_jack->InputPortNames())
            m_devices.push_back({Kind::Jack, std::move(name)});
        // The client stays only while a JACK device (a port, or the synth through JACK) is
        // open: one that outlived its server would stand in the way of a client on the next
        // server. Start-up opens a device right after the list, so the listing client stays
        // until that device is open, and a JACK device opens on it as it is.
        if (!JackDeviceOpen()) m_jackListing = true;
    }
}

void CLinuxMidiBackend::EndJackListing()
{
    if (!m_jackListing) return;
    m_jackListing = false;
    if (!JackDeviceOpen()) m_jack->CloseUnlessInput();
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
    AwaitJackOpen();
    const int result = OpenDevice(id, handle);
    EndJackListing();
    return result;
}

int CLinuxMidiBackend::OpenDevice(int id, MidiHandle* handle)
{
    if (id == -1) {
        // The mapper routes to the built-in synthesizer.
        id = (!m_devices.empty() && m_devices.front().kind == Kind::Synth) ? 0 : -2;
    }
    if (id < 0 || id >= static_cast<int>(m_devices.size())) return 1;
    const Device& device = m_devices[static_cast<std::size_t>(id)];

    std::unique_ptr<CMidiDevice> opened;
    if (device.kind == Kind::Synth) {
        // A listing client whose server went away would keep libjack on that server.
        if (m_jackListing && !m_jack->IsUsable()) EndJackListing();
        std::unique_ptr<CFluidSynth> synth;
        if (m_synthAhead && m_synthAheadPath == m_soundFont) synth = std::move(m_synthAhead);
        m_synthAhead.reset();
        if (!synth) {
            synth = std::make_unique<CFluidSynth>();
            if (!synth->Load(m_soundFont)) return kOpenFailedSoundFont;
        }
        if (m_jack && !JackDeviceOpen() && m_jack->Open()) {
            // A JACK server runs: the synth plays through the program's own client.
            auto device = std::make_unique<CJackSynthDevice>(std::move(synth), *m_jack);
            if (!device->Start()) return kOpenFailedNoAudioOutput;
            opened = std::move(device);
        } else {
            if (!synth->StartAudio()) return kOpenFailedNoAudioOutput;
            opened = std::make_unique<CSynthDevice>(std::move(synth));
        }
    } else if (device.kind == Kind::Jack) {
        // One port for the one client: a device already on it is closed first by the port.
        if (JackDeviceOpen()) return 1;
        // After the server went away, opening again starts over with whatever server now runs.
        if (!m_jack->Open()) return 1;
        if (!m_jack->Connect(device.name)) {
            m_jack->CloseUnlessInput();
            return 1;
        }
        opened = std::make_unique<CJackPortDevice>(*m_jack);
    } else {
        auto connection = CRtMidiConnection::Open(device.name);
        if (!connection) return 1;
        opened = std::make_unique<CPortDevice>(std::move(connection));
    }
    const auto key = reinterpret_cast<MidiHandle>(opened.get());
    m_open.emplace(key, std::move(opened));
    *handle = key;
    return 0;
}

int CLinuxMidiBackend::JackWakeFd() const
{
    return m_jack ? m_jack->GoneFd() : -1;
}

void CLinuxMidiBackend::OnJackServerGone()
{
    if (m_jack) m_jack->OnServerGone();
}

bool CLinuxMidiBackend::JackDeviceOpen() const
{
    for (const auto& [key, open] : m_open)
        if (dynamic_cast<const CJackPortDevice*>(open.get()) ||
            dynamic_cast<const CJackSynthDevice*>(open.get()))
            return true;
    return false;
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

int CLinuxMidiBackend::ShortMsgAt(MidiHandle handle, std::uint32_t message,
                                  std::chrono::steady_clock::time_point due)
{
    CMidiDevice* device = Find(handle);
    return device ? device->SendAt(message, due) : 1;
}

int CLinuxMidiBackend::DropScheduled(MidiHandle handle)
{
    CMidiDevice* device = Find(handle);
    return device ? device->DropScheduled() : 1;
}

std::chrono::nanoseconds CLinuxMidiBackend::ScheduleLead(MidiHandle handle)
{
    CMidiDevice* device = Find(handle);
    return device ? device->Lead() : std::chrono::nanoseconds{};
}

int CLinuxMidiBackend::PrepareProgram(MidiHandle handle, int channel, int program, int bankMsb)
{
    CMidiDevice* device = Find(handle);
    return device ? device->PrepareProgram(channel, program, bankMsb) : 1;
}

bool CLinuxMidiBackend::ReadDeviceTime(MidiHandle handle, DeviceTime& time)
{
    CMidiDevice* device = Find(handle);
    return device && device->ReadTime(time);
}

int CLinuxMidiBackend::ShortMsgAtDeviceTime(MidiHandle handle, std::uint32_t message,
                                            std::int64_t dueNs)
{
    CMidiDevice* device = Find(handle);
    return device ? device->SendAtDeviceTime(message, dueNs) : 1;
}
