/*
 * Filters a combo box's events and calls the refresh callback on a left press or an opening key,
 * before the box itself handles the event.
 */
#include "app/DeviceListRefresh.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>

CDeviceListRefresh::CDeviceListRefresh(QComboBox* list, std::function<void()> refresh)
    : QObject(list), m_refresh(std::move(refresh))
{
    list->installEventFilter(this);
}

bool CDeviceListRefresh::eventFilter(QObject*, QEvent* event)
{
    bool opens = false;
    if (event->type() == QEvent::MouseButtonPress) {
        opens = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keys with which a combo box opens its list.
        opens = key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space ||
                ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
                 (key->modifiers() & Qt::AltModifier));
    }
    if (opens) m_refresh();
    // False passes the event on, so the box still opens its list, after the refresh has run.
    return false;
}
