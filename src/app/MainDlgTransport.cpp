// The main window's side of the transport: its commands and timers handed to the transport,
// and what the window shows when the transport reports a change.
#include "app/MainDlg.h"

#include "platform/ButtonBar.h"
#include "midi/ShortMessage.h"
#include "record/TransportMode.h"
#include "res/DialogTemplates.h"

// The transport hands its messages over ahead by the lead of the device open at that moment.
void CMainDlg::OnRecord()
{
    m_transport.SetLookahead(m_transportPort.Lookahead());
    m_transport.StartRecording();
    // What is played from now on belongs to the take, and what was played before it is over.
    if (m_transport.Mode() == kTransportRecording) m_history.Clear();
}

void CMainDlg::OnPlay()
{
    // The take starts a lead after the command, so that its first events land on their instant.
    m_transport.SetLookahead(m_transportPort.Lookahead());
    m_transport.SetPlaybackDelay(m_transportPort.Lookahead());
    m_transport.StartPlayback();
}

void CMainDlg::OnStop()
{
    m_transport.Stop();
}

void CMainDlg::OnTimer(int timerId)
{
    m_transport.SetLookahead(m_transportPort.Lookahead());
    m_transport.OnBeatTimer(timerId);
}

void CMainDlg::OnPlaybackTimer()
{
    m_transport.SetLookahead(m_transportPort.Lookahead());
    m_transport.OnPlaybackTimer();
}

int CMainDlg::GetTransportMode() const
{
    return m_transport.Mode();
}

void CMainDlg::RecordStep(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    const std::int64_t now = m_clock.Counter();
    m_transport.Record(status, data1, data2, now);
    if (m_transport.Mode() == kTransportIdle)
        m_history.Add(PackShortMessage(status, data1, data2), now, VoiceForTake());
}

void CMainDlg::OnTransportButtons(bool record, bool play, bool save)
{
    if (!m_wndToolBar) return;
    m_wndToolBar->EnableButton(kIdRecord, record);
    m_wndToolBar->EnableButton(kIdPlay, play);
    m_wndToolBar->EnableButton(kIdSave, save);
}

void CMainDlg::OnTransportDisplay()
{
    InvalidateLcdWnd();
}

void CMainDlg::OnPlaybackSilenced()
{
    m_keyState.Clear();
    InvalidateKeyWnd();
}

TakeVoice CMainDlg::VoiceForTake() const
{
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
