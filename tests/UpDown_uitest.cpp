/*
 * Drives a CUpDown and the line edit that is its buddy with mouse and key events, and checks what
 * it reports. The fixture starts at position 5 in the range 0 to 10, and its Scrolled handler adds
 * the position read at that moment to m_seen. A single step that moves gives two entries, the new
 * position and then the same position marked as ended; a step against a limit gives just the ended
 * one.
 */
#include "platform/UpDown.h"
#include "support/UserInput.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QToolButton>

#include <gmock/gmock.h>

#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// What a listener of Scrolled sees: the position at each notification, and whether it ended
// the step.
struct Notification {
    int pos;
    bool ended;
    bool operator==(const Notification&) const = default;
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages, which
// would otherwise show the struct as raw bytes.
void PrintTo(const Notification& n, std::ostream* out)
{
    *out << n.pos << (n.ended ? " ended" : "");
}

class UpDownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(200, 100);
        m_buddy = new QLineEdit(&m_window);
        m_upDown = new CUpDown(Qt::Horizontal, &m_window);
        m_upDown->setGeometry(60, 0, 30, 20);
        m_upDown->SetBuddy(m_buddy, true);
        m_upDown->SetRange(0, 10);
        m_upDown->SetPos(5);
        QObject::connect(m_upDown, &CUpDown::Scrolled, m_upDown, [this](bool ended) {
            m_seen.push_back({m_upDown->GetPos(), ended});
        });
        m_window.show();
    }

    // Gives null when no button has that arrow. The callers use the result at once, so ask only
    // for an arrow the horizontal control has.
    QToolButton* Arrow(Qt::ArrowType type) const
    {
        for (QToolButton* button : m_upDown->findChildren<QToolButton*>())
            if (button->arrowType() == type) return button;
        return nullptr;
    }
    void PressArrow(Qt::ArrowType type)
    {
        QToolButton* arrow = Arrow(type);
        // In Qt a press event counts its own button among the held ones and a release event does
        // not, hence NoButton in ReleaseArrow.
        SendMouse(arrow, QEvent::MouseButtonPress, Qt::LeftButton, arrow->rect().center(),
                  Qt::LeftButton);
    }
    void ReleaseArrow(Qt::ArrowType type)
    {
        QToolButton* arrow = Arrow(type);
        SendMouse(arrow, QEvent::MouseButtonRelease, Qt::LeftButton, arrow->rect().center(),
                  Qt::NoButton);
    }

    QWidget m_window;
    QLineEdit* m_buddy = nullptr;
    CUpDown* m_upDown = nullptr;
    std::vector<Notification> m_seen;
};

} // namespace

TEST_F(UpDownTest, AnArrowStepsAtThePressAndEndsTheStepAtTheRelease)
{
    PressArrow(Qt::RightArrow);
    EXPECT_THAT(m_seen, ElementsAre(Notification{6, false}));
    EXPECT_EQ(m_buddy->text(), "6");
    ReleaseArrow(Qt::RightArrow);
    EXPECT_THAT(m_seen, ElementsAre(Notification{6, false}, Notification{6, true}));

    m_seen.clear();
    Click(Arrow(Qt::LeftArrow), Arrow(Qt::LeftArrow)->rect().center());
    EXPECT_THAT(m_seen, ElementsAre(Notification{5, false}, Notification{5, true}));
}

TEST_F(UpDownTest, AtTheEndOfTheRangeOnlyTheEndIsNotified)
{
    struct EndCase {
        int pos;
        Qt::ArrowType arrow;
    };
    for (const EndCase& c : {EndCase{10, Qt::RightArrow}, EndCase{0, Qt::LeftArrow}}) {
        m_upDown->SetPos(c.pos);
        m_seen.clear();
        Click(Arrow(c.arrow), Arrow(c.arrow)->rect().center());
        // Step meets the same limit without the mouse, so the click and the call leave one entry
        // each: at 10, twice {10, ended}.
        m_upDown->Step(c.arrow == Qt::RightArrow ? +1 : -1);
        EXPECT_THAT(m_seen, ElementsAre(Notification{c.pos, true}, Notification{c.pos, true}))
            << c.pos;
    }
}

TEST_F(UpDownTest, ProgramSetPositionsNotifyNobody)
{
    m_upDown->SetPos(7);
    m_upDown->SetRange(0, 3); // clamps the position to 3
    EXPECT_EQ(m_upDown->GetPos(), 3);
    EXPECT_EQ(m_buddy->text(), "3");
    EXPECT_THAT(m_seen, IsEmpty());
}

TEST_F(UpDownTest, ArrowKeysInTheBuddyStep)
{
    QApplication::setActiveWindow(&m_window);
    m_window.activateWindow();
    m_buddy->setFocus();
    TypeKey(x11::kUp, Qt::Key_Up, "");
    TypeKey(x11::kDown, Qt::Key_Down, "");
    TypeKey(x11::kDown, Qt::Key_Down, "");
    EXPECT_THAT(m_seen,
                ElementsAre(Notification{6, false}, Notification{6, true}, Notification{5, false},
                            Notification{5, true}, Notification{4, false}, Notification{4, true}));
    EXPECT_EQ(m_buddy->text(), "4");
}

TEST_F(UpDownTest, AHeldArrowRepeatsItsStepAndEndsOnceAtTheRelease)
{
    PressArrow(Qt::RightArrow);
    QElapsedTimer held;
    held.start();
    // The press itself steps to 6 and the repeats go on to 7 and 8; the time limit keeps a control
    // that does not repeat from hanging the test.
    while (m_upDown->GetPos() < 8 && held.elapsed() < 5000)
        QApplication::processEvents();
    ReleaseArrow(Qt::RightArrow);
    // Steps to 6, 7 and 8 and the end make four entries; another repeat may slip in before the
    // release. Stopping here also keeps back() off an empty list.
    ASSERT_GE(m_seen.size(), 4u);
    for (std::size_t i = 0; i + 1 < m_seen.size(); ++i)
        EXPECT_EQ(m_seen[i], (Notification{6 + static_cast<int>(i), false})) << i;
    EXPECT_TRUE(m_seen.back().ended);
    // Nothing more once the arrow is up.
    const std::size_t seen = m_seen.size();
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 400)
        QApplication::processEvents();
    EXPECT_EQ(m_seen.size(), seen);
}
