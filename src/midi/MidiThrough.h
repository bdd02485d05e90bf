#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// What comes in at the MIDI input, played through on the panel's voice: notes, controllers,
// channel pressure and pitch bend go out on the panel's channel, notes moved by the panel's key
// shift. Program changes (the panel chooses the instrument), system exclusive, system common
// and real-time bytes are dropped. A byte stream is parsed with running status, so a message
// may come whole or in pieces. A note-on of velocity 0 is a note-off, and a note-off ends the
// note its note-on started, on that note's channel, whatever the channel or shift is by then.
//
// The panel's side (SetVoice, RequestRelease) may run on any thread; Feed and ServeRelease run
// on one thread only, the one that delivers the input (JACK's process thread, say). Neither
// allocates, locks nor waits. Out is called as out(const std::uint8_t* bytes, std::size_t n).
class CMidiThrough {
public:
    CMidiThrough();

    // channel 1-16; shift in semitones.
    void SetVoice(int channel, int shift)
    {
        m_channel.store(channel, std::memory_order_relaxed);
        m_shift.store(shift, std::memory_order_relaxed);
    }
    // Asks the input's thread to end every note the input holds (and its sustain) at its next
    // ServeRelease: all notes off, a change of device, closing.
    void RequestRelease() { m_release.store(true, std::memory_order_release); }
    bool ReleaseRequested() const { return m_release.load(std::memory_order_acquire); }

    // Parses bytes and passes what goes through to out.
    template <class Out> void Feed(const std::uint8_t* bytes, std::size_t count, Out&& out)
    {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t message[3];
            const std::size_t length = Take(bytes[i], message);
            if (length) Pass(message, length, out);
        }
    }
    // Ends what the input holds when that was asked for.
    template <class Out> void ServeRelease(Out&& out)
    {
        if (!m_release.exchange(false, std::memory_order_acq_rel)) return;
        ReleaseHeld(out);
    }
    // Ends what the input holds now: a note-off for each note, sustain off where it is down.
    template <class Out> void ReleaseHeld(Out&& out)
    {
        for (int source = 0; source < kSlots; ++source) {
            const Held held = m_held[source];
            if (!held.on) continue;
            const std::uint8_t off[3] = {static_cast<std::uint8_t>(0x80 | held.channel), held.note,
                                         0};
            out(off, std::size_t{3});
            m_held[source] = {};
        }
        for (std::uint8_t channel = 0; channel < 16; ++channel) {
            if (!m_sustain[channel]) continue;
            const std::uint8_t up[3] = {static_cast<std::uint8_t>(0xB0 | channel), 64, 0};
            out(up, std::size_t{3});
            m_sustain[channel] = false;
        }
        m_heldCount = 0;
    }

    // Forgets what the input holds, sending nothing: its thread has stopped with the device.
    void Forget();

    // The notes the input holds now (its thread's view).
    int HeldCount() const { return m_heldCount; }

private:
    static constexpr int kSlots = 16 * 128; // a note per channel and note number of the input
    struct Held {
        bool on = false;
        std::uint8_t channel = 0; // where its note-on went, 0-based
        std::uint8_t note = 0;    // the note it sounds
    };

    // One byte of the stream; the length of the message it completes (then in message), or 0.
    std::size_t Take(std::uint8_t byte, std::uint8_t (&message)[3]);
    // The message as it goes out: rewritten into out (up to 3 bytes each, twice at most: a
    // retriggered note ends before it starts again); the number of messages written.
    int Rewrite(const std::uint8_t* message, std::size_t length, std::uint8_t (&out)[2][3],
                std::size_t (&lengths)[2]);

    template <class Out> void Pass(const std::uint8_t* message, std::size_t length, Out& out)
    {
        const std::uint8_t status = message[0];
        // All sound off and all notes off end what the input holds, then go through.
        if ((status & 0xF0) == 0xB0 && (message[1] == 120 || message[1] == 123)) ReleaseHeld(out);
        std::uint8_t rewritten[2][3];
        std::size_t lengths[2];
        const int count = Rewrite(message, length, rewritten, lengths);
        for (int i = 0; i < count; ++i)
            out(static_cast<const std::uint8_t*>(rewritten[i]), lengths[i]);
    }

    std::atomic<int> m_channel{1};
    std::atomic<int> m_shift{0};
    std::atomic<bool> m_release{false};

    // The parser: the running status (0 after system common or SysEx) and the data so far.
    std::uint8_t m_status = 0;
    std::uint8_t m_data[2] = {};
    std::size_t m_have = 0;
    bool m_inSysEx = false;

    Held m_held[kSlots];
    bool m_sustain[16] = {};
    int m_heldCount = 0;
};
