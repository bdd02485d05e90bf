#pragma once

#include <QComboBox>

// A drop-down list as the platform's own: its dropped list shows plain rows (the item's text on
// the window's colours, the current row highlighted), never menu items with a column for a
// check mark, so that a narrow list keeps its whole width for the text; the list drops down at
// most as tall as the control's template says and scrolls past that. The wheel changes the
// selection only while the list has the keyboard focus: a wheel turned over it on the way
// elsewhere goes on to the window below.
class CDropDownList : public QComboBox {
    Q_OBJECT
public:
    // droppedHeight: the height of the box and its dropped list together, in pixels.
    CDropDownList(int droppedHeight, QWidget* parent);

    // The height of one row of the dropped list, in pixels.
    int RowHeight() const;

protected:
    void wheelEvent(QWheelEvent* event) override;
};
