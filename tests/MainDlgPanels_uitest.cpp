// The keyboard view and the LCD panel inside the started main window: mouse presses play
// through the window's own key hook, and the right button opens the window's menu.
#include "panels/KeyWnd.h"
#include "panels/LcdWnd.h"
#include "support/MainDlgFixture.h"
#include "support/UserInput.h"

#include <QImage>
#include <QPixmap>

#include <gmock/gmock.h>

#include <memory>
#include <ostream>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The real main window, with the key messages it is handed noted down and the menu noted
// instead of opened.
class CObservedMainDlg final : public CMainDlg {
public:
    using CMainDlg::CMainDlg;

    int PreTranslateMessage(const KeyMessage& message) override
    {
        m_keyMessages.push_back(message);
        return CMainDlg::PreTranslateMessage(message);
    }
    void ShowPopupMenu(const QPoint& screenPoint) override { m_menuPoints.push_back(screenPoint); }

    std::vector<KeyMessage> m_keyMessages;
    std::vector<QPoint> m_menuPoints;
};

struct Handed {
    std::uint32_t message;
    int keyCode;
    bool operator==(const Handed&) const = default;
};

void PrintTo(const Handed& handed, std::ostream* out)
{
    *out << (handed.message == KeyMessage::kKeyDown ? "down " : "up ") << handed.keyCode;
}

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kWhite = 0xFFFFFFFF;

std::uint32_t Note(int note, int velocity)
{
    return static_cast<std::uint32_t>(0x90 + 256 * note + 65536 * velocity);
}

class MainDlgPanelsTest : public MainDlgFixture {
protected:
    void SetUp() override
    {
        MainDlgFixture::SetUp();
        m_dlg = std::make_unique<CObservedMainDlg>(m_backend);
        Start();
        m_dlg->show();
        QApplication::processEvents();
        m_keyWnd = m_dlg->KeyWnd();
        m_keyWndPaints = std::make_unique<CPaintCounter>(m_keyWnd);
        m_backend.Clear();
    }

    CObservedMainDlg& Observed() { return static_cast<CObservedMainDlg&>(*m_dlg); }

    // The key messages the view has handed to the window since the last call.
    std::vector<Handed> TakeHanded()
    {
        std::vector<Handed> handed;
        for (const KeyMessage& m : Observed().m_keyMessages) {
            EXPECT_EQ(m.keyData, 48u) << "a fresh press, never a repeat";
            handed.push_back({m.message, m.keyCode});
        }
        Observed().m_keyMessages.clear();
        return handed;
    }

    void Press(QPoint point)
    {
        SendMouse(m_keyWnd, QEvent::MouseButtonPress, Qt::LeftButton, point, Qt::LeftButton);
    }
    void Release(QPoint point)
    {
        SendMouse(m_keyWnd, QEvent::MouseButtonRelease, Qt::LeftButton, point, Qt::NoButton);
    }
    // Lets the pending repaints happen; true when the view was repainted.
    bool KeyWndRepainted()
    {
        m_keyWndPaints->Reset();
        QApplication::processEvents();
        return m_keyWndPaints->Count() > 0;
    }
    QImage KeyWndPicture() const
    {
        return m_keyWnd->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    CKeyWnd* m_keyWnd = nullptr;
    std::unique_ptr<CPaintCounter> m_keyWndPaints;
};

} // namespace

