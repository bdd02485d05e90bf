#include "midi/RtMidiPorts.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <iostream>
#include <unistd.h>

namespace {

constexpr const char* kClientName = "Plinkor";
constexpr const char* kOutPortName = "out";

// RtMidi prints warnings unless told otherwise; an error callback also stops it throwing.
void IgnoreError(RtMidiError::Type, const std::string&, void*) {}

// RtMidi's error callback can be set only on a made object, and making one already reports
// (to std::cerr) whatever goes wrong on the way, such as a sequencer client that cannot be
// created. While it is made, std::cerr goes nowhere; the program itself writes nothing there.
class CQuietCerr {
public:
    CQuietCerr() : m_saved(std::cerr.rdbuf(nullptr)) {}
    ~CQuietCerr()
    {
        std::cerr.rdbuf(m_saved);
        std::cerr.clear();
    }
    CQuietCerr(const CQuietCerr&) = delete;
    CQuietCerr& operator=(const CQuietCerr&) = delete;

private:
    std::streambuf* m_saved;
};

std::unique_ptr<RtMidiOut> MakeRtMidiOut()
{
    CQuietCerr quiet;
    return std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kClientName);
}

// Whether this machine has an ALSA sequencer to list. Without one RtMidi's ALSA API is not
// made at all: it could do nothing but report its failure.
bool SequencerPresent()
{
    if (access("/dev/snd/seq", F_OK) != 0) return false;
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0) return false;
    snd_seq_close(seq);
    return true;
}

std::unique_ptr<RtMidiOut> MakeOut()
{
    if (!SequencerPresent()) return nullptr;
    try {
        auto out = MakeRtMidiOut();
        out->setErrorCallback(&IgnoreError, nullptr);
        return out;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

} // namespace

CRtMidiPorts::CRtMidiPorts() : m_enumerator(MakeOut()) {}

CRtMidiPorts::~CRtMidiPorts() = default;

std::vector<std::string> CRtMidiPorts::PortNames()
{
    std::vector<std::string> names;
    if (!m_enumerator) return names;
    try {
        const unsigned count = m_enumerator->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            std::string name = m_enumerator->getPortName(i);
            if (!name.empty()) names.push_back(std::move(name));
        }
    } catch (const RtMidiError&) {
        names.clear();
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<CRtMidiConnection> CRtMidiConnection::Open(const std::string& name)
{
    std::unique_ptr<CRtMidiConnection> connection(new CRtMidiConnection);
    try {
        connection->m_out = MakeRtMidiOut();
        connection->m_out->setErrorCallback(
            [](RtMidiError::Type type, const std::string& text, void* self) {
                OnError(static_cast<int>(type), text, self);
            },
            connection.get());
        const unsigned count = connection->m_out->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            if (connection->m_out->getPortName(i) != name) continue;
            connection->m_failed = false;
            connection->m_out->openPort(i, kOutPortName);
            if (connection->m_failed || !connection->m_out->isPortOpen()) return nullptr;
            return connection;
        }
    } catch (const RtMidiError&) {
    }
    return nullptr;
}

CRtMidiConnection::~CRtMidiConnection()
{
    if (!m_out) return;
    try {
        m_out->closePort();
    } catch (const RtMidiError&) {
    }
}

void CRtMidiConnection::OnError(int type, const std::string&, void* self)
{
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        static_cast<CRtMidiConnection*>(self)->m_failed = true;
}

int CRtMidiConnection::Send(const unsigned char* bytes, std::size_t length)
{
    m_failed = false;
    try {
        m_out->sendMessage(bytes, length);
    } catch (const RtMidiError&) {
        return 1;
    }
    return m_failed ? 1 : 0;
}
