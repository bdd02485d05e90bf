// The main window's device list follows the ports there are: read again each time it opens.
#include "app/MainDlg.h"

#include "settings/SettingsFile.h"

#include <QComboBox>

#include <algorithm>

void CMainDlg::RefreshDeviceList()
{
    const std::string chosen = m_midiOut.DeviceName(m_deviceIndex);
    if (!m_midiOut.RefreshDevices()) return;
    int position = -1;
    for (int i = 0; i <= m_midiOut.DeviceCount() && position < 0; ++i)
        if (m_midiOut.DeviceName(i) == chosen) position = i;
    {
        const QSignalBlocker block(m_deviceList);
        m_deviceList->clear();
        for (int i = 0; i <= m_midiOut.DeviceCount(); ++i)
            m_deviceList->insertItem(i, QString::fromStdString(m_midiOut.DeviceName(i)));
        m_deviceList->setCurrentIndex(std::max(position, 0));
    }
    if (position < 0) {
        // The chosen device went: the mapper takes its place, as at start-up.
        OnSelchangeDevice();
        return;
    }
    // The settings name the device by its place in the list, which may have moved.
    if (position != m_deviceIndex) {
        m_deviceIndex = position;
        SaveDeviceIndex(m_iniPath, m_deviceIndex);
    }
}
