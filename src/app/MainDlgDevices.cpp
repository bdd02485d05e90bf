// The main window's device list follows the ports there are: the session reads them again
// each time the list opens, and the list is filled anew from what it lists.
#include "app/MainDlg.h"

#include <QComboBox>

void CMainDlg::RefreshDeviceList()
{
    SessionResult opened;
    if (!m_session.RefreshDevices(opened)) return;
    {
        const QSignalBlocker block(m_deviceList);
        const CMidiOut& port = m_session.Port();
        m_deviceList->clear();
        for (int i = 0; i <= port.DeviceCount(); ++i)
            m_deviceList->insertItem(i, QString::fromStdString(port.DeviceName(i)));
        m_deviceList->setCurrentIndex(m_session.DeviceIndex());
    }
    ShowResult(opened);
}
