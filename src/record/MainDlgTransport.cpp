// The transport of the main window: record with the metronome, stop, play, save.
#include "app/MainDlg.h"

#include "midi/ShortMessage.h"
#include "panels/LcdWnd.h"
#include "record/TransportMode.h"

void CMainDlg::RecordStep(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (!m_recBuffer.Recorded() || !m_pLcdWnd || m_pLcdWnd->DisplayMode() != kTransportRecording)
        return;
    m_recBuffer.Record(PackShortMessage(status, data1, data2));
}

void CMainDlg::OnPlay() {}
void CMainDlg::OnRecord() {}
void CMainDlg::OnStop() {}
void CMainDlg::OnSave() {}
