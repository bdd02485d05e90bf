#include "platform/UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

CUpDown::CUpDown(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_up(new QToolButton(this)),
      m_down(new QToolButton(this))
{
    const bool vertical = orientation == Qt::Vertical;
    m_up->setArrowType(vertical ? Qt::UpArrow : Qt::RightArrow);
    m_down->setArrowType(vertical ? Qt::DownArrow : Qt::LeftArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(6, 6));
    }
    connect(m_up, &QToolButton::clicked, this, [this] { StepBy(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { StepBy(-1); });
    connect(m_up, &QToolButton::released, this, [this] { emit Scrolled(true); });
    connect(m_down, &QToolButton::released, this, [this] { emit Scrolled(true); });
    setFocusPolicy(Qt::NoFocus);
}

void CUpDown::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    if (m_orientation == Qt::Vertical) {
        m_up->setGeometry(0, 0, w, h / 2);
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
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
