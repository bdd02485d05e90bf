#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

class CPanelOwner;

// The piano picture: 15 white and 11 black keys, a red square on every held key, played with
// the mouse. A left press hands the owner's pre-translation hook the key-down message of the
// key under the pointer, its release the matching key-up, wherever the pointer is by then. A
// right press opens the owner's popup menu. The flags belong to the owner; the view reads them
// when it paints and is repainted by update().
class CKeyWnd : public QWidget {
    Q_OBJECT

public:
    // whiteKeys: KeyStateTable slots 0-14; blackKeys: slots 15-29. Any may be null.
    explicit CKeyWnd(CPanelOwner* owner = nullptr, QWidget* parent = nullptr,
                     const std::uint8_t* whiteKeys = nullptr,
                     const std::uint8_t* blackKeys = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnLButtonDown(const QPoint& point);
    void OnLButtonUp();
    void OnRButtonDown(const QPoint& point);
    void HandKeyMessage(std::uint32_t message);

    const std::uint8_t* m_whiteKeys;
    const std::uint8_t* m_blackKeys;
    CPanelOwner* m_owner;
    int m_lastKeyCode = 0; // the key pressed with the mouse; 0 when none
    QImage m_keyboard;
    QImage m_marker;
};
