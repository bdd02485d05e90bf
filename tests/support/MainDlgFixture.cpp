#include "support/MainDlgFixture.h"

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
