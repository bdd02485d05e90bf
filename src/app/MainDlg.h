#pragma once

#include "app/QtTransportTimer.h"
#include "history/PlayHistory.h"
#include "midi/MidiOut.h"
#include "panels/PanelOwner.h"
#include "platform/DialogBuilder.h"
#include "platform/QtKeys.h"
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

#include <QDialog>
#include <QIcon>
#include <QTimer>

#include <array>
#include <cstdint>
#include <string>

class CButtonBar;
class CKeyWnd;
class CLcdWnd;
class CMidiBackend;
class CTrackbar;
class CUpDown;
class QComboBox;
class QLineEdit;

// The main window. It owns every piece of the program's state for the whole run and is the hub
// through which keys, controls, the tool bars and the panels reach the rest of the program.
// Its member functions, all here in app/, are the window's side of each concern: start-up, the
// window, the keys, the voice controls, the transport's handlers, saving and the setup. The
// work is done by objects that know nothing of the window: the keyboard player
// (play/CKeyboardPlayer) turns keys and the picture's mouse into notes, the transport
// (record/CTransport) owns recording and playback; the window shows what they report.
class CMainDlg : public QDialog,
                 public CPanelOwner,
                 private CTransportListener,
                 private CKeyboardPlayerOwner,
                 private CSentNoteSink {
    Q_OBJECT
    // Tests arrange, through it, what a player builds over many steps (a take, the recording
    // settings, lit keys, the voice, the save folder); see tests/support/MainDlgTestAccess.h.
    friend class CMainDlgTestAccess;

public:
    // backend: where MIDI goes; clock: what times recorded events and playback.
    explicit CMainDlg(CMidiBackend& backend, const CClock& clock = SystemClock());
    ~CMainDlg() override;

    // Start-up: builds the tool bars, reads the settings, opens the device, fills the lists,
    // sends the initial voice and creates the panels. False after a tool-bar failure.
    bool OnInitDialog();
    // True when start-up asked for the window to end (no device, or it could not be opened).
    bool EndRequested() const { return m_endRequested; }

    // Closing: the port is reset and closed, then the window ends.
    void OnCancel();
    // The program is ending without a word from the player (a signal, the display gone): the
    // close path without the window. Held and sounding notes end, the transport stops, an
    // unsaved take is written to the recovery folder (its path on stderr), the port is reset
    // and closed; the program then ends with status. Only the first call counts.
    void EndUnattended(int status);
    // The status the program ends with: 0, or what EndUnattended was given.
    int ExitStatus() const { return m_exitStatus; }

    // The pre-translation hook of every key message for this window and its children.
    // Nonzero when the message is swallowed.
    int PreTranslateMessage(const KeyMessage& message) override;
    void ShowPopupMenu(const QPoint& screenPoint) override;

    void OnOctave();
    void OnAllNotesOff();
    void OnStayOnTop();
    void OnPitchReset();
    void OnSelchangeDevice();
    void OnSelchangeChannel();
    void OnSelchangeProgram();
    void OnChangeBankMsb();
    void OnChangeBankLsb();
    void OnVScroll(QObject* control);
    void OnHScroll(QObject* control);
    void OnAbout();
    void OnSetup();
    void OnPlay();
    void OnRecord();
    void OnStop();
    void OnSave();
    // F8 or the menu's keep item: when idle, what was played since start, the last take or the
    // last keep becomes the take.
    void OnKeep();
    bool CanKeep() const;
    // The save command's work: true when the take has been written.
    bool SaveTake();
    // A tick of beat timer 1 (recording) or 2 (playing); the transport's state decides what
    // it does.
    void OnTimer(int timerId);
    // The playback timer: sends every event of the take that is due, and the clean-up after
    // the last one.
    void OnPlaybackTimer();
    // The transport's state (a TransportMode), which the LCD panel shows.
    int GetTransportMode() const;

    // The window's parts, for the program and its tests.
    const CDialogControls& Controls() const { return m_controls; }
    CButtonBar* ToolBar() const { return m_wndToolBar; }
    CButtonBar* PinBar() const { return m_wndPinBar; }
    CKeyWnd* KeyWnd() const { return m_pKeyWnd; }
    CLcdWnd* LcdWnd() const { return m_pLcdWnd; }

    // What the window shows, read-only: the voice (the voice controls and the LCD panel), the
    // octave (its radio buttons), the held keys (the keyboard view), the recording settings and
    // the take (the setup sheet, the LCD panel, saving), the save folder, the LCD colour, the
    // chosen device, the bank MSB box's text and the settings file in use.
    const VoiceSettings& Voice() const { return m_voice; }
    int Octave() const { return m_octave; }
    const KeyStateTable& HeldKeys() const { return m_keyState; }
    const RecordSettings& RecordSetup() const { return m_record; }
    const CRecordBuffer& Take() const { return m_recBuffer; }
    const std::string& SavePath() const { return m_savePath; }
    std::uint32_t LcdColor() const { return m_lcdColor; }
    int DeviceIndex() const { return m_deviceIndex; }
    const std::string& BankMsbText() const { return m_bankMsbText; }
    const std::string& SettingsPath() const { return m_iniPath; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void reject() override;
    // A close asked by the window system: an unsaved take makes it ask first.
    void closeEvent(QCloseEvent* event) override;

private:
    // Copies the octave buttons and the bank boxes into the members (true) or back (false).
    void UpdateData(bool saveAndValidate);
    void DoDataExchange();
    bool CreateToolBars();
    void LoadSettings();
    // What the transport reports: the record, play and save buttons, the LCD panel, the
    // keyboard view after playback's clean-up, and the voice a take begins with.
    void OnTransportButtons(bool record, bool play, bool save) override;
    void OnTransportDisplay() override;
    void OnPlaybackSilenced() override;
    TakeVoice VoiceForTake() const override;
    void InvalidateKeyWnd();
    void InvalidateLcdWnd();
    void CreatePanels();
    void ConnectControls();
    // What the keyboard player asks: the velocity up-down's position, a repaint of the
    // keyboard view, and each note it sent, for the take.
    int VelocitySetting() const override;
    void HeldKeysChanged() override;
    void NoteSent(std::uint8_t status, std::uint8_t note, std::uint8_t velocity) override;
    // Appends a message just sent to the take while one is being recorded.
    void RecordStep(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // How a key event reaches the hook: not at all (not this window's, or not its first
    // delivery), whole, or only to end the note of a held key (while another popup than a
    // list's drop-down has the keys).
    enum class KeyRoute { kNone, kHook, kReleasesOnly };
    KeyRoute KeyRouteOf(QObject* watched) const;

    // Members, in the order the program declares them.
    CButtonBar* m_wndToolBar = nullptr;
    CButtonBar* m_wndPinBar = nullptr;
    std::string m_iniPath;
    VoiceSettings m_voice;
    RecordSettings m_record;
    CMidiOut m_midiOut;
    CRecordBuffer m_recBuffer;
    CKeyWnd* m_pKeyWnd = nullptr;
    CLcdWnd* m_pLcdWnd = nullptr;
    KeyStateTable m_keyState;
    std::uint32_t m_lcdColor = 0x0080FF;
    int m_deviceIndex = 0;
    std::string m_savePath;
    std::int64_t m_clockMark = 0;
    int m_octave = -1;
    std::string m_bankLsbText;
    std::string m_bankMsbText;
    QIcon m_hIcon;

    // Bound controls.
    QComboBox* m_channelList = nullptr;
    CUpDown* m_reverbSpin = nullptr;
    CUpDown* m_chorusSpin = nullptr;
    CUpDown* m_panSpin = nullptr;
    CUpDown* m_shiftSpin = nullptr;
    CUpDown* m_velocitySpin = nullptr;
    QComboBox* m_programList = nullptr;
    CTrackbar* m_pitchSlider = nullptr;
    CTrackbar* m_volumeSlider = nullptr;
    QComboBox* m_deviceList = nullptr;

    CDialogControls m_controls;
    const CClock& m_clock;

    // The transport, sending through the output port with each message's due instant (ahead
    // of it by the open device's lead), woken by the window's precise timers (beat timers 1
    // and 2, and the playback timer).
    CMidiOutPort m_transportPort{m_midiOut, m_clock};
    CQtTransportTimer m_transportTimer;
    CTransport m_transport;

    bool m_endRequested = false;
    bool m_started = false; // start-up has run to its end
    // The computer keyboard and the keyboard view as a MIDI keyboard.
    CKeyboardPlayer m_player{m_midiOut, m_voice, m_octave, m_keyState, *this, *this};
    // The window's key events as key messages, with the keys that are down.
    CQtKeyReader m_keyReader;
    // What was played outside a take, for the keep command.
    CPlayHistory m_history;
    int m_exitStatus = 0;
    bool m_endedUnattended = false;
};
