#pragma once

#include <QSlider>

// A trackbar: a slider whose position 0 is at the top (or the left), with no tick marks, and
// whose page is a fifth of its range, as the platform's trackbars have it. Left and Up step
// towards position 0, Right and Down away from it, whatever its orientation.
//
// It emits Scrolled() at every scroll notification that a user's action gives: each line or
// page step (a key, a click in the track and its repeats while the button is held, the wheel)
// and each step of a drag; then, when the action ends, once more for the thumb's final place
// after a drag and once for the end of the scroll (the release of the mouse button that was
// pressed on the control, or of a direction key, or at once after a turn of the wheel that
// stepped). A position that the program sets emits
// nothing.
class CTrackbar : public QSlider {
    Q_OBJECT
public:
    CTrackbar(Qt::Orientation orientation, QWidget* parent);

signals:
    void Scrolled();

protected:
    void sliderChange(SliderChange change) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // A fifth of the range, at least 1.
    int FifthOfRange() const;

    bool m_leftPressed = false;  // the left button went down on this control and is still down
    bool m_thumbTracked = false; // the thumb was dragged since that press
    int m_actions = 0;           // the scroll notifications given so far
};
