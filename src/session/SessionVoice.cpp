// The session's voice: device, channel, instrument and bank, volume, pitch bend, pan, reverb,
// chorus and key shift. Each change goes to the port at once.
#include "session/Session.h"

#include "midi/MidiInput.h"
#include "play/BankText.h"
#include "settings/SettingsFile.h"

// The position is stored before the port is opened, so it stays the current one even when opening
// fails; a failure returns before the voice is sent or the settings are written, which leaves the
// earlier device in the file.
SessionResult CSession::ChooseDevice(int position)
{
    m_deviceIndex = position;
    const bool opened = m_midiOut.Open(m_deviceIndex);
    // What the input holds ends, on whichever device is open now.
    if (m_input) m_input->Release();
    // InputPedalIntoCountIn records values of 64 and up, so a pedal held before the switch would
    // otherwise enter the next count-in.
    m_inputPedal.fill(0);
    if (!opened) return OpenFailure(m_midiOut.LastOpenResult());
    SendVoice();
    SaveDeviceIndex(m_iniPath, m_deviceIndex);
    return SessionResult::Success();
}

void CSession::ChooseChannel(int channel)
{
    // This has to come before the channel changes: it silences the old channel, which m_voice no
    // longer names afterwards.
    m_midiOut.AllSoundOff(m_voice.channel);
    m_voice.channel = static_cast<std::int8_t>(channel);
    SendVoice();
    InputFollowsVoice();
}

void CSession::SendVoice()
{
    m_midiOut.SelectVoice(m_voice.program, m_voice.bankMsb, m_voice.bankLsb, m_voice.channel);
    m_midiOut.SetVolume(m_voice.volume, m_voice.channel);
    m_midiOut.SetPan(m_voice.pan, m_voice.channel);
    m_midiOut.PitchBend(m_voice.pitchBend, m_voice.channel);
}

void CSession::ChooseProgram(int program)
{
    m_midiOut.AllSoundOff(m_voice.channel);
    // The notes were just cut, so the held-key flags go too and the listener is told to redraw the
    // keyboard.
    m_keyState.Clear();
    m_voice.program = static_cast<std::uint8_t>(program);
    m_midiOut.SelectVoice(m_voice.program, m_voice.bankMsb, m_voice.bankLsb, m_voice.channel);
    Changed(SessionChange::kHeldKeys);
    Changed(SessionChange::kDisplay);
}

void CSession::SetBankMsbText(const std::string& text)
{
    // Before the start voice has gone out the boxes are only being filled in.
    if (!m_started) return;
    m_bankMsbText = text;
    m_voice.bankMsb = static_cast<std::int8_t>(BankFromText(m_bankMsbText));
    m_midiOut.SelectVoice(m_voice.program, m_voice.bankMsb, m_voice.bankLsb, m_voice.channel);
}

void CSession::SetBankLsbText(const std::string& text)
{
    if (!m_started) return;
    m_bankLsbText = text;
    m_voice.bankLsb = static_cast<std::int8_t>(BankFromText(m_bankLsbText));
    m_midiOut.SelectVoice(m_voice.program, m_voice.bankMsb, m_voice.bankLsb, m_voice.channel);
}

void CSession::SetVolume(int volume)
{
    m_voice.volume = static_cast<std::int8_t>(volume & 0xFF);
    m_midiOut.SetVolume(m_voice.volume, m_voice.channel);
    Changed(SessionChange::kDisplay);
    // The voice's channel counts from 1 and the status byte's from 0: channel 1 gives 0xB0,
    // channel 16 gives 0xBF. Controller 7 is the channel volume.
    RecordStep(static_cast<std::uint8_t>(0xB0 + m_voice.channel - 1), 0x07,
               static_cast<std::uint8_t>(m_voice.volume));
}

void CSession::SetPitchBend(int pitchBend)
{
    m_voice.pitchBend = static_cast<std::int16_t>(pitchBend);
    m_midiOut.PitchBend(m_voice.pitchBend, m_voice.channel);
    Changed(SessionChange::kDisplay);
    // The 14-bit bend is split into two 7-bit data bytes, low part first: 10000 becomes 16 and 78,
    // since 78 * 128 + 16 = 10000.
    RecordStep(static_cast<std::uint8_t>(0xE0 + m_voice.channel - 1),
               static_cast<std::uint8_t>(m_voice.pitchBend & 0x7F),
               static_cast<std::uint8_t>((m_voice.pitchBend >> 7) & 0x7F));
}

void CSession::ResetPitch()
{
    // The centre of the range 0 to 16383, recorded below as its two halves 0x00 and 0x40 (64 * 128
    // = 8192).
    m_voice.pitchBend = 8192;
    m_midiOut.PitchBend(8192, m_voice.channel);
    Changed(SessionChange::kDisplay);
    RecordStep(static_cast<std::uint8_t>(0xE0 + m_voice.channel - 1), 0x00, 0x40);
}

void CSession::SetKeyShift(int shift)
{
    m_voice.keyShift = static_cast<std::int8_t>(shift);
    // Notes begun at the old shift are cut before the input is given the new one.
    m_midiOut.AllSoundOff(m_voice.channel);
    InputFollowsVoice();
}

// Unlike volume and pitch bend, pan, chorus and reverb make no RecordStep call here; they reach
// the port and the display.
void CSession::SetPan(int pan)
{
    m_voice.pan = static_cast<std::int8_t>(pan & 0xFF);
    m_midiOut.SetPan(m_voice.pan, m_voice.channel);
    Changed(SessionChange::kDisplay);
}

void CSession::SetChorus(int chorus)
{
    m_voice.chorus = static_cast<std::int8_t>(chorus & 0xFF);
    m_midiOut.SetChorus(m_voice.chorus, m_voice.channel);
    Changed(SessionChange::kDisplay);
}

void CSession::SetReverb(int reverb)
{
    m_voice.reverb = static_cast<std::int8_t>(reverb & 0xFF);
    m_midiOut.SetReverb(m_voice.reverb, m_voice.channel);
    Changed(SessionChange::kDisplay);
}
