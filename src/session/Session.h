#pragma once

#include "history/PlayHistory.h"
#include "midi/DeviceClock.h"
#include "midi/MidiOut.h"
#include "platform/KeyMessage.h"
#include "play/InputKeys.h"
#include "play/KeyStateTable.h"
#include "play/KeyboardPlayer.h"
#include "play/KeyboardPlayerOwner.h"
#include "play/SentNoteSink.h"
#include "play/VoiceSettings.h"
#include "record/MidiOutPort.h"
#include "record/RecordBuffer.h"
#include "record/RecordSettings.h"
#include "record/Transport.h"
#include "record/TransportListener.h"
#include "recovery/RecoveryFile.h"
#include "session/SessionListener.h"
#include "session/DeviceClockTimer.h"
#include "session/SessionResult.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class CClock;
class CMidiBackend;
class CMidiInput;
struct MidiInputMessage;
class CSessionListener;
class CTransportTimer;

// The program while it runs: the MIDI output port on its back end, the live voice, the octave
// and the held keys (played through the keyboard player), the recording settings, the take and
// the transport, the settings file, the LCD colour, the default save folder, the chosen
// device, and the MIDI input once it is started (what came in, its held keys, the ports
// remembered for it). Whoever shows it (the main window) hands it every request of the player and shows
// what it reports through the listener; a request that can fail returns what to tell the
// player. It shows nothing itself.
//
// Time comes from the clock, the transport's wake-ups from the timer (on that clock), which
// hands them back through OnTimer and OnPlaybackTimer. While the open device keeps a clock of
// its own (a JACK port counts the server's frames), the transport and the take go by it.
class CSession final : private CTransportListener,
                       private CKeyboardPlayerOwner,
                       private CSentNoteSink {
public:
    CSession(CMidiBackend& backend, const CClock& clock, CTransportTimer& timer,
             CSessionListener& listener);
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // Start-up, in this order. The settings file in the directory is read (the LCD colour, the
    // device, the save folder, the recording settings).
    void LoadSettings(const std::string& directory);
    // The devices are counted and listed, and a stored device the list does not hold gives way
    // to the mapper. Fails when there is none; the program is then to end.
    SessionResult ListDevices();
    // The chosen device is opened; the program is to end when it does not open.
    SessionResult OpenStartDevice();
    // The voice the program starts with goes out: channel 1, all notes off, controllers reset,
    // bank 0/0, program 1, velocity 100, octave index 2, pan 64, chorus 0, reverb 40, shift 0,
    // volume 100, pitch bend centred. The record command can be used from then on.
    void SendStartVoice();
    // True when start-up asked for the program to end (no device, or it could not be opened).
    bool EndRequested() const { return m_endRequested; }
    // Closing: a take being recorded or played ends, a clean-up still due goes out, and the
    // port is reset and closed.
    void Close();
    // The program is ending without a word from the player (a signal, the display gone), in
    // SessionEnd.cpp: held and sounding notes end (into the take while one records), the
    // transport stops with its metronome and playback's clean-up goes out, an unsaved take is
    // written to the recovery folder, the port is reset and closed. What the write came to is
    // returned when there was a take to write. Only the first call counts.
    std::optional<RecoveryWrite> EndUnattended();
    bool EndedUnattended() const { return m_endedUnattended; }
    // True while the take was recorded or kept and has not been saved since: closing would
    // lose it.
    bool Unsaved() const { return m_recBuffer.Unsaved(); }

    // Keys. A key message for the window (the computer keyboard's or the picture's) while the
    // transport is not playing: notes, the octave keys, F5 to F7 (F5 and F6 only while their
    // commands can be used), F8 the keep command. True when the message is taken.
    bool Key(const KeyMessage& message);
    // A key message while a take plays; one while a popup has the keys. True when taken.
    bool KeyWhilePlaying(const KeyMessage& message) { return m_player.KeyWhilePlaying(message); }
    bool KeyUnderPopup(const KeyMessage& message) { return m_player.KeyUnderPopup(message); }
    // The window lost the keyboard: every held note ends.
    void ReleaseAll() { m_player.ReleaseAll(); }
    // The octave chosen with its buttons (index 0 to 4 for +2 to -2 octaves).
    void ChooseOctave(int octave);
    // Every note the keys hold ends, and every note the MIDI input holds.
    void AllNotesOff();

    // The voice controls; each change goes to the port at once (SessionVoice.cpp).
    // A device by its list position; its failure to open is returned.
    SessionResult ChooseDevice(int position);
    void ChooseChannel(int channel);  // 1 to 16
    void ChooseProgram(int program);  // 1 to 128
    // The bank boxes' texts, as typed; the bank is the number they begin with.
    void SetBankMsbText(const std::string& text);
    void SetBankLsbText(const std::string& text);
    void SetVolume(int volume);       // 0 to 127, recorded into a take
    void SetPitchBend(int pitchBend); // 0 to 16383, recorded into a take
    void ResetPitch();                // to the centre, recorded into a take
    void SetKeyShift(int shift);      // -12 to +12
    void SetPan(int pan);
    void SetChorus(int chorus);
    void SetReverb(int reverb);

    // The MIDI input (SessionInput.cpp), which other programs connect to. Starting it opens it
    // (or waits for a JACK server), makes it follow the panel's channel and shift from then on
    // (a change of device ends what it holds) and connects the ports remembered in the
    // settings file, after the settings have been read. The input is used until CloseInput.
    void StartInput(CMidiInput& input);
    // The input's wake descriptor rose: the messages waiting are handled, a batch at a time so
    // that a flood never holds the caller for long (the descriptor stays readable while more
    // wait), and the remembered ports are connected again when ports came or went.
    void InputWoke();
    // One message that came in, as played through: sent to the device when the input could not
    // send it itself, recorded into a take at the instant it came in (notes, sustain and pitch
    // bend), shown on the piano picture.
    void InputMessage(const MidiInputMessage& message);
    // Opens the input again when its JACK server went away and one runs again, and connects
    // the remembered ports to it.
    void ReopenInput();
    // Closing: the ports connected to the input are remembered in the settings file (with the
    // remembered ones that are not there now; without JACK the file is left as it was), and
    // the input closes.
    void CloseInput();

    // The device list is about to open: the devices are read again, the chosen one staying
    // chosen by its name at its new position, which is saved. True when the list changed (it
    // is to be shown anew from Port() and DeviceIndex()); when the chosen device went, the
    // mapper is chosen in its place and opened, and what that came to is put in opened.
    bool RefreshDevices(SessionResult& opened);

    // The transport's commands and wake-ups. Record and play are handed over ahead by the lead
    // of the device open at that moment.
    void Record();
    void Play();
    void Stop();
    void OnTimer(int timerId);
    void OnPlaybackTimer();
    int Mode() const { return m_transport.Mode(); }
    // Whether the record, play and save commands can be used now.
    bool CanRecord() const { return m_canRecord; }
    bool CanPlay() const { return m_canPlay; }
    bool CanSave() const { return m_canSave; }

    // Saving the take as a Standard MIDI File, which then counts as saved; the file that was
    // there stays as it was when this fails.
    SessionResult Save(const std::filesystem::path& path);

    // The keep command (SessionKeep.cpp), F8 or the menu's item: when idle, what was played
    // since start, the last take or the last keep becomes the take, and play, save and the LCD
    // panel behave as after a recorded take.
    bool CanKeep() const;
    void Keep();
    // What was played outside a take.
    const CPlayHistory& History() const { return m_history; }

    // The setup: any take being recorded or played stops before the sheet opens; when it has
    // closed, the folder it leaves is kept (cut to its longest) and written to the settings
    // file with the LCD colour and the recording settings, which the pages set in place.
    void BeginSetup();
    void EndSetup(const std::string& saveFolder);

    // What the session holds, for whoever shows it.
    const VoiceSettings& Voice() const { return m_voice; }
    int Octave() const { return m_octave; }
    const KeyStateTable& HeldKeys() const { return m_keyState; }
    const RecordSettings& RecordSetup() const { return m_record; }
    const CRecordBuffer& Take() const { return m_recBuffer; }
    const CTransportState& Transport() const { return m_transport; }
    const std::string& SavePath() const { return m_savePath; }
    std::uint32_t LcdColor() const { return m_lcdColor; }
    int DeviceIndex() const { return m_deviceIndex; }
    const std::string& BankMsbText() const { return m_bankMsbText; }
    const std::string& BankLsbText() const { return m_bankLsbText; }
    const std::string& SettingsPath() const { return m_iniPath; }
    const CMidiOut& Port() const { return m_midiOut; }

    // What the panels, the setup pages or a test read and write in place: the LCD colour (the
    // LCD panel paints with it, the general page sets it), the recording settings (the
    // recording page edits them), the take, the held-key flags, the voice, the save folder and the port
    // (a device the list does not name by position, such as a JACK sink found by its name).
    std::uint32_t& LcdColor() { return m_lcdColor; }
    RecordSettings& RecordSetup() { return m_record; }
    CRecordBuffer& Take() { return m_recBuffer; }
    KeyStateTable& HeldKeys() { return m_keyState; }
    VoiceSettings& Voice() { return m_voice; }
    void SetSavePath(const std::string& path) { m_savePath = path; }
    CMidiOut& Port() { return m_midiOut; }

private:
    // What the transport reports and asks.
    void OnTransportButtons(bool record, bool play, bool save) override;
    void OnTransportDisplay() override;
    void OnPlaybackSilenced() override;
    TakeVoice VoiceForTake() const override;
    // What the keyboard player asks, and each note it sent.
    int VelocitySetting() const override;
    void HeldKeysChanged() override;
    void NoteSent(std::uint8_t status, std::uint8_t note, std::uint8_t velocity) override;
    // Appends a message just sent to the take while one is being recorded.
    void RecordStep(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // The voice (program, bank, volume, pan, pitch bend) sent anew on its channel.
    void SendVoice();
    void Changed(SessionChange what);
    // The input follows the panel's channel and shift.
    void InputFollowsVoice();
    // A recording's count-in has begun: the sustain pedal the input holds down is held in it.
    void InputPedalIntoCountIn();
    // The ports connected to the input by hand are remembered too, and every remembered port
    // is connected.
    void ConnectRemembered();
    // The message for a device that did not open, with the back end's cause.
    static SessionResult OpenFailure(int openResult);

    CSessionListener& m_listener;
    std::string m_iniPath;
    VoiceSettings m_voice;
    RecordSettings m_record;
    CMidiOut m_midiOut;
    // The transport's clock and the take's: the open device's own while it keeps one, and the
    // timer's wake-ups on it.
    CDeviceClock m_deviceClock;
    CDeviceClockTimer m_deviceTimer;
    CRecordBuffer m_recBuffer;
    KeyStateTable m_keyState;
    std::uint32_t m_lcdColor = 0x0080FF;
    int m_deviceIndex = 0;
    std::string m_savePath;
    int m_octave = -1;
    std::string m_bankLsbText;
    std::string m_bankMsbText;
    bool m_endRequested = false;
    bool m_started = false; // the start voice has gone out
    bool m_canRecord = false;
    bool m_canPlay = false;
    bool m_canSave = false;
    bool m_endedUnattended = false;

    // The transport, sending through the output port with each message's due instant (ahead
    // of it by the open device's lead).
    CMidiOutPort m_transportPort{m_midiOut, m_deviceClock};
    CTransport m_transport;
    // The computer keyboard and the keyboard picture as a MIDI keyboard.
    CKeyboardPlayer m_player{m_midiOut, m_voice, m_octave, m_keyState, *this, *this};

    // The MIDI input while it is started, the ports remembered for it, and the picture's keys
    // that it holds down.
    CMidiInput* m_input = nullptr;
    std::vector<std::string> m_rememberedInputs;
    CInputKeys m_inputKeys;
    // The sustain value the input last sent on each channel (as it went out).
    std::array<std::uint8_t, 16> m_inputPedal{};
    // What was played outside a take, for the keep command.
    CPlayHistory m_history;
};
