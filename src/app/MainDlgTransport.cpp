// The main window's side of the transport: its commands and timers handed to the session, and
// what the window shows when the session reports a change.
#include "app/MainDlg.h"

#include "platform/ButtonBar.h"
#include "res/DialogTemplates.h"

void CMainDlg::OnRecord()
{
    m_session.Record();
}

void CMainDlg::OnPlay()
{
    m_session.Play();
}

void CMainDlg::OnStop()
{
    m_session.Stop();
}

void CMainDlg::OnTimer(int timerId)
{
    m_session.OnTimer(timerId);
}

void CMainDlg::OnPlaybackTimer()
{
    m_session.OnPlaybackTimer();
}

int CMainDlg::GetTransportMode() const
{
    return m_session.Mode();
}

void CMainDlg::SessionChanged(SessionChange what)
{
    switch (what) {
    case SessionChange::kHeldKeys:
        InvalidateKeyWnd();
        break;
    case SessionChange::kDisplay:
        InvalidateLcdWnd();
        break;
    case SessionChange::kOctave:
        UpdateData();
        break;
    case SessionChange::kTransportButtons:
        if (!m_wndToolBar) break;
        m_wndToolBar->EnableButton(kIdRecord, m_session.CanRecord());
        m_wndToolBar->EnableButton(kIdPlay, m_session.CanPlay());
        m_wndToolBar->EnableButton(kIdSave, m_session.CanSave());
        break;
    }
}
