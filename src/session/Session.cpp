// The session's start-up and closing, its keys, the transport, saving and the setup; its
// unattended end is in SessionEnd.cpp, the keep command in SessionKeep.cpp.
#include "session/Session.h"

#include "midi/MidiInput.h"
#include "midi/OpenFailure.h"
#include "midi/ShortMessage.h"
#include "platform/Texts.h"
#include "record/TransportMode.h"
#include "session/SessionListener.h"
#include "settings/SettingsFile.h"

namespace {

constexpr const char* kNoDeviceText = PLINKOR_TEXT("Plinkor", "MIDI音源を使用できません。");
constexpr const char* kOpenFailedText =
    PLINKOR_TEXT("Plinkor", "MIDI音源がすでに使用されているか、その他の理由で使用できません。");
constexpr const char* kSaveFailedText = PLINKOR_TEXT("Plinkor", "ファイルの保存に失敗しました。");

} // namespace

SessionResult CSession::OpenFailure(int openResult)
{
    // A position the list does not hold was refused without a word.
    if (openResult == 0) return SessionResult::Success();
    return SessionResult::Failure(kOpenFailedText, OpenFailureCause(openResult));
}

// Members are built in the order the header declares them, whatever this list says: the port, the
// clock on it, the timer and the take buffer, then m_transportPort just before the transport that
// uses it. Moving a declaration could hand a constructor a member that is not built yet.
CSession::CSession(CMidiBackend& backend, const CClock& clock, CTransportTimer& timer,
                   CSessionListener& listener)
    : m_listener(listener), m_midiOut(backend), m_deviceClock(m_midiOut, clock),
      m_deviceTimer(timer, clock, m_deviceClock), m_recBuffer(m_deviceClock),
      m_transport(m_record, m_recBuffer, m_deviceClock, m_transportPort, m_deviceTimer, *this)
{
}

void CSession::LoadSettings(const std::string& directory)
{
    // Kept because EndSetup writes to the same file. The :: on the next call picks the free
    // function; without it the name would find this method.
    m_iniPath = IniPathIn(directory);
    ::LoadSettings(m_iniPath, m_lcdColor, m_deviceIndex, m_savePath, m_record);
    m_canRecord = true;
}

SessionResult CSession::ListDevices()
{
    // A failure is held back until the end, so that the list is still read and the index brought
    // into range when there is no device.
    SessionResult result;
    if (!m_midiOut.CountDevices()) {
        m_endRequested = true;
        result = SessionResult::Failure(kNoDeviceText);
    }
    m_midiOut.ListDevices();
    // Position 0 is the mapper and the devices follow from 1, so an index equal to the count is
    // valid: with two devices, 2 stays and 3 becomes 0.
    if (m_deviceIndex < 0 || m_deviceIndex > m_midiOut.DeviceCount()) m_deviceIndex = 0;
    return result;
}

SessionResult CSession::OpenStartDevice()
{
    if (m_midiOut.Open(m_deviceIndex)) return SessionResult::Success();
    m_endRequested = true;
    // This can be a success when the last open result is 0, so the caller must learn from
    // EndRequested, not from the result, that the program is to end.
    return OpenFailure(m_midiOut.LastOpenResult());
}

void CSession::SendStartVoice()
{
    // Set first, because the controllers and the voice below are sent on this channel.
    m_voice.channel = 1;
    AllNotesOff();
    m_midiOut.ResetControllers(m_voice.channel);

    m_voice.bankMsb = 0;
    m_voice.bankLsb = 0;
    m_bankMsbText = "0";
    m_bankLsbText = "0";
    m_voice.program = 1;
    m_midiOut.SelectVoice(m_voice.program, m_voice.bankMsb, m_voice.bankLsb, m_voice.channel);

    m_voice.velocity = 100;
    // The middle of the indices 0 to 4, which stand for +2 to -2 octaves, so the keys start
    // unshifted.
    m_octave = 2;

    m_voice.pan = 64;
    m_voice.chorus = 0;
    m_voice.reverb = 40;
    m_midiOut.SetPan(m_voice.pan, m_voice.channel);
    m_midiOut.SetChorus(m_voice.chorus, m_voice.channel);
    m_midiOut.SetReverb(m_voice.reverb, m_voice.channel);

    m_voice.keyShift = 0;
    m_voice.volume = 100;
    m_midiOut.SetVolume(m_voice.volume, m_voice.channel);
    ResetPitch();

    m_keyState.Clear();
    m_started = true;
}

void CSession::Close()
{
    // The transport closes while the port is still open, since its remaining clean-up goes out
    // through that port.
    m_transport.Close();
    m_midiOut.Close();
}

bool CSession::Key(const KeyMessage& message)
{
    const KeyOutcome outcome =
        message.IsFromPicture() ? m_player.PictureKey(message) : m_player.Key(message);
    // Only kPassOn leaves the message to the window. A play or record key pressed while its
    // command cannot be used does nothing but still counts as taken.
    switch (outcome) {
    case KeyOutcome::kPassOn:
        return false;
    case KeyOutcome::kSwallowed:
        break;
    case KeyOutcome::kOctaveShown:
        Changed(SessionChange::kOctave);
        break;
    case KeyOutcome::kPlayCommand:
        if (m_canPlay) Play();
        break;
    case KeyOutcome::kRecordCommand:
        if (m_canRecord) Record();
        break;
    case KeyOutcome::kStopCommand:
        Stop();
        break;
    case KeyOutcome::kKeepCommand:
        Keep();
        break;
    }
    return true;
}

