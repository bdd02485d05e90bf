// The keep command: what was played without recording becomes the take.
#include "session/Session.h"

#include "record/TransportMode.h"

bool CSession::CanKeep() const
{
    return m_started && Mode() == kTransportIdle && m_history.HasNote();
}

void CSession::Keep()
{
    if (!CanKeep()) return;
    if (!m_history.KeepInto(m_recBuffer, m_record)) return;
    // As after a recorded take: play and save are open, the LCD panel shows it.
    OnTransportButtons(true, true, true);
    OnTransportDisplay();
}
