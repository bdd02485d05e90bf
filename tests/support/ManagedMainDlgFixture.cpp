/*
 * Runs the main window on a managed desktop: openbox has to manage the screen before the window is
 * started, and the window is destroyed while openbox still runs.
 */
#include "support/ManagedMainDlgFixture.h"

#include "support/RunUntil.h"
#include "support/XWindowTools.h"

#include <QDialog>

#include <string>

void ManagedMainDlgFixture::SetUp()
{
    MainDlgFixture::SetUp();
    ASSERT_TRUE(m_windowManager.Start()) << "openbox did not start";
    Start();
    QObject::connect(m_dlg.get(), &QDialog::finished, [this] { m_ended = true; });
}

void ManagedMainDlgFixture::TearDown()
{
    MainDlgFixture::TearDown();
    m_windowManager.Stop();
}

bool ManagedMainDlgFixture::Activate()
{
    m_dlg->raise();
    m_dlg->activateWindow();
    // The first wait gives the window's own request its chance before xdotool asks.
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (RunUntil([&] { return m_dlg->isActiveWindow(); }, 1000)) return true;
        RunXdoTool({"windowactivate", std::to_string(m_dlg->winId())});
    }
    return false;
}
