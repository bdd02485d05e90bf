// The setup command of the main window.
#include "app/MainDlg.h"

#include "panels/LcdWnd.h"
#include "platform/Texts.h"
#include "record/TransportMode.h"
#include "settings/PropertySheet.h"
#include "settings/SettingsFile.h"
#include "settings/SetupPage1.h"
#include "settings/SetupPage2.h"

namespace {

constexpr const char* kSetupCaption = PLINKOR_TEXT("Plinkor", "設定");

} // namespace

void CMainDlg::OnSetup()
{
    if (!m_pLcdWnd) return; // start-up has not made the panels
    CPropertySheet sheet(kSetupCaption, this, 0);
    CSetupPage1 general(m_pLcdWnd, m_savePath);
    CSetupPage2 recording(m_record);
    if (GetTransportMode() != kTransportIdle) OnStop();

    sheet.AddPage(&general);
    sheet.AddPage(&recording);
    sheet.DoModal();

    // Whatever closed the sheet: the colour last applied and the folder last read are kept.
    m_lcdColor = m_pLcdWnd->BackColor();
    m_savePath = CutSavePath(general.m_strFolder);
    SaveSetupSettings(m_iniPath, m_lcdColor, m_savePath, m_record);
}
