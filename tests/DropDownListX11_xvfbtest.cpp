// The main window's drop-down lists as the running window drops them down on a real X server:
// what the X server shows of each row of the open list, read back from its screen.
#include "res/DialogTemplates.h"
#include "support/MainDlgFixture.h"
#include "support/ModalRun.h"
#include "support/RunUntil.h"
#include "support/XWindowTools.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>

#include <map>

namespace {

class DropDownListX11Test : public MainDlgFixture {
protected:
    void SetUp() override
    {
        MainDlgFixture::SetUp();
        Start();
    }

    void Run(const std::function<void()>& steps)
    {
        RunModal(*m_dlg, [&] {
            ASSERT_TRUE(ShowAndActivate(m_dlg.get())) << "the window never got the keyboard";
            steps();
        });
    }

    // Drops the list down with a click on its box, as a player does.
    static QWidget* DropDown(QComboBox* combo)
    {
        QWidget* popup = combo->view()->window();
        EXPECT_TRUE(RunXdoTool(ClickCommands(combo, combo->rect().center())));
        RunUntil([&] { return popup->isVisible(); }, 3000);
        // What the window system shows once the list has been drawn.
        RunUntil([] { return false; }, 300);
        return popup;
    }
};

// The pixels of a row that are not its background (the colour most of the row has): the
// text's ink.
int InkOfRow(const QImage& row)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x)
            ++counts[row.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            most = count;
            background = colour;
        }
    int ink = 0;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x) {
            const QRgb p = row.pixel(x, y);
            const int difference = std::abs(qRed(p) - qRed(background)) +
                                   std::abs(qGreen(p) - qGreen(background)) +
                                   std::abs(qBlue(p) - qBlue(background));
            if (difference > 150) ++ink;
        }
    return ink;
}

} // namespace

// The narrow channel list shows all sixteen channels, each row with its number drawn, within
// the height its template gives (243 pixels with the box), with no scroll bar.
TEST_F(DropDownListX11Test, TheOpenChannelListShowsEveryNumberWithoutScrolling)
{
    Run([&] {
        auto* channels = m_dlg->Controls().Get<QComboBox>(kIdcChannel);
        ASSERT_EQ(channels->count(), 16);
        QWidget* popup = DropDown(channels);
        ASSERT_TRUE(popup->isVisible()) << "the list did not drop down";
        EXPECT_LE(popup->frameGeometry().height(), 243);
        QAbstractItemView* view = channels->view();
        EXPECT_FALSE(view->verticalScrollBar()->isVisible()) << "all sixteen fit";

        // The X server's pixels of the list as shown.
        const QRect onScreen(popup->mapToGlobal(QPoint(0, 0)), popup->size());
        const QImage shown =
            QGuiApplication::primaryScreen()->grabWindow(0, onScreen.x(), onScreen.y(),
                                                         onScreen.width(), onScreen.height())
                .toImage();
        ASSERT_FALSE(shown.isNull());
        for (int row = 0; row < 16; ++row) {
            SCOPED_TRACE(row + 1);
            const QRect viewport = view->viewport()->rect();
            const QRect cell =
                view->visualRect(channels->model()->index(row, 0)).intersected(viewport);
            if (cell.height() != view->visualRect(channels->model()->index(row, 0)).height()) {
                ADD_FAILURE() << "the row is out of sight";
                continue;
            }
            const QRect inPopup(view->viewport()->mapTo(popup, cell.topLeft()), cell.size());
            EXPECT_GT(InkOfRow(shown.copy(inPopup)), 10) << "the row shows no number";
        }
        channels->hidePopup();
        QApplication::processEvents();
    });
}

// A wheel turned over a list that has not the focus, on the way elsewhere, changes nothing;
// once the list has the focus, the wheel chooses.
TEST_F(DropDownListX11Test, TheWheelChoosesOnlyInAListThatHasTheFocus)
{
    Run([&] {
        auto* programs = m_dlg->Controls().Get<QComboBox>(kIdcProgram);
        ASSERT_FALSE(programs->hasFocus());
        const int before = programs->currentIndex();
        m_backend.Clear();
        std::vector<std::string> wheelDown = MoveToCommands(programs, programs->rect().center());
        wheelDown.insert(wheelDown.end(), {"click", "5"});
        ASSERT_TRUE(RunXdoTool(wheelDown));
        EXPECT_EQ(programs->currentIndex(), before) << "the instrument changed";
        EXPECT_TRUE(m_backend.Messages().empty());

        programs->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(RunXdoTool(wheelDown));
        EXPECT_EQ(programs->currentIndex(), before + 1);
    });
}
