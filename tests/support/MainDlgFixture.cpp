/*
 * Builds the main window on the fixture's back end and clock and drives it by calling its handlers
 * directly, so that a take is recorded by moving the test's clock, not by waiting.
 */
#include "support/MainDlgFixture.h"

#include "platform/KeyMessage.h"

#include <QApplication>
#include <QWidget>

void MainDlgFixture::SetUp()
{
    m_dlg = std::make_unique<CMainDlg>(m_backend, m_clock);
}

void MainDlgFixture::TearDown()
{
    m_dlg.reset();
}

void MainDlgFixture::Start()
{
    ASSERT_TRUE(m_dlg->OnInitDialog());
}

void MainDlgFixture::ShowWithFocus(QWidget* widget)
{
    m_dlg->show();
    QApplication::setActiveWindow(m_dlg.get());
    m_dlg->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

std::vector<std::uint32_t> MainDlgFixture::TakeMessages()
{
    std::vector<std::uint32_t> messages = m_backend.Messages();
    m_backend.Clear();
    return messages;
}

void MainDlgFixture::RecordTake(double pressAfter)
{
    m_dlg->OnRecord();
    for (int i = 0; i <= 4; ++i) {
        m_clock.Advance(0.5);
        m_dlg->OnTimer(1);
    }
    // Five ticks make 2.5 s, so a pressAfter of 0.25 puts the key down 2.75 s after the record
    // command and up at 3.25 s.
    if (pressAfter > 0) m_clock.Advance(pressAfter);
    m_dlg->PreTranslateMessage({KeyMessage::kKeyDown, 'Z', 1});
    m_clock.Advance(0.5);
    m_dlg->PreTranslateMessage({KeyMessage::kKeyUp, 'Z', 1});
    m_dlg->OnStop();
}
