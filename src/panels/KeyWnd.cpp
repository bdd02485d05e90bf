#include "panels/KeyWnd.h"

#include "panels/KeyLayout.h"
#include "panels/PanelImage.h"
#include "panels/PanelOwner.h"
#include "play/KeyStateTable.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kWhiteSlots = KeyStateTable::kFirstBlack;

} // namespace

CKeyWnd::CKeyWnd(CPanelOwner* owner, QWidget* parent, const std::uint8_t* whiteKeys,
                 const std::uint8_t* blackKeys)
    : QWidget(parent), m_whiteKeys(whiteKeys), m_blackKeys(blackKeys), m_owner(owner),
      m_keyboard(ToImage(MakeKeyboardPicture())), m_marker(ToImage(MakeMarkerPicture()))
{
    setFixedSize(kKeyboardWidth, kKeyboardHeight);
    // The picture covers the whole view; there is no background to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CKeyWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Whole-pixel scaling on high-density screens keeps the picture crisp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(0, 0, m_keyboard);
    for (int slot = 0; slot < KeyStateTable::kSlots; ++slot) {
        const std::uint8_t* flags = slot < kWhiteSlots ? m_whiteKeys : m_blackKeys;
        const int index = slot < kWhiteSlots ? slot : slot - kWhiteSlots;
        if (flags == nullptr || flags[index] != 1) continue;
        const PixelPoint origin = MarkerOrigin(slot);
        painter.drawImage(origin.x, origin.y, m_marker);
    }
}

void CKeyWnd::mousePressEvent(QMouseEvent* event)
{
    // Accepted whatever the button, so that no press reaches the main window below.
    event->accept();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
}

void CKeyWnd::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton) OnLButtonUp();
}

void CKeyWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click plays nothing; its release still hands on a key-up.
    event->accept();
}

void CKeyWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // The right press has opened the menu already.
    event->accept();
}

void CKeyWnd::OnLButtonDown(const QPoint& point)
{
    // A press on no key keeps the last code, which is 0 after every release.
    const int keyCode = KeyCodeAt(point.x(), point.y());
    if (keyCode != 0) m_lastKeyCode = keyCode;
    HandKeyMessage(KeyMessage::kKeyDown);
    grabMouse();
}

void CKeyWnd::OnLButtonUp()
{
    releaseMouse();
    HandKeyMessage(KeyMessage::kKeyUp);
    m_lastKeyCode = 0;
}

void CKeyWnd::OnRButtonDown(const QPoint& point)
{
    if (m_owner != nullptr) m_owner->ShowPopupMenu(mapToGlobal(point));
}

void CKeyWnd::HandKeyMessage(std::uint32_t message)
{
    if (m_owner == nullptr) return;
    KeyMessage key;
    key.message = message;
    key.keyCode = m_lastKeyCode;
    // Bit 30 clear, so the hook never takes it for a repeat; the hook knows it by this value.
    key.keyData = KeyMessage::kPictureKeyData;
    m_owner->PreTranslateMessage(key);
}
