#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RtMidiOut;

// The MIDI output ports of the ALSA sequencer, through RtMidi, under our client name. JACK
// has a client of the program's own (JackMidiClient).
class CRtMidiPorts {
public:
    // Connects to the sequencer. When it is not there the list is simply empty; nothing
    // throws.
    CRtMidiPorts();
    ~CRtMidiPorts();

    bool Available() const { return m_enumerator != nullptr; }
    // The names of the output ports now offered, sorted, so positions stay put between runs.
    std::vector<std::string> PortNames();

private:
    std::unique_ptr<RtMidiOut> m_enumerator;
};

// One open connection to a port, found again by its name when it is opened.
class CRtMidiConnection {
public:
    // Opens our output port and connects it to the named port. Null when that fails.
    static std::unique_ptr<CRtMidiConnection> Open(const std::string& name);
    ~CRtMidiConnection();

    // Sends one message of length bytes. 0 when RtMidi reported no error.
    int Send(const unsigned char* bytes, std::size_t length);

private:
    CRtMidiConnection() = default;
    static void OnError(int type, const std::string& text, void* self);

    std::unique_ptr<RtMidiOut> m_out;
    bool m_failed = false;
};