TEST_F(MainDlgPanelsTest, LeftPressPlaysTheKeyAndShowsItsSquare)
{
    Press({5, 30});
    EXPECT_THAT(TakeHanded(), ElementsAre(Handed{KeyMessage::kKeyDown, 90}));
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 100)));
    EXPECT_EQ(m_dlg->HeldKeys().keys[0], 1);
    EXPECT_TRUE(KeyWndRepainted());
    QImage picture = KeyWndPicture();
    // The square covers (3, 35) to (9, 41) of white key 0, and nothing beside it.
    EXPECT_EQ(picture.pixel(3, 35), kRed);
    EXPECT_EQ(picture.pixel(9, 41), kRed);
    EXPECT_EQ(picture.pixel(2, 35), kWhite);
    EXPECT_EQ(picture.pixel(10, 42), kWhite);

    Release({5, 30});
    EXPECT_THAT(TakeHanded(), ElementsAre(Handed{KeyMessage::kKeyUp, 90}));
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 0)));
    EXPECT_EQ(m_dlg->HeldKeys().keys[0], 0);
    EXPECT_TRUE(KeyWndRepainted());
    EXPECT_EQ(KeyWndPicture().pixel(3, 35), kWhite);
}

TEST_F(MainDlgPanelsTest, BlackKeysPlayWithTheShiftsOfTheWindow)
{
    m_dlg->Session().Voice().keyShift = 2;
    Press({10, 20}); // the black key of S, note 49
    Release({10, 20});
    Press({178, 10}); // the cut-off black key, note 73
    Release({178, 10});
    EXPECT_THAT(TakeMessages(),
                ElementsAre(Note(51, 100), Note(51, 0), Note(75, 100), Note(75, 0)));
    for (std::uint8_t key : m_dlg->HeldKeys().keys)
        EXPECT_EQ(key, 0);
}

TEST_F(MainDlgPanelsTest, DragToAnotherKeyEndsTheFirstKeyOnly)
{
    Press({5, 30});
    SendMouse(m_keyWnd, QEvent::MouseMove, Qt::NoButton, {30, 30}, Qt::LeftButton);
    SendMouse(m_keyWnd, QEvent::MouseMove, Qt::NoButton, {40, 10}, Qt::LeftButton);
    Release({40, 10});
    EXPECT_THAT(TakeHanded(),
                ElementsAre(Handed{KeyMessage::kKeyDown, 90}, Handed{KeyMessage::kKeyUp, 90}));
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 100), Note(48, 0)));
    for (std::uint8_t key : m_dlg->HeldKeys().keys)
        EXPECT_EQ(key, 0);
}

TEST_F(MainDlgPanelsTest, PressOnNoKeyHandsCodeZeroAndSoundsNothing)
{
    Press({16, 27}); // white key 1, then released: the code is 0 again
    Release({16, 27});
    TakeHanded();
    TakeMessages();
    for (QPoint noKey : {QPoint(180, 10), QPoint(12, 30)}) {
        Press(noKey);
        Release(noKey);
        EXPECT_THAT(TakeHanded(),
                    ElementsAre(Handed{KeyMessage::kKeyDown, 0}, Handed{KeyMessage::kKeyUp, 0}))
            << noKey.x() << "," << noKey.y();
    }
    // The second press of a double click plays nothing either.
    Press({5, 30});
    Release({5, 30});
    SendMouse(m_keyWnd, QEvent::MouseButtonDblClick, Qt::LeftButton, {5, 30}, Qt::LeftButton);
    Release({5, 30});
    EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 100), Note(48, 0)));
    for (std::uint8_t key : m_dlg->HeldKeys().keys)
        EXPECT_EQ(key, 0);
}

TEST_F(MainDlgPanelsTest, RightPressOnAPanelOpensTheMenuAtThePressPoint)
{
    struct PanelCase {
        QWidget* panel;
        QPoint origin; // where the panel lies in the window's client area
    };
    const PanelCase panels[] = {{m_keyWnd, {50, 10}}, {m_dlg->LcdWnd(), {241, 10}}};
    for (const PanelCase& c : panels) {
        Observed().m_menuPoints.clear();
        Click(c.panel, {10, 10}, Qt::RightButton);
        EXPECT_THAT(Observed().m_menuPoints,
                    ElementsAre(m_dlg->mapToGlobal(c.origin + QPoint(10, 10))))
            << c.origin.x();
    }
    EXPECT_THAT(TakeHanded(), IsEmpty());
    EXPECT_THAT(TakeMessages(), IsEmpty());
}
