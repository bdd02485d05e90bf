// The setup command of the main window.
#include "app/MainDlg.h"

#include "panels/LcdWnd.h"
#include "platform/Texts.h"
#include "settings/PropertySheet.h"
#include "settings/SetupPage1.h"
#include "settings/SetupPage2.h"

namespace {

constexpr const char* kSetupCaption = PLINKOR_TEXT("Plinkor", "設定");

} // namespace

void CMainDlg::OnSetup()
{
    if (!m_pLcdWnd) return; // start-up has not made the panels
    CPropertySheet sheet(kSetupCaption, this, 0);
    CSetupPage1 general(m_pLcdWnd, m_session.SavePath());
    CSetupPage2 recording(m_session.RecordSetup());
    m_session.BeginSetup();

    sheet.AddPage(&general);
    sheet.AddPage(&recording);
    sheet.DoModal();

    // Whatever closed the sheet: the colour last applied and the folder last read are kept.
    m_session.EndSetup(general.m_strFolder);
}
