#pragma once

#include <QTimer>
#include <QWidget>

class QLineEdit;
class QToolButton;

// An up-down control: two arrow buttons that step a position within a range. A vertical one
// steps up with its upper arrow, a horizontal one up with its right arrow. With a buddy box it
// writes its position there as an integer, and the arrow keys step it while the box has the
// focus.
//
// A user's step emits Scrolled(false) at once and Scrolled(true) when the step ends (the arrow
// is released), as scroll notifications do; positions set by the program emit nothing. An
// arrow steps when it is pressed and, held, repeats the step; a step past the end of the range
// changes nothing and emits only Scrolled(true) at the release.
class CUpDown : public QWidget {
    Q_OBJECT
public:
    CUpDown(Qt::Orientation orientation, QWidget* parent);

    void SetRange(int minimum, int maximum);
    void SetPos(int position);
    int GetPos() const { return m_pos; }
    int Minimum() const { return m_min; }
    int Maximum() const { return m_max; }
    Qt::Orientation Orientation() const { return m_orientation; }

    void SetBuddy(QLineEdit* buddy, bool arrowKeys);
    QLineEdit* Buddy() const { return m_buddy; }

    // Steps as a click on an arrow does (+1 or -1), with both notifications.
    void Step(int delta);

signals:
    void Scrolled(bool ended);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StepBy(int delta);
    void ShowPos();
    void PressArrow(int delta);
    void ReleaseArrow();

    Qt::Orientation m_orientation;
    QToolButton* m_up;
    QToolButton* m_down;
    QLineEdit* m_buddy = nullptr;
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_heldDelta = 0; // the step of the arrow held with the mouse; 0 when none is
    QTimer m_repeat;
};
