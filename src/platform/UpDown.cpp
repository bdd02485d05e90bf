/*
 * Turns mouse presses on two arrow buttons, Up and Down keys in the buddy box and calls to Step()
 * into changes of one integer position. Each user step runs through StepBy(), which clamps it,
 * rewrites the buddy's text and emits Scrolled(false). The mouse path goes from the event filter
 * to PressArrow(), on to the repeat timer, and ends in ReleaseArrow(); m_heldDelta tells these
 * which arrow is held. SetRange() and SetPos() move the position without a signal.
 */
#include "platform/UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>

namespace {

// A held arrow repeats its step after this delay, then at this interval.
constexpr int kRepeatDelayMs = 300;
constexpr int kRepeatIntervalMs = 100;

} // namespace

CUpDown::CUpDown(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_up(new QToolButton(this)),
      m_down(new QToolButton(this))
{
    const bool vertical = orientation == Qt::Vertical;
    m_up->setArrowType(vertical ? Qt::UpArrow : Qt::RightArrow);
    m_down->setArrowType(vertical ? Qt::DownArrow : Qt::LeftArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(6, 6));
        // The arrows step at the press, not at the click that a button reports at the release.
        button->installEventFilter(this);
    }
    m_repeat.setSingleShot(false);
    connect(&m_repeat, &QTimer::timeout, this, [this] {
        // The first timeout comes after the longer delay, so a held arrow steps at about 0, 300,
        // 400 and 500 ms.
        m_repeat.setInterval(kRepeatIntervalMs);
        // While the pointer is off the held arrow the repeat pauses.
        QToolButton* held = m_heldDelta > 0 ? m_up : m_down;
        if (held->isDown()) StepBy(m_heldDelta);
    });
    setFocusPolicy(Qt::NoFocus);
}

void CUpDown::PressArrow(int delta)
{
    m_heldDelta = delta;
    StepBy(delta);
    // Starting with the delay also undoes the shorter interval that an earlier hold left in the
    // timer.
    m_repeat.start(kRepeatDelayMs);
}

void CUpDown::ReleaseArrow()
{
    if (m_heldDelta == 0) return;
    m_repeat.stop();
    m_heldDelta = 0;
    emit Scrolled(true);
}

void CUpDown::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    if (m_orientation == Qt::Vertical) {
        m_up->setGeometry(0, 0, w, h / 2);
        // The lower arrow takes the odd pixel: a height of 17 gives 8 and 9.
        m_down->setGeometry(0, h / 2, w, h - h / 2);
    } else {
        m_down->setGeometry(0, 0, w / 2, h);
        m_up->setGeometry(w / 2, 0, w - w / 2, h);
    }
}

void CUpDown::SetRange(int minimum, int maximum)
{
    m_min = minimum;
    m_max = maximum;
    // std::clamp needs its lower bound first, so a range given as 127 to 0 is put in order here;
    // m_min and m_max keep it as given.
    m_pos = std::clamp(m_pos, std::min(m_min, m_max), std::max(m_min, m_max));
    ShowPos();
}

void CUpDown::SetPos(int position)
{
    m_pos = std::clamp(position, std::min(m_min, m_max), std::max(m_min, m_max));
    ShowPos();
}

void CUpDown::SetBuddy(QLineEdit* buddy, bool arrowKeys)
{
    m_buddy = buddy;
    if (m_buddy && arrowKeys) m_buddy->installEventFilter(this);
    ShowPos();
}

void CUpDown::Step(int delta)
{
    StepBy(delta);
    emit Scrolled(true);
}

void CUpDown::StepBy(int delta)
{
    const int next = std::clamp(m_pos + delta, std::min(m_min, m_max), std::max(m_min, m_max));
    // At 100 in a range of 0 to 100, +1 clamps back to 100 and ends here.
    if (next == m_pos) return;
    m_pos = next;
    ShowPos();
    emit Scrolled(false);
}

void CUpDown::ShowPos()
{
    if (m_buddy) m_buddy->setText(QString::number(m_pos));
}

bool CUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_up || watched == m_down) {
        const QEvent::Type type = event->type();
        // Qt reports the second press of a quick pair as a double-click, so that has to step too.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
            type == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                if (type == QEvent::MouseButtonRelease)
                    ReleaseArrow();
                else if (m_heldDelta == 0)
                    PressArrow(watched == m_up ? +1 : -1);
            }
        }
        // The button still sees the event, to show itself pressed and released.
        return false;
    }
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? +1 : -1);
            // Taken here, so the key does not reach the box.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
