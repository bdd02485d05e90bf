/*
 * Drives the keyboard view with mouse events and checks what it hands to its owner and what it
 * paints. The view sits in a plain window and reads the held keys straight from a key table that
 * the tests write to. A press or release goes in through Send and comes out as a key message in
 * the fake owner, a right press comes out as a menu point, and the painting tests set flags in the
 * table and read the grabbed image. Nothing plays a note here, and clicks do not change the table.
 */
#include "panels/KeyWnd.h"
#include "panels/PanelOwner.h"
#include "play/KeyStateTable.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// Stands in for the window that owns the view. It keeps the messages and menu points in order of
// arrival and reports each message as handled by returning 1.
class CFakeOwner final : public CPanelOwner {
public:
    int PreTranslateMessage(const KeyMessage& message) override
    {
        messages.push_back(message);
        return 1;
    }
    void ShowPopupMenu(const QPoint& screenPoint) override { menuPoints.push_back(screenPoint); }

    std::vector<KeyMessage> messages;
    std::vector<QPoint> menuPoints;
};

struct Expected {
    std::uint32_t message;
    int keyCode;
};

// These carry a full alpha byte because QImage::pixel returns one for the RGB32 images that Grab
// makes. A plain 0xFF0000 would never match.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;

class KeyWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window and the view both lie away from the origin, so that view, window and screen
        // coordinates differ and a missing conversion shows up.
        m_window.move(300, 200);
        m_window.resize(400, 100);
        // The window is the view's parent and deletes it, so the fixture must not. The view gets
        // pointers to the first white and the first black flag of the table.
        m_view = new CKeyWnd(&m_owner, &m_window, &m_keyState.keys[0],
                             &m_keyState.keys[KeyStateTable::kFirstBlack]);
        m_view->move(50, 10);
        m_window.show();
    }

    void Send(QEvent::Type type, Qt::MouseButton button, QPoint point,
              Qt::MouseButtons held = Qt::NoButton)
    {
        // Qt counts the button of a press or double click among the held ones, but no longer on
        // its release. A move names no button, so its caller passes the held ones.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) held = button;
        QMouseEvent event(type, point, m_view->mapToGlobal(point), button, held, Qt::NoModifier);
        // The event goes straight to the view, so a point outside it arrives too, as it does while
        // the mouse is grabbed.
        QApplication::sendEvent(m_view, &event);
    }
    void Press(QPoint point) { Send(QEvent::MouseButtonPress, Qt::LeftButton, point); }
    void Release(QPoint point) { Send(QEvent::MouseButtonRelease, Qt::LeftButton, point); }

    void ExpectMessages(const std::vector<Expected>& expected)
    {
        // Ends this helper on a wrong count, since the loop would otherwise index past the
        // messages.
        ASSERT_EQ(m_owner.messages.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(m_owner.messages[i].message, expected[i].message) << i;
            EXPECT_EQ(m_owner.messages[i].keyCode, expected[i].keyCode) << i;
            EXPECT_EQ(m_owner.messages[i].keyData, 48u) << i;
            EXPECT_FALSE(m_owner.messages[i].IsRepeat()) << i;
        }
    }

    QImage Grab() { return m_view->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Members are destroyed in reverse order, so the window and its view go first, while the key
    // table and the owner they point to still exist.
    CFakeOwner m_owner;
    KeyStateTable m_keyState;
    QWidget m_window;
    CKeyWnd* m_view = nullptr;
};

} // namespace

// This has to stay in the global namespace, where QPoint lives, because GoogleTest finds it by
// argument-dependent lookup. Inside the unnamed namespace above it would be passed over.
void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << "(" << point.x() << ", " << point.y() << ")";
}

TEST_F(KeyWndTest, PressAndReleaseHandOnTheKeyOfThePress)
{
    Press({5, 30});
    EXPECT_EQ(QWidget::mouseGrabber(), m_view);
    Release({5, 30});
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // Black keys are tested first; the cut-off black key still plays.
    Press({10, 20});
    Release({10, 20});
    Press({178, 10});
    Release({178, 10});
    ExpectMessages({{KeyMessage::kKeyDown, 90},
                    {KeyMessage::kKeyUp, 90},
                    {KeyMessage::kKeyDown, 83},
                    {KeyMessage::kKeyUp, 83},
                    {KeyMessage::kKeyDown, 220},
                    {KeyMessage::kKeyUp, 220}});
}

TEST_F(KeyWndTest, DragToAnotherKeyEndsTheFirstKeyOnly)
{
    Press({5, 30});
    Send(QEvent::MouseMove, Qt::NoButton, {30, 30}, Qt::LeftButton);
    Send(QEvent::MouseMove, Qt::NoButton, {300, 80}, Qt::LeftButton); // outside the view
    // The release is over white key 3, yet the key-up must name 90, the key of the press. The
    // moves hand on nothing.
    Release({40, 30});
    ExpectMessages({{KeyMessage::kKeyDown, 90}, {KeyMessage::kKeyUp, 90}});
}

TEST_F(KeyWndTest, PressOnNoKeyAfterAClickHandsOnCodeZero)
{
    Press({16, 27}); // white key 1
    Release({16, 27});
    // These are the last column, a line between two keys, and the top and bottom frame. The click
    // before them matters: its code 88 must not be handed on again for a press that hits no key.
    for (QPoint noKey : {QPoint(180, 10), QPoint(12, 30), QPoint(5, 0), QPoint(5, 47)}) {
        Press(noKey);
        EXPECT_EQ(QWidget::mouseGrabber(), m_view);
        Release(noKey);
    }
    ExpectMessages({{KeyMessage::kKeyDown, 88},
                    {KeyMessage::kKeyUp, 88},
                    {KeyMessage::kKeyDown, 0},
                    {KeyMessage::kKeyUp, 0},
                    {KeyMessage::kKeyDown, 0},
                    {KeyMessage::kKeyUp, 0},
                    {KeyMessage::kKeyDown, 0},
                    {KeyMessage::kKeyUp, 0},
                    {KeyMessage::kKeyDown, 0},
                    {KeyMessage::kKeyUp, 0}});
}

