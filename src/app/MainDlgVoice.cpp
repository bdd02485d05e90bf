// The voice controls of the main window: device, channel, instrument and bank, volume, pitch
// bend, pan, reverb, chorus and key shift, each handed to the session, which sends it at once.
#include "app/MainDlg.h"

#include "app/DeviceListRefresh.h"
#include "panels/LcdWnd.h"
#include "platform/Trackbar.h"
#include "platform/UpDown.h"
#include "res/DialogTemplates.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

void CMainDlg::ConnectControls()
{
    new CDeviceListRefresh(m_deviceList, [this] { RefreshDeviceList(); });
    connect(m_deviceList, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeDevice(); });
    connect(m_channelList, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeChannel(); });
    connect(m_programList, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeProgram(); });
    connect(m_controls.Get<QLineEdit>(kIdcBankMsb), &QLineEdit::textChanged, this,
            [this] { OnChangeBankMsb(); });
    connect(m_controls.Get<QLineEdit>(kIdcBankLsb), &QLineEdit::textChanged, this,
            [this] { OnChangeBankLsb(); });
    // A trackbar notifies at every step the user makes and again when the action ends; a
    // position that the program sets notifies nobody. Each notification re-reads the control.
    for (CTrackbar* trackbar : {m_volumeSlider, m_pitchSlider})
        connect(trackbar, &CTrackbar::Scrolled, this, [this, trackbar] { OnVScroll(trackbar); });
    for (CUpDown* upDown : {m_shiftSpin, m_velocitySpin})
        connect(upDown, &CUpDown::Scrolled, this, [this, upDown] { OnVScroll(upDown); });
    for (CUpDown* upDown : {m_panSpin, m_reverbSpin, m_chorusSpin})
        connect(upDown, &CUpDown::Scrolled, this, [this, upDown] { OnHScroll(upDown); });
    connect(m_controls.Get<QPushButton>(kIdcPitchReset), &QPushButton::clicked, this,
            [this] { OnPitchReset(); });
    for (int id = kIdcOctave0; id < kIdcOctave0 + 5; ++id)
        connect(m_controls.Get<QAbstractButton>(id), &QAbstractButton::clicked, this,
                [this] { OnOctave(); });
}

void CMainDlg::OnSelchangeDevice()
{
    ShowResult(m_session.ChooseDevice(m_deviceList->currentIndex()));
}

void CMainDlg::OnSelchangeChannel()
{
    m_session.ChooseChannel(m_channelList->currentIndex() + 1);
}

void CMainDlg::OnSelchangeProgram()
{
    m_session.ChooseProgram(m_programList->currentIndex() + 1);
}

void CMainDlg::OnChangeBankMsb()
{
    m_session.SetBankMsbText(m_controls.Get<QLineEdit>(kIdcBankMsb)->text().toStdString());
}

void CMainDlg::OnChangeBankLsb()
{
    m_session.SetBankLsbText(m_controls.Get<QLineEdit>(kIdcBankLsb)->text().toStdString());
}

void CMainDlg::OnVScroll(QObject* control)
{
    // The thumb's position: while a move is being notified the slider's value still lags it.
    if (control == m_volumeSlider)
        m_session.SetVolume(127 - m_volumeSlider->sliderPosition());
    else if (control == m_pitchSlider)
        m_session.SetPitchBend(16383 - m_pitchSlider->sliderPosition());
    else if (control == m_shiftSpin)
        m_session.SetKeyShift(m_shiftSpin->GetPos());
}

void CMainDlg::OnHScroll(QObject* control)
{
    if (control == m_panSpin)
        m_session.SetPan(m_panSpin->GetPos());
    else if (control == m_chorusSpin)
        m_session.SetChorus(m_chorusSpin->GetPos());
    else if (control == m_reverbSpin)
        m_session.SetReverb(m_reverbSpin->GetPos());
}

void CMainDlg::OnPitchReset()
{
    {
        // Setting the position from the program notifies nobody.
        const QSignalBlocker block(m_pitchSlider);
        m_pitchSlider->setValue(8191);
    }
    m_session.ResetPitch();
}

void CMainDlg::InvalidateLcdWnd()
{
    if (m_pLcdWnd) m_pLcdWnd->update();
}
