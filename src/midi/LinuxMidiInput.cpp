/*
 * Gathers the MIDI that other programs send in and hands it to the window through Take. ALSA
 * messages arrive on RtMidi's thread, go through m_alsaThrough, are packed with their arrival time
 * and wait in a ring buffer with one writer and one reader; JACK messages wait in the client until
 * Take asks for them. The client is borrowed and must outlive this object, whose destructor still
 * calls it.
 */
#include "midi/LinuxMidiInput.h"

#include "midi/JackMidiClient.h"
#include "midi/ShortMessage.h"

#include <rtmidi/RtMidi.h>

#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr const char* kAlsaPortName = "Plinkor";
constexpr std::size_t kAlsaQueueMessages = 8192;

void AlsaCallback(double, std::vector<unsigned char>* message, void* self)
{
    if (message && !message->empty())
        static_cast<CLinuxMidiInput*>(self)->OnAlsaMessage(message->data(), message->size());
}

void IgnoreError(RtMidiError::Type, const std::string&, void*) {}

// Messages shorter than three bytes are padded with zeros: C0 05 packs as C0, 05, 0. There must be
// at least one byte.
std::uint32_t Pack(const std::uint8_t* bytes, std::size_t length)
{
    return PackShortMessage(bytes[0], length > 1 ? bytes[1] : 0, length > 2 ? bytes[2] : 0);
}

} // namespace

CLinuxMidiInput::CLinuxMidiInput(CJackMidiClient* jack, bool alsa)
    : m_jack(jack), m_alsaWanted(alsa),
      m_alsaQueue(jack_ringbuffer_create(kAlsaQueueMessages * sizeof(AlsaMessage)))
{
    // Without JACK the ALSA port wakes the window through a descriptor of its own.
    if (!m_jack) m_ownWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CLinuxMidiInput::~CLinuxMidiInput()
{
    // Destroying the RtMidi port ends the callback that writes to the queue and the descriptor, so
    // both are released only afterwards.
    Close();
    if (m_alsaQueue) jack_ringbuffer_free(m_alsaQueue);
    if (m_ownWakeFd >= 0) close(m_ownWakeFd);
}

bool CLinuxMidiInput::Open()
{
    bool open = false;
    // An input that is open and usable is kept; otherwise, as after the server went away, it is
    // opened anew.
    if (m_jack) open = (m_jack->InputOpen() && m_jack->IsUsable()) || m_jack->OpenInput();
    if (m_alsaWanted && !m_alsa && access("/dev/snd/seq", R_OK | W_OK) == 0) OpenAlsa();
    return open || m_alsa != nullptr;
}

bool CLinuxMidiInput::IsOpen() const
{
    // With a JACK client only JACK counts, so this can be false although Open returned true for
    // the ALSA port.
    return m_jack ? m_jack->InputOpen() && m_jack->IsUsable() : m_alsa != nullptr;
}

void CLinuxMidiInput::OpenAlsa()
{
    try {
        auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kAlsaPortName);
        in->setErrorCallback(&IgnoreError, nullptr);
        // SysEx, timing and active sensing are not passed on; RtMidi drops them itself.
        in->ignoreTypes(true, true, true);
        // Set before the port opens, since without a callback RtMidi would put messages in its own
        // queue, which is not read here.
        in->setCallback(&AlsaCallback, this);
        in->openVirtualPort(kAlsaPortName);
        m_alsa = std::move(in);
    } catch (const RtMidiError&) {
        // The constructor can throw, as no error callback is set yet; m_alsa stays null and JACK
        // can still serve as input.
        m_alsa.reset();
    }
}

void CLinuxMidiInput::Close()
{
    if (m_alsa) {
        m_alsa->closePort();
        m_alsa.reset();
        // Comes after the port is gone, when RtMidi's thread can no longer be using m_alsaThrough.
        m_alsaThrough.Forget();
    }
    if (m_jack) m_jack->CloseInput();
}

void CLinuxMidiInput::SetVoice(int channel, int shift)
{
    m_alsaThrough.SetVoice(channel, shift);
    if (m_jack) m_jack->Through().SetVoice(channel, shift);
}

