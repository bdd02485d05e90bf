// The keep command: what was played without recording becomes the take.
#include "app/MainDlg.h"

#include "record/TransportMode.h"

bool CMainDlg::CanKeep() const
{
    return m_started && GetTransportMode() == kTransportIdle && m_history.HasNote();
}

void CMainDlg::OnKeep()
{
    if (!CanKeep()) return;
    if (!m_history.KeepInto(m_recBuffer, m_record)) return;
    // As after a recorded take: play and save are open, the LCD panel shows it.
    OnTransportButtons(true, true, true);
    OnTransportDisplay();
}
