// The main window as the user sees it: nothing overlaps, and a picture of it for people.
#include "panels/KeyWnd.h"
#include "panels/LcdWnd.h"
#include "platform/ButtonBar.h"
#include "support/MainDlgFixture.h"
#include "support/TextFit.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

TEST_F(MainDlgFixture, NoControlOverlapsAnotherOrAPanel)
{
    Start();
    const QRect client = m_dlg->rect();
    std::vector<QWidget*> children;
    for (QObject* object : m_dlg->children())
        if (object->isWidgetType() && static_cast<QWidget*>(object)->isVisibleTo(m_dlg.get()))
            children.push_back(static_cast<QWidget*>(object));
    ASSERT_GT(children.size(), 30u);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const QRect a = children[i]->geometry();
        // The main tool bar is wider than its two rows of three; only those must fit.
        if (children[i] != static_cast<QWidget*>(m_dlg->ToolBar())) {
            EXPECT_TRUE(client.contains(a))
                << children[i]->objectName().toStdString() << " at " << a.x() << "," << a.y() << " "
                << a.width() << "x" << a.height();
        }
        for (std::size_t j = i + 1; j < children.size(); ++j)
            EXPECT_FALSE(a.intersects(children[j]->geometry()))
                << children[i]->objectName().toStdString() << " overlaps "
                << children[j]->objectName().toStdString();
    }
}

// Every label of the window shows its text whole: no letter cut at its end, no descender lost.
TEST_F(MainDlgFixture, EveryLabelShowsItsWholeText)
{
    Start();
    m_dlg->show();
    int labels = 0;
    for (QLabel* label : m_dlg->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->text().isEmpty()) continue;
        ++labels;
        EXPECT_EQ(MissingInk(label), 0)
            << label->text().toStdString() << " at " << label->x() << "," << label->y() << " "
            << label->width() << "x" << label->height();
    }
    EXPECT_EQ(labels, 9) << "Ch, Shift, Vel, Bank, Pan, Rev, Crs, Vol, Pitch";
}

TEST_F(MainDlgFixture, PictureOfTheWindowWithKeysHeld)
{
    Start();
    m_dlg->show();
    for (int slot : {0, 2, 4, 15, 19})
        m_dlg->Session().HeldKeys().keys[slot] = 1;
    const QImage shot = m_dlg->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(397, 136));
    const QString path = QStringLiteral(PLINKOR_BINARY_DIR "/main-window.png");
    ASSERT_TRUE(shot.save(path));
    // The keyboard view shows the red square of white key 0 at (3, 35) of the view.
    EXPECT_EQ(shot.pixelColor(50 + 3 + 3, 10 + 35 + 3), QColor(255, 0, 0));
    // And the LCD panel its orange backlight inside the black frame.
    EXPECT_EQ(shot.pixelColor(241, 10), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(241 + 80, 10 + 64), QColor(0xFF, 0x80, 0x00));
}
