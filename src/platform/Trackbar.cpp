#include "platform/Trackbar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The keys a trackbar moves with; releasing one ends the scroll.
bool IsDirectionKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

CTrackbar::CTrackbar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
    setTickPosition(QSlider::NoTicks);
    const bool vertical = orientation == Qt::Vertical;
    setInvertedAppearance(vertical);
    setInvertedControls(vertical);
    setPageStep(FifthOfRange());
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderNoAction) return;
        if (action == QAbstractSlider::SliderMove && isSliderDown()) m_thumbTracked = true;
        ++m_actions;
        emit Scrolled();
    });
}

void CTrackbar::sliderChange(SliderChange change)
{
    if (change == SliderRangeChange) setPageStep(FifthOfRange());
    QSlider::sliderChange(change);
}

int CTrackbar::FifthOfRange() const
{
    const long long range = static_cast<long long>(maximum()) - minimum();
    return static_cast<int>(std::clamp(range / 5, 1LL, 1LL << 30));
}

void CTrackbar::keyPressEvent(QKeyEvent* event)
{
    // A vertical slider whose controls are inverted would step Left and Right the other way.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        triggerAction(event->key() == Qt::Key_Left ? SliderSingleStepSub : SliderSingleStepAdd);
        event->accept();
        return;
    }
    QSlider::keyPressEvent(event);
}

void CTrackbar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = true;
        m_thumbTracked = false;
    }
    QSlider::mousePressEvent(event);
}

void CTrackbar::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_leftPressed) return;
    m_leftPressed = false;
    if (m_thumbTracked) emit Scrolled(); // the thumb's final place
    m_thumbTracked = false;
    emit Scrolled(); // the end of the scroll
}

void CTrackbar::keyReleaseEvent(QKeyEvent* event)
{
    // A held key's repeats end no scroll; only the key's last release does.
    if (IsDirectionKey(event->key())) {
        if (!event->isAutoRepeat()) emit Scrolled();
        event->accept();
        return;
    }
    QSlider::keyReleaseEvent(event);
}

void CTrackbar::wheelEvent(QWheelEvent* event)
{
    // A turn of the wheel is a whole scroll: its steps, then its end.
    const int before = m_actions;
    QSlider::wheelEvent(event);
    if (m_actions != before) emit Scrolled();
}
