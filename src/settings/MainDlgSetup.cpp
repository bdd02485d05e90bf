// The setup command of the main window.
#include "app/MainDlg.h"

void CMainDlg::OnSetup() {}
