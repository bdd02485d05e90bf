#include "panels/LcdWnd.h"
#include "panels/PanelOwner.h"
#include "platform/Fonts.h"
#include "play/VoiceSettings.h"
#include "record/RecordSettings.h"
#include "record/TransportMode.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

class CFakeOwner final : public CPanelOwner {
public:
    int PreTranslateMessage(const KeyMessage& message) override
    {
        messages.push_back(message);
        return 0;
    }
    void ShowPopupMenu(const QPoint& screenPoint) override { menuPoints.push_back(screenPoint); }

    std::vector<KeyMessage> messages;
    std::vector<QPoint> menuPoints;
};

// A transport standing in whatever mode the test puts it.
class CFakeTransport final : public CTransportState {
public:
    int Mode() const override { return mode; }
    int mode = kTransportIdle;
};

constexpr std::uint32_t kOrange = 0x0080FF; // 0x00BBGGRR
constexpr QRgb kOrangeRgb = 0xFFFF8000;
constexpr QRgb kBlack = 0xFF000000;

// The box around the pixels that are not the backlight, inside the frame; empty when none.
QRect InkBox(const QImage& image, QRgb backlight, QRect area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != backlight) box |= QRect(x, y, 1, 1);
    return box;
}

// The pixels inside the frame that are not the backlight; each must be black, as the text is
// drawn in black without smoothing.
int CountText(const QImage& image, QRgb backlight)
{
    int text = 0;
    for (int y = 1; y < 66; ++y) {
        for (int x = 1; x < 82; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == backlight) continue;
            EXPECT_EQ(pixel, kBlack) << x << ", " << y;
            ++text;
        }
    }
    return text;
}

class LcdWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFontSubstitutes();
        m_window.move(300, 200);
        m_window.resize(400, 100);
        m_lcd = new CLcdWnd(&m_owner, &m_window, &m_voice, &m_color, &m_record, &m_transport);
        m_lcd->move(241, 10);
        m_window.show();
    }

    QImage Grab() { return m_lcd->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    void SetTransport(int mode, int bar, int beat)
    {
        m_transport.mode = mode;
        m_record.bar = bar;
        m_record.beat = static_cast<std::int8_t>(beat);
        m_lcd->update();
    }

    // Text lines are 14 pixels high; the fourth starts at row 47.
    static QRect LineBand(int line) { return QRect(1, 5 + 14 * line, 81, 14); }

    CFakeOwner m_owner;
    CFakeTransport m_transport;
    VoiceSettings m_voice;
    std::uint32_t m_color = kOrange; // where the panel keeps its colour
    RecordSettings m_record;
    QWidget m_window;
    CLcdWnd* m_lcd = nullptr;
};

} // namespace

void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << "(" << point.x() << ", " << point.y() << ")";
}

TEST_F(LcdWndTest, BlackFrameBlackTextOnTheBacklight)
{
    EXPECT_EQ(m_lcd->size(), QSize(83, 67));
    const QImage image = Grab();
    image.save(QStringLiteral(PLINKOR_BINARY_DIR "/LcdWnd.png"));
    ASSERT_EQ(image.size(), QSize(83, 67));
    for (int x = 0; x < 83; ++x) {
        EXPECT_EQ(image.pixel(x, 0), kBlack) << x;
        EXPECT_EQ(image.pixel(x, 66), kBlack) << x;
    }
    for (int y = 0; y < 67; ++y) {
        EXPECT_EQ(image.pixel(0, y), kBlack) << y;
        EXPECT_EQ(image.pixel(82, y), kBlack) << y;
    }
    EXPECT_EQ(image.pixel(1, 1), kOrangeRgb);
    EXPECT_EQ(image.pixel(81, 65), kOrangeRgb);

    // The text starts at column 7 of the first line and ends within the fourth.
    EXPECT_GT(CountText(image, kOrangeRgb), 0);
    const QRect text = InkBox(image, kOrangeRgb, QRect(1, 1, 81, 65));
    EXPECT_GE(text.left(), 7);
    EXPECT_GE(text.top(), 5);
    EXPECT_LT(text.bottom(), 47 + 14);
    // Each of the four lines of ten characters is written.
    for (int line = 0; line < 4; ++line) {
        const QRect box = InkBox(image, kOrangeRgb, LineBand(line));
        EXPECT_FALSE(box.isEmpty()) << line;
        EXPECT_LT(box.right(), 7 + 10 * 7) << line;
    }
}

