#pragma once

#include "app/QtTransportTimer.h"
#include "panels/PanelOwner.h"
#include "platform/DialogBuilder.h"
#include "platform/QtKeys.h"
#include "session/Session.h"
#include "session/SessionListener.h"

#include <QDialog>
#include <QIcon>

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

// The main window, a view of the session (session/CSession), which is what the program is
// while it runs. The window builds its controls and panels from the templates, hands every
// command, key and control change to the session, shows what the session reports and the
// messages it returns. Its member functions, all here in app/, are the window's side of each
// concern: start-up, the window, the keys, the voice controls, the transport's handlers,
// saving and the setup.
class CMainDlg : public QDialog, public CPanelOwner, private CSessionListener {
    Q_OBJECT

public:
    // backend: where MIDI goes; clock: what times recorded events and playback.
    explicit CMainDlg(CMidiBackend& backend, const CClock& clock = SystemClock());
    ~CMainDlg() override;

    // Start-up: builds the tool bars, reads the settings, opens the device, fills the lists,
    // sends the initial voice and creates the panels. False after a tool-bar failure.
    bool OnInitDialog();
    // True when start-up asked for the window to end (no device, or it could not be opened).
    bool EndRequested() const { return m_session.EndRequested(); }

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
    // The device list is about to open (MainDlgDevices.cpp): the session reads the devices
    // again, and the list is filled anew from what it lists, the chosen one staying chosen.
    void RefreshDeviceList();

    // The window's parts, for the program and its tests.
    const CDialogControls& Controls() const { return m_controls; }
    CButtonBar* ToolBar() const { return m_wndToolBar; }
    CButtonBar* PinBar() const { return m_wndPinBar; }
    CKeyWnd* KeyWnd() const { return m_pKeyWnd; }
    CLcdWnd* LcdWnd() const { return m_pLcdWnd; }
    // The session the window shows.
    CSession& Session() { return m_session; }
    const CSession& Session() const { return m_session; }

    // What the window shows, read-only, as the session holds it: the voice, the octave, the
    // held keys, the recording settings and the take, the save folder, the LCD colour, the
    // chosen device, the bank MSB box's text and the settings file in use.
    const VoiceSettings& Voice() const { return m_session.Voice(); }
    int Octave() const { return m_session.Octave(); }
    const KeyStateTable& HeldKeys() const { return m_session.HeldKeys(); }
    const RecordSettings& RecordSetup() const { return m_session.RecordSetup(); }
    const CRecordBuffer& Take() const { return m_session.Take(); }
    const std::string& SavePath() const { return m_session.SavePath(); }
    std::uint32_t LcdColor() const { return m_session.LcdColor(); }
    int DeviceIndex() const { return m_session.DeviceIndex(); }
    const std::string& BankMsbText() const { return m_session.BankMsbText(); }
    const std::string& SettingsPath() const { return m_session.SettingsPath(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void reject() override;
    // A close asked by the window system: an unsaved take makes it ask first.
    void closeEvent(QCloseEvent* event) override;

private:
    // Writes the octave buttons and the bank boxes from the session; nobody is notified.
    void UpdateData();
    void DoDataExchange();
    bool CreateToolBars();
    // Shows a message the session returned, if there is one.
    void ShowResult(const SessionResult& result);
    // What the session reports: the keyboard view, the LCD panel, the octave buttons, the
    // record, play and save buttons; and what it asks, the velocity up-down's position.
    void SessionChanged(SessionChange what) override;
    int VelocitySetting() const override;
    void InvalidateKeyWnd();
    void InvalidateLcdWnd();
    void CreatePanels();
    void ConnectControls();
    // How a key event reaches the hook: not at all (not this window's, or not its first
    // delivery), whole, or only to end the note of a held key (while another popup than a
    // list's drop-down has the keys).
    enum class KeyRoute { kNone, kHook, kReleasesOnly };
    KeyRoute KeyRouteOf(QObject* watched) const;

    // The tool bars and the panels.
    CButtonBar* m_wndToolBar = nullptr;
    CButtonBar* m_wndPinBar = nullptr;
    CKeyWnd* m_pKeyWnd = nullptr;
    CLcdWnd* m_pLcdWnd = nullptr;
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

    // The session's timers as the window's precise timers (beat timers 1 and 2, and the
    // playback timer).
    CQtTransportTimer m_transportTimer;
    CSession m_session;
    // The window's key events as key messages, with the keys that are down.
    CQtKeyReader m_keyReader;
    // The status the program ends with: 0, or what EndUnattended was given.
    int m_exitStatus = 0;
};