void CLinuxMidiInput::Release()
{
    if (m_jack) m_jack->Through().RequestRelease();
    if (m_alsa) {
        m_alsaThrough.RequestRelease();
        // RtMidi's thread serves it with the next message; the window's side ends the rest
        // through the device's own reset.
    }
}

int CLinuxMidiInput::WakeFd() const
{
    return m_jack ? m_jack->WakeFd() : m_ownWakeFd;
}

void CLinuxMidiInput::OnAlsaMessage(const unsigned char* bytes, std::size_t count)
{
    const std::int64_t arrival = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
    auto pass = [this, arrival](const std::uint8_t* message, std::size_t length) {
        const AlsaMessage queued{Pack(message, length), arrival};
        // A full queue drops the message whole rather than block RtMidi's thread or leave a
        // partial record that would misalign the reader.
        if (jack_ringbuffer_write_space(m_alsaQueue) < sizeof queued) return;
        jack_ringbuffer_write(m_alsaQueue, reinterpret_cast<const char*>(&queued), sizeof queued);
    };
    // A pending release goes first, so that it cannot end a note that this very message starts.
    m_alsaThrough.ServeRelease(pass);
    m_alsaThrough.Feed(bytes, count, pass);
    // Signalled after the writes, so a woken reader finds the messages. The window watches one
    // descriptor for both sources.
    if (m_jack) {
        m_jack->Wake();
    } else if (m_ownWakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = write(m_ownWakeFd, &one, sizeof one);
    }
}

// JACK's messages come first, then ALSA's, without sorting by time; instant tells their real
// order.
std::size_t CLinuxMidiInput::Take(MidiInputMessage* out, std::size_t max)
{
    std::size_t taken = 0;
    if (m_jack) {
        CJackMidiClient::Incoming incoming[256];
        while (taken < max) {
            // With max 300 the first round asks for 256 and the second for 44; a short round ends
            // the loop.
            const std::size_t want = std::min(max - taken, std::size(incoming));
            const std::size_t got = m_jack->TakeIncoming(incoming, want);
            for (std::size_t i = 0; i < got; ++i)
                out[taken++] = {Pack(incoming[i].bytes, incoming[i].length), incoming[i].frame,
                                incoming[i].played != 0, m_jack->SteadyInstant(incoming[i].jackUs),
                                m_jack->FrameNsOf(incoming[i].frame)};
            if (got < want) break;
        }
    }
    // Cleared before the queue is drained: a message that arrives during the drain signals again,
    // whereas clearing afterwards could lose its wake-up.
    if (m_ownWakeFd >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(m_ownWakeFd, &count, sizeof count);
    }
    AlsaMessage queued;
    while (taken < max && jack_ringbuffer_read_space(m_alsaQueue) >= sizeof queued) {
        jack_ringbuffer_read(m_alsaQueue, reinterpret_cast<char*>(&queued), sizeof queued);
        // ALSA has no audio frame, hence 0 and -1, and played is false because the window still
        // has to send it.
        out[taken++] = {queued.message, 0, false,
                        std::chrono::steady_clock::time_point(
                            std::chrono::nanoseconds(queued.arrivalNs)),
                        -1};
    }
    // More than fitted: the descriptor stays readable for the rest.
    if (taken == max && m_ownWakeFd >= 0 &&
        jack_ringbuffer_read_space(m_alsaQueue) >= sizeof queued) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = write(m_ownWakeFd, &one, sizeof one);
    }
    return taken;
}

bool CLinuxMidiInput::TakePortsChanged()
{
    // ALSA connections are not tracked, so without JACK there is no change to report.
    return m_jack && m_jack->TakePortsChanged();
}

std::vector<std::string> CLinuxMidiInput::Connections()
{
    return m_jack && m_jack->InputOpen() ? m_jack->InputConnections()
                                         : std::vector<std::string>{};
}

bool CLinuxMidiInput::HasPort(const std::string& port)
{
    return m_jack && m_jack->InputOpen() && m_jack->HasPort(port);
}

bool CLinuxMidiInput::ConnectFrom(const std::string& port)
{
    return m_jack && m_jack->InputOpen() && m_jack->ConnectToInput(port);
}
