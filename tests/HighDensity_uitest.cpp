// The windows on a high-density screen (scale factor 2): they scale as a whole, the pixel
// pictures stay crisp (every pixel a clean 2 × 2 block, never smoothed) and the LCD text is drawn
// at the larger size. The pictures come from HighDensity_shot, run at factor 2; this program
// itself runs at factor 1 and makes the same windows to compare with.
#include "app/AboutDlg.h"
#include "panels/KeyWnd.h"
#include "panels/LcdWnd.h"
#include "platform/ButtonBar.h"
#include "res/Pictures.h"
#include "settings/PropertySheet.h"
#include "settings/SetupPage1.h"
#include "settings/SetupPage2.h"
#include "support/MainDlgFixture.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kFactor = 2;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kOrange = 0xFFFF8000;

// True when the region rect (in window pixels) of the picture big, taken at kFactor, is the
// same region of small, taken at factor 1, with every pixel a kFactor × kFactor block.
::testing::AssertionResult IsBlockEnlargement(const QImage& big, const QImage& small,
                                              const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb source = small.pixel(x, y);
            for (int dy = 0; dy < kFactor; ++dy) {
                for (int dx = 0; dx < kFactor; ++dx) {
                    const QRgb pixel = big.pixel(kFactor * x + dx, kFactor * y + dy);
                    if (pixel != source) {
                        return ::testing::AssertionFailure()
                               << "device pixel " << kFactor * x + dx << "," << kFactor * y + dy
                               << " is " << std::hex << pixel << ", window pixel " << std::dec << x
                               << "," << y << " is " << std::hex << source;
                    }
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

QRect InWindow(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

QImage Grab(QWidget& window)
{
    window.show();
    QApplication::processEvents();
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Runs HighDensity_shot at factor 2 once per test program, into a directory of its own.
class HighDensity : public MainDlgFixture {
protected:
    static void SetUpTestSuite()
    {
        s_shots = new CTempDir;
        const std::string command =
            "QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=offscreen '" PLINKOR_HIGH_DENSITY_SHOT "' '" +
            s_shots->Path().string() + "'";
        s_exitStatus = std::system(command.c_str());
    }
    static void TearDownTestSuite()
    {
        delete s_shots;
        s_shots = nullptr;
    }

    void SetUp() override
    {
        MainDlgFixture::SetUp();
        ASSERT_EQ(s_exitStatus, 0) << "HighDensity_shot failed";
        Start();
        for (int slot : {0, 2, 4, 15, 19})
            m_dlg->Session().HeldKeys().keys[slot] = 1;
        m_small = Grab(*m_dlg);
        m_big = Shot("main-window.png");
        ASSERT_EQ(m_small.size(), QSize(397, 136));
    }

    static QImage Shot(const char* name)
    {
        return QImage(QString::fromStdString(s_shots->File(name)))
            .convertToFormat(QImage::Format_RGB32);
    }

    QImage m_small; // the main window at factor 1
    QImage m_big;   // the same at factor 2

private:
    static inline CTempDir* s_shots = nullptr;
    static inline int s_exitStatus = -1;
};

TEST_F(HighDensity, MainWindowIsTwiceAsLargeInDevicePixels)
{
    EXPECT_EQ(m_big.size(), QSize(794, 272));
}

TEST_F(HighDensity, KeyboardViewIsEnlargedByWholePixels)
{
    const QRect view = InWindow(m_dlg->KeyWnd(), m_dlg.get());
    ASSERT_EQ(view, QRect(50, 10, 181, 48));
    EXPECT_TRUE(IsBlockEnlargement(m_big, m_small, view));

    // A few pixels of the picture itself, in device pixels at the view's origin (100, 20).
    struct Pixel {
        int x;
        int y;
        QRgb expected;
        const char* what;
    };
    const Pixel pixels[] = {
        {2 * 3, 2 * 35, kRed, "red square of white key 0, its top left device pixel"},
        {2 * 3 + 1, 2 * 35 + 1, kRed, "the same square pixel's bottom right device pixel"},
        {2 * 3 - 1, 2 * 35, kWhite, "left of that square"},
        {2 * 12, 2 * 40, kBlack, "line between white keys 0 and 1"},
        {2 * 12 + 1, 2 * 40 + 1, kBlack, "the same line, second device column"},
        {2 * 12 - 1, 2 * 40, kWhite, "left of that line"},
        {2 * 12 + 2, 2 * 40, kWhite, "right of that line"},
        {2 * 8, 2 * 26 + 1, kBlack, "bottom left of the first black key"},
        {2 * 8, 2 * 27, kWhite, "below it"},
        {2 * 7 + 1, 2 * 10, kWhite, "left of it"},
        {0, 0, kBlack, "top left corner of the frame"},
        {2 * 180 + 1, 2 * 47 + 1, kBlack, "bottom right corner of the frame"},
    };
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(m_big.pixel(2 * view.x() + p.x, 2 * view.y() + p.y), p.expected)
            << std::hex << m_big.pixel(2 * view.x() + p.x, 2 * view.y() + p.y);
    }
}

TEST_F(HighDensity, ToolBarPicturesAreEnlargedByWholePixels)
{
    std::vector<std::pair<CButtonBar*, int>> buttons;
    for (int command : MainToolbarCommands())
        buttons.emplace_back(m_dlg->ToolBar(), command);
    buttons.emplace_back(m_dlg->PinBar(), 1064);
    for (const auto& [bar, command] : buttons) {
        SCOPED_TRACE(command);
        QToolButton* button = bar->ButtonOf(command);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(IsBlockEnlargement(m_big, m_small, InWindow(button, m_dlg.get())));
    }
}

TEST_F(HighDensity, LcdTextIsDrawnLargerInTheTwoColoursOfTheDisplay)
{
    const QRect panel = InWindow(m_dlg->LcdWnd(), m_dlg.get());
    const QRect device(2 * panel.topLeft(), 2 * panel.size());
    // The black frame, one window pixel wide, is two device pixels wide.
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(device.width() - 1, 60),
                           QPoint(device.width() - 2, device.height() - 2)})
        EXPECT_EQ(m_big.pixel(device.topLeft() + p), kBlack) << p.x() << "," << p.y();
    EXPECT_EQ(m_big.pixel(device.topLeft() + QPoint(2, 2)), kOrange);

    // Inside, only the backlight and black ink: the text is not smoothed. Each of the four
    // lines of 14 window pixels has ink at factor 2 where it has at factor 1, about four times
    // as much of it, as a font of twice the size has.
    for (int line = 0; line < 4; ++line) {
        SCOPED_TRACE(line);
        int smallInk = 0;
        int bigInk = 0;
        for (int y = 1 + 14 * line; y < std::min(1 + 14 * (line + 1), panel.height() - 1); ++y) {
            for (int x = 1; x < panel.width() - 1; ++x) {
                smallInk += m_small.pixel(panel.topLeft() + QPoint(x, y)) == kBlack ? 1 : 0;
                for (int d = 0; d < 4; ++d) {
                    const QRgb pixel =
                        m_big.pixel(device.topLeft() + QPoint(2 * x + d % 2, 2 * y + d / 2));
                    ASSERT_TRUE(pixel == kBlack || pixel == kOrange)
                        << std::hex << pixel << " at " << std::dec << 2 * x + d % 2 << ","
                        << 2 * y + d / 2;
                    bigInk += pixel == kBlack ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(smallInk > 0, bigInk > 0);
        EXPECT_GE(bigInk, 2 * smallInk);
        EXPECT_LE(bigInk, 6 * smallInk);
    }
}

TEST_F(HighDensity, AboutBoxScalesAsAWholeAndItsIconStaysCrisp)
{
    CAboutDlg about(m_dlg.get());
    const QImage small = Grab(about);
    const QImage big = Shot("about-box.png");
    EXPECT_EQ(big.size(), 2 * small.size());
    const auto* icon = about.Controls().Get<QLabel>(128);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(IsBlockEnlargement(big, small, InWindow(icon, &about)));
}

TEST_F(HighDensity, SetupSheetScalesAsAWhole)
{
    CPropertySheet sheet("設定", m_dlg.get(), 0);
    CSetupPage1 general(m_dlg->LcdWnd(), m_dlg->Session().SavePath());
    CSetupPage2 recording(m_dlg->Session().RecordSetup());
    sheet.AddPage(&general);
    sheet.AddPage(&recording);
    const QImage smallGeneral = Grab(sheet);
    sheet.SetActivePage(1);
    const QImage smallRecording = Grab(sheet);
    EXPECT_EQ(Shot("setup-general.png").size(), 2 * smallGeneral.size());
    EXPECT_EQ(Shot("setup-recording.png").size(), 2 * smallRecording.size());
}

} // namespace
