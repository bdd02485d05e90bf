#pragma once

#include <QObject>

class CMainDlg;
class CMidiInput;
class QSocketNotifier;
class QTimer;

// Binds the MIDI input to the main window's session on the UI thread: when the input's wake
// descriptor rises the session reads what waits (messages, ports that came or went), and while
// the input has no JACK server the session looks for one again now and then. What the input
// does to the program is the session's (session/SessionInput.cpp).
class CInputLink : public QObject {
public:
    CInputLink(CMidiInput& input, CMainDlg& dlg);
    ~CInputLink() override;

    // After the window's start-up: the session starts the input, which connects the remembered
    // ports.
    void Start();
    // Closing: the session remembers the connections and closes the input.
    void Close();

private:
    CMidiInput& m_input;
    CMainDlg& m_dlg;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_reopen = nullptr;
    bool m_open = false;
};
