#pragma once

#include "midi/MidiInput.h"
#include "midi/MidiThrough.h"

#include <memory>

#include <jack/ringbuffer.h>

class CJackMidiClient;
class RtMidiIn;

// The MIDI input on Linux: the JACK port `in` of the program's JACK client ("Plinkor:in"), and,
// where the ALSA sequencer exists, an ALSA input port "Plinkor" through RtMidi. A message that
// comes in at JACK is played through in the process callback; one from ALSA (and one from
// JACK while the device is neither a JACK port nor the synth through JACK) goes to the
// window, which sends it.
class CLinuxMidiInput final : public CMidiInput {
public:
    // jack: the program's one JACK client, or null without JACK; alsa: whether to try ALSA.
    CLinuxMidiInput(CJackMidiClient* jack, bool alsa);
    ~CLinuxMidiInput() override;

    bool Open() override;
    bool IsOpen() const override;
    void Close() override;
    void SetVoice(int channel, int shift) override;
    void Release() override;
    int WakeFd() const override;
    std::size_t Take(MidiInputMessage* out, std::size_t max) override;
    bool TakePortsChanged() override;
    std::vector<std::string> Connections() override;
    bool HasPort(const std::string& port) override;
    bool ConnectFrom(const std::string& port) override;

    // RtMidi's input thread.
    void OnAlsaMessage(const unsigned char* bytes, std::size_t count);

private:
    void OpenAlsa();

    CJackMidiClient* m_jack;
    bool m_alsaWanted;
    std::unique_ptr<RtMidiIn> m_alsa;
    CMidiThrough m_alsaThrough;
    struct AlsaMessage {
        std::uint32_t message = 0;
        std::int64_t arrivalNs = 0; // steady clock
    };
    jack_ringbuffer_t* m_alsaQueue = nullptr; // from RtMidi's thread to the window
    int m_ownWakeFd = -1;                     // the wake descriptor when there is no JACK
};
