#pragma once

#include <QObject>

#include <string>
#include <vector>

class CMainDlg;
class CMidiInput;
class QSocketNotifier;
class QTimer;

// Binds the MIDI input to the main window: the input follows the panel's channel and shift,
// all notes off and a change of device end what it holds; what it reports (messages, ports that
// came or went) is read on the UI thread when its wake descriptor rises. The ports connected to
// the input are remembered in the settings file when the program closes and connected again at
// start and whenever one of them appears.
class CInputLink : public QObject {
public:
    CInputLink(CMidiInput& input, CMainDlg& dlg);
    ~CInputLink() override;

    // After the window's start-up: opens the input and connects the remembered ports.
    void Start();
    // Closing: remembers the connections and closes the input.
    void Close();

private:
    void FollowVoice();
    void OnWake();
    void ConnectRemembered();
    // Opens the input again when its JACK server went away and one runs again.
    void Reopen();

    CMidiInput& m_input;
    CMainDlg& m_dlg;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_reopen = nullptr;
    std::vector<std::string> m_remembered;
    bool m_open = false;
};