void CSession::AllNotesOff()
{
    m_player.AllNotesOff();
    // Null until the input is started; then only the player's notes have to end.
    if (!m_input) return;
    // Its release lets the pedal up too.
    m_input->Release();
    // The release has let the pedals up, so the remembered values must go too, or a later
    // recording's count-in could be given a pedal that is no longer down.
    m_inputPedal.fill(0);
    if (m_inputKeys.Clear(m_keyState)) Changed(SessionChange::kHeldKeys);
}

void CSession::ChooseOctave(int octave)
{
    // Stored before the player is told, as the call passes no value and the player has to find the
    // new octave here.
    m_octave = octave;
    m_player.OctaveChosen();
}

void CSession::Record()
{
    // Read anew at each command and wake-up, because another device with a different lead may have
    // been opened since.
    m_transport.SetLookahead(m_transportPort.Lookahead());
    // Whether it began is read from the mode afterwards, so a start that does not lead to
    // recording leaves the history there to be kept.
    m_transport.StartRecording();
    // What is played from now on belongs to the take, and what was played before it is over.
    if (m_transport.Mode() == kTransportRecording) {
        m_history.Clear();
        InputPedalIntoCountIn();
    }
}

void CSession::Play()
{
    // The take starts a lead after the command, so that its first events land on their instant.
    m_transport.SetLookahead(m_transportPort.Lookahead());
    m_transport.SetPlaybackDelay(m_transportPort.StartDelay());
    m_transport.StartPlayback();
}

void CSession::Stop()
{
    m_transport.Stop();
}

void CSession::OnTimer(int timerId)
{
    m_transport.SetLookahead(m_transportPort.Lookahead());
    m_transport.OnBeatTimer(timerId);
}

void CSession::OnPlaybackTimer()
{
    m_transport.SetLookahead(m_transportPort.Lookahead());
    m_transport.OnPlaybackTimer();
}

SessionResult CSession::Save(const std::filesystem::path& path)
{
    if (m_recBuffer.SaveSmf(path)) return SessionResult::Success();
    return SessionResult::Failure(kSaveFailedText);
}

void CSession::BeginSetup()
{
    if (Mode() != kTransportIdle) Stop();
}

void CSession::EndSetup(const std::string& saveFolder)
{
    // Cut before it is written, so that the session and the settings file hold the same path.
    m_savePath = CutSavePath(saveFolder);
    SaveSetupSettings(m_iniPath, m_lcdColor, m_savePath, m_record);
}

void CSession::RecordStep(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    // One reading serves both the take and the history. The history takes the message only when
    // the transport is idle, so what is played during a recording or a playback stays out of it.
    const std::int64_t now = m_deviceClock.Counter();
    m_transport.Record(status, data1, data2, now);
    if (m_transport.Mode() == kTransportIdle)
        m_history.Add(PackShortMessage(status, data1, data2), now, VoiceForTake());
}

void CSession::OnTransportButtons(bool record, bool play, bool save)
{
    // The flags are stored before the report, so a listener that asks CanRecord, CanPlay or
    // CanSave in response gets the new state. Key checks the first two as well.
    m_canRecord = record;
    m_canPlay = play;
    m_canSave = save;
    Changed(SessionChange::kTransportButtons);
}

void CSession::OnTransportDisplay()
{
    Changed(SessionChange::kDisplay);
}

void CSession::OnPlaybackSilenced()
{
    // Empties the whole table, whoever set the flags, and does so before the listener is told to
    // look at it.
    m_keyState.Clear();
    Changed(SessionChange::kHeldKeys);
}

TakeVoice CSession::VoiceForTake() const
{
    // A copy of the voice as it is now, so later changes on the panel do not reach it. The
    // velocity and the key shift are not handed over.
    TakeVoice voice;
    voice.channel = m_voice.channel;
    voice.program = m_voice.program;
    voice.bankMsb = m_voice.bankMsb;
    voice.bankLsb = m_voice.bankLsb;
    voice.volume = m_voice.volume;
    voice.pan = m_voice.pan;
    voice.reverb = m_voice.reverb;
    voice.chorus = m_voice.chorus;
    voice.pitchBend = m_voice.pitchBend;
    return voice;
}

int CSession::VelocitySetting() const
{
    // Asked of the listener at each call; m_voice.velocity is not consulted here.
    return m_listener.VelocitySetting();
}

void CSession::HeldKeysChanged()
{
    Changed(SessionChange::kHeldKeys);
}

void CSession::NoteSent(std::uint8_t status, std::uint8_t note, std::uint8_t velocity)
{
    // The player has already sent the note, so it is only recorded here; sending it again would
    // sound it twice.
    RecordStep(status, note, velocity);
}

void CSession::Changed(SessionChange what)
{
    m_listener.SessionChanged(what);
}