TEST_F(LcdWndTest, ReadsTheVoiceAtEveryPaint)
{
    const QImage before = Grab();
    m_voice.volume = 5;
    m_lcd->update();
    const QImage after = Grab();
    // "Volume:100" becomes "Volume:  5": the eighth and ninth characters turn blank.
    const QRect hundreds(7 + 7 * 7, 5, 2 * 7, 14);
    EXPECT_FALSE(InkBox(before, kOrangeRgb, hundreds).isEmpty());
    EXPECT_TRUE(InkBox(after, kOrangeRgb, hundreds).isEmpty());
    EXPECT_NE(before.copy(LineBand(0)), after.copy(LineBand(0)));
    for (int line = 1; line < 4; ++line)
        EXPECT_EQ(before.copy(LineBand(line)), after.copy(LineBand(line))) << line;
}

TEST_F(LcdWndTest, TransportMarksSitOnTheFourthLine)
{
    // Half-width characters of the 14-pixel fixed-pitch font are 7 pixels wide; the marks
    // start at column 10.
    struct Case {
        const char* what;
        int mode;
        int bar;
        int beat;
        int fromColumn; // -1: nothing on the fourth line
        int toColumn;
    };
    const Case cases[] = {
        {"record command", kTransportRecording, 0, 0, -1, -1},
        {"count-in \"    4\"", kTransportRecording, 0, 1, 10 + 4 * 7, 10 + 5 * 7},
        {"take \"  START\"", kTransportRecording, 1, 1, 10 + 2 * 7, 10 + 7 * 7},
        {"playing \" Playing\"", kTransportPlaying, 2, 1, 10 + 1 * 7, 10 + 8 * 7},
    };
    for (const Case& c : cases) {
        SetTransport(c.mode, c.bar, c.beat);
        const QImage image = Grab();
        const QRect mark = InkBox(image, kOrangeRgb, LineBand(3));
        if (c.fromColumn < 0) {
            EXPECT_TRUE(mark.isEmpty()) << c.what;
        } else {
            EXPECT_GE(mark.left(), c.fromColumn) << c.what;
            EXPECT_LT(mark.right(), c.toColumn) << c.what;
        }
        // The tempo line is written in every transport mode.
        EXPECT_FALSE(InkBox(image, kOrangeRgb, LineBand(0)).isEmpty()) << c.what;
    }
}

TEST_F(LcdWndTest, OtherModesShowTheBacklightOnly)
{
    m_transport.mode = 3;
    EXPECT_EQ(m_lcd->DisplayMode(), 3);
    m_lcd->update();
    EXPECT_TRUE(InkBox(Grab(), kOrangeRgb, QRect(1, 1, 81, 65)).isEmpty());
}

TEST_F(LcdWndTest, NewColourShowsAtTheNextPaint)
{
    m_lcd->SetBackColor(0x00FF8040); // blue FF, green 80, red 40
    EXPECT_EQ(m_lcd->BackColor(), 0x00FF8040u);
    m_lcd->update();
    const QImage image = Grab();
    const QRgb blueish = 0xFF4080FF;
    EXPECT_EQ(image.pixel(1, 1), blueish);
    EXPECT_EQ(image.pixel(81, 65), blueish);
    EXPECT_EQ(image.pixel(0, 0), kBlack);
    EXPECT_EQ(image.pixel(82, 66), kBlack);
    EXPECT_GT(CountText(image, blueish), 0);
}

TEST_F(LcdWndTest, RightPressOpensTheMenuAtThePressPoint)
{
    auto send = [&](QEvent::Type type, Qt::MouseButton button, QPoint point) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, point, m_lcd->mapToGlobal(point), button, held, Qt::NoModifier);
        QApplication::sendEvent(m_lcd, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, {10, 10});
    send(QEvent::MouseButtonRelease, Qt::LeftButton, {10, 10});
    send(QEvent::MouseButtonPress, Qt::RightButton, {10, 10});
    send(QEvent::MouseButtonRelease, Qt::RightButton, {10, 10});
    // A quick second right press opens the menu again.
    send(QEvent::MouseButtonDblClick, Qt::RightButton, {82, 66});
    const QPoint origin = m_window.geometry().topLeft() + QPoint(241, 10);
    EXPECT_EQ(m_owner.menuPoints,
              (std::vector<QPoint>{origin + QPoint(10, 10), origin + QPoint(82, 66)}));
    EXPECT_TRUE(m_owner.messages.empty());
}
