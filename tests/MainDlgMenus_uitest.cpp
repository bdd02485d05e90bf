// The main window's right-button menu, the stay-on-top pin and the about item.
#include "platform/ButtonBar.h"
#include "res/DialogTemplates.h"
#include "res/Menus.h"
#include "support/MainDlgFixture.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The main window, with the popup menu's place noted instead of opened.
class CMenuSpyDlg : public CMainDlg {
public:
    using CMainDlg::CMainDlg;
    void ShowPopupMenu(const QPoint& screenPoint) override { m_menuPoints.push_back(screenPoint); }
    // Calls the handler directly instead of sending an event, so the press reaches the window
    // itself whatever lies at that point.
    void RightPress(const QPoint& client)
    {
        QMouseEvent press(QEvent::MouseButtonPress, client, mapToGlobal(client), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        mousePressEvent(&press);
    }
    std::vector<QPoint> m_menuPoints;
};

} // namespace

TEST(PopupMenu135, HoldsTheSetupItemThenTheAboutItemAfterASeparator)
{
    // The menu is made without a parent, so the test has to own and delete it.
    std::unique_ptr<QMenu> menu(CreatePopupMenu135(nullptr));
    const QList<QAction*> actions = menu->actions();
    // Separators count as actions, which makes four. The check must stop the test here, as the
    // lines below index the list.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "設定(&S)");
    EXPECT_EQ(actions[1]->text(), "今の演奏をテイクにする(&K)");
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), "ﾊﾞｰｼﾞｮﾝ情報(&A)...");
}

TEST_F(MainDlgFixture, RightPressOpensTheMenuTwentyPixelsBelowThePressMeasuredFromTheFrame)
{
    CMenuSpyDlg dlg(m_backend, m_clock);
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    dlg.move(200, 150);
    // A point of the client area that no control covers (at 10, 10 lies the "+2" button).
    const QPoint client(236, 4);
    ASSERT_EQ(dlg.childAt(client), nullptr);
    dlg.RightPress(client);
    ASSERT_EQ(dlg.m_menuPoints.size(), 1u);
    const QRect frame = dlg.frameGeometry();
    // The press point is added to the frame's corner, not to the client area's: (236, 4) gives
    // frame left + 236 and frame top + 24. Using mapToGlobal here would add the title bar and
    // border wherever the window has them.
    EXPECT_EQ(dlg.m_menuPoints[0], QPoint(frame.left() + 236, frame.top() + 4 + 20));
    dlg.OnCancel();
}

TEST_F(MainDlgFixture, ThePinKeepsTheWindowOnTopUntilClickedAgain)
{
    Start();
    m_dlg->show();
    m_dlg->move(120, 80);
    const QRect before = m_dlg->geometry();
    QToolButton* pin = m_dlg->PinBar()->ButtonOf(kIdStayOnTop);
    pin->click();
    EXPECT_TRUE(pin->isChecked());
    EXPECT_TRUE(m_dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a window when its flags change, so it has to be shown again after each click on the
    // pin. The geometry taken before the click shows that this does not move or resize it.
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(m_dlg->geometry(), before) << "the window keeps its place and size";
    pin->click();
    EXPECT_FALSE(pin->isChecked());
    EXPECT_FALSE(m_dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(m_dlg->isVisible());
}
