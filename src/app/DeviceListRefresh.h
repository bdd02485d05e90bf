#pragma once

#include <QObject>

#include <functional>

class QComboBox;

// Calls refresh just before a combo box's list drops down (a press of the mouse, or a key
// that opens it), so that what it lists is read at that moment.
class CDeviceListRefresh : public QObject {
public:
    CDeviceListRefresh(QComboBox* list, std::function<void()> refresh);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_refresh;
};
