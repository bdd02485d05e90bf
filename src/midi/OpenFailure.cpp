/*
 * Maps the two specific synthesizer failures to a Japanese sentence that gives the cause and what
 * the player can do about it.
 */
#include "midi/OpenFailure.h"

#include "platform/Texts.h"

std::string OpenFailureCause(int result)
{
    switch (result) {
    case kOpenFailedNoAudioOutput:
        return PLINKOR_TEXT("Plinkor",
                            "内蔵シンセサイザーの音を出せる音声出力がありません（PulseAudio、ALSA、"
                            "JACK、SDL2 を試しました）。PipeWire か PulseAudio を起動するか、JACK "
                            "サーバーを起動してください。");
    case kOpenFailedSoundFont:
        return PLINKOR_TEXT("Plinkor",
                            "内蔵シンセサイザーの SoundFont を読み込めません。General MIDI の "
                            "SoundFont （timgm6mb-soundfont または fluid-soundfont-gm）を入れ直して"
                            "ください。");
    // The plain kOpenFailed (1) also ends here, so callers must cope with an empty cause.
    default:
        return {};
    }
}
