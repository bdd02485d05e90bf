#pragma once

#include <QWidget>

#include <map>
#include <vector>

class QToolButton;

// A flat tool bar of picture buttons, each sending its command id when clicked. A button may
// carry the wrap mark, after which the buttons go on in a new row; a check button stays down
// after a click and comes up at the next. Buttons are the picture's size plus 7 x 7 pixels.
class CButtonBar : public QWidget {
    Q_OBJECT
public:
    struct Button {
        int commandId;
        QIcon icon;
    };

    CButtonBar(QSize pictureSize, const std::vector<Button>& buttons, QWidget* parent);

    QSize ButtonSize() const { return m_buttonSize; }
    // The size the buttons need in one row, as if none were wrapped.
    QSize OneRowSize() const;

    void SetWrap(int index, bool wrap);
    void SetCheckButton(int commandId);
    void EnableButton(int commandId, bool enable);
    bool IsButtonEnabled(int commandId) const;
    bool IsButtonChecked(int commandId) const;
    QToolButton* ButtonOf(int commandId) const;

signals:
    void Command(int commandId);

private:
    void LayOut();

    QSize m_buttonSize;
    std::vector<QToolButton*> m_buttons;
    std::vector<bool> m_wrap;
    std::map<int, QToolButton*> m_byCommand;
};
