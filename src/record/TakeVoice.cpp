/*
 * Packs the voice into eight channel messages, turning the 1-based channel and program into the
 * 0-based values MIDI sends.
 */
#include "record/TakeVoice.h"

#include "midi/ShortMessage.h"

std::array<std::uint32_t, 8> InitialEvents(const TakeVoice& voice)
{
    const int ch0 = voice.channel - 1;
    const auto pack = [](int status, int data1, int data2) {
        return PackShortMessage(status & 0xFF, data1 & 0xFF, data2 & 0xFF);
    };
    // The 14-bit pitch bend is split with the low seven bits first: the centre, 8192, gives 0 and
    // 64.
    return {pack(0xC0 + ch0, voice.program - 1, 0x00),
            pack(0xB0 + ch0, 0x00, voice.bankMsb),
            pack(0xB0 + ch0, 0x20, voice.bankLsb),
            pack(0xB0 + ch0, 0x07, voice.volume),
            pack(0xB0 + ch0, 0x0A, voice.pan),
            pack(0xB0 + ch0, 0x5B, voice.reverb),
            pack(0xB0 + ch0, 0x5D, voice.chorus),
            pack(0xE0 + ch0, voice.pitchBend & 0x7F, (voice.pitchBend >> 7) & 0x7F)};
}
