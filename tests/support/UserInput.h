#pragma once

// What a user does to the windows, delivered as Qt delivers it, and a way to see which widgets
// are repainted afterwards.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>

#include <gtest/gtest.h>

// X11 keycodes of the keys the tests press.
namespace x11 {
constexpr int kBackspace = 22;
constexpr int kUp = 111;
constexpr int kPageUp = 112;
constexpr int kLeft = 113;
constexpr int kRight = 114;
constexpr int kDown = 116;
constexpr int kKeypad1 = 87;
constexpr int kKeypad2 = 88;
constexpr int kKeypad3 = 89;
constexpr int kKeypad5 = 84;
} // namespace x11

// A press and a release of a key, delivered to the widget that has the focus, as from the
// window system (the X11 keycode as native scan code).
inline void TypeKey(int keycode, Qt::Key key, const QString& text,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers, static_cast<quint32>(keycode), 0, 0, text);
        QApplication::sendEvent(target, &event);
    }
}

inline void TypeKeypadDigit(int keycode, char digit)
{
    TypeKey(keycode, static_cast<Qt::Key>(Qt::Key_0 + (digit - '0')), QString(QChar(digit)),
            Qt::KeypadModifier);
}

// A mouse event at a point of the widget. held is the state of the buttons after the event.
inline void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint point,
                      Qt::MouseButtons held)
{
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Click(QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(widget, QEvent::MouseButtonPress, button, point, button);
    SendMouse(widget, QEvent::MouseButtonRelease, button, point, Qt::NoButton);
}

// Where the slider's thumb is drawn now, in the slider's pixels.
inline QRect SliderHandleRect(const QSlider* slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = slider->orientation() == Qt::Horizontal
                            ? slider->invertedAppearance() != (option.direction == Qt::RightToLeft)
                            : !slider->invertedAppearance();
    option.direction = Qt::LeftToRight;
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    if (slider->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                           slider);
}

// Grabs the thumb with the left button, moves it by each vertical offset in turn (measured from
// where it was grabbed) and lets it go at the last one.
inline void DragSliderThumb(QSlider* slider, std::initializer_list<int> offsets)
{
    const QPoint grab = SliderHandleRect(slider).center();
    SendMouse(slider, QEvent::MouseButtonPress, Qt::LeftButton, grab, Qt::LeftButton);
    QPoint at = grab;
    for (int offset : offsets) {
        at = grab + QPoint(0, offset);
        SendMouse(slider, QEvent::MouseMove, Qt::NoButton, at, Qt::LeftButton);
    }
    SendMouse(slider, QEvent::MouseButtonRelease, Qt::LeftButton, at, Qt::NoButton);
}

// Counts the paint events a widget receives.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count() const { return m_count; }
    void Reset() { m_count = 0; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++m_count;
        return false;
    }

private:
    int m_count = 0;
};
