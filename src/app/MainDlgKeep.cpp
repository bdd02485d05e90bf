// The keep command from the menu or F8: handed to the session.
#include "app/MainDlg.h"

bool CMainDlg::CanKeep() const
{
    return m_session.CanKeep();
}

void CMainDlg::OnKeep()
{
    m_session.Keep();
}