TEST_F(KeyWndTest, SecondPressOfADoubleClickPlaysNothing)
{
    Press({5, 30});
    Release({5, 30});
    // Qt sends this in place of the second press. It hands on no key-down, and the release after
    // it carries code 0, not the 90 of the first click.
    Send(QEvent::MouseButtonDblClick, Qt::LeftButton, {5, 30});
    Release({5, 30});
    ExpectMessages({{KeyMessage::kKeyDown, 90}, {KeyMessage::kKeyUp, 90}, {KeyMessage::kKeyUp, 0}});
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(KeyWndTest, RightPressOpensTheMenuAtThePressPoint)
{
    Send(QEvent::MouseButtonPress, Qt::RightButton, {10, 10});
    Send(QEvent::MouseButtonRelease, Qt::RightButton, {10, 10});
    Send(QEvent::MouseButtonPress, Qt::RightButton, {180, 47});
    // The view lies at (50, 10) of the window's client area.
    const QPoint origin = m_window.geometry().topLeft() + QPoint(50, 10);
    // The list holds one point per press, so the release in between must not open a second menu.
    EXPECT_EQ(m_owner.menuPoints,
              (std::vector<QPoint>{origin + QPoint(10, 10), origin + QPoint(180, 47)}));
    EXPECT_TRUE(m_owner.messages.empty());
}

TEST_F(KeyWndTest, PaintsTheKeyboard)
{
    const QImage image = Grab();
    ASSERT_EQ(image.size(), QSize(181, 48));
    EXPECT_EQ(m_view->size(), QSize(181, 48));
    const std::pair<QPoint, QRgb> cases[] = {
        {{0, 0}, kBlack},   {{180, 47}, kBlack}, {{12, 40}, kBlack},  {{5, 30}, kWhite},
        {{10, 20}, kBlack}, {{17, 10}, kWhite},  {{180, 10}, kBlack}, {{179, 46}, kWhite},
    };
    for (auto [point, colour] : cases)
        EXPECT_EQ(image.pixel(point), colour) << point.x() << ", " << point.y();
}

TEST_F(KeyWndTest, MarksHeldKeysWithRedSquares)
{
    m_keyState.keys[0] = 1;  // white key 0: x 3-9, y 35-41
    m_keyState.keys[15] = 1; // black key 0: x 9-15, y 18-24
    m_keyState.keys[29] = 1; // the cut-off black key: x 177-180 visible
    m_keyState.keys[7] = 2;  // not exactly 1: no marker
    const QImage image = Grab();
    // Writes the picture out for a look by eye; the checks below read the image in memory.
    image.save(QStringLiteral(PLINKOR_BINARY_DIR "/KeyWnd.png"));

    // Looks at a border one pixel wide around the square too, so that a marker that is too large
    // or shifted fails. The limit of 181 is for slot 29, whose square runs off the right edge
    // after four of its seven columns.
    auto expectSquare = [&](int left, int top, int right, const char* what) {
        for (int y = top - 1; y <= top + 7; ++y) {
            for (int x = left - 1; x <= right + 1 && x < 181; ++x) {
                const bool inside = x >= left && x <= right && y >= top && y < top + 7;
                if (inside)
                    EXPECT_EQ(image.pixel(x, y), kRed) << what << " " << x << ", " << y;
                else
                    EXPECT_NE(image.pixel(x, y), kRed) << what << " " << x << ", " << y;
            }
        }
    };
    expectSquare(3, 35, 9, "white slot 0");
    expectSquare(9, 18, 15, "black slot 15");
    expectSquare(177, 18, 180, "black slot 29");
    // Columns 85 to 95 are the face of white key 7, where the marker for the value 2 would be.
    for (int x = 85; x <= 95; ++x)
        for (int y = 0; y < 48; ++y)
            EXPECT_NE(image.pixel(x, y), kRed) << x << ", " << y;
}

TEST_F(KeyWndTest, EveryFlagSetShowsThirtySquares)
{
    // This also sets slots 17, 21, 24 and 28, which have no black key in the picture. They still
    // get a square, which is how the count reaches 15 black ones.
    for (std::uint8_t& key : m_keyState.keys)
        key = 1;
    m_view->update();
    const QImage image = Grab();
    // Count the red squares by their top-left corners.
    int whiteSquares = 0;
    int blackSquares = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 181; ++x) {
            // A corner is a red pixel with no red to its left or above. The squares do not touch,
            // since black ones lie in rows 18 to 24 and white ones in rows 35 to 41, so each is
            // counted once.
            const bool corner = image.pixel(x, y) == kRed &&
                                (x == 0 || image.pixel(x - 1, y) != kRed) &&
                                (y == 0 || image.pixel(x, y - 1) != kRed);
            if (!corner) continue;
            if (y == 35)
                ++whiteSquares;
            else if (y == 18)
                ++blackSquares;
            else
                ADD_FAILURE() << "square at " << x << ", " << y;
        }
    }
    EXPECT_EQ(whiteSquares, 15);
    EXPECT_EQ(blackSquares, 15);
}
