// The voice controls of the main window: device, channel, instrument and bank, volume, pitch
// bend, pan, reverb, chorus and key shift. Each change goes to the port at once.
#include "app/MainDlg.h"

#include "app/DeviceListRefresh.h"
#include "panels/KeyWnd.h"
#include "panels/LcdWnd.h"
#include "platform/Trackbar.h"
#include "platform/UpDown.h"
#include "play/BankText.h"
#include "res/DialogTemplates.h"
#include "settings/SettingsFile.h"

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
    m_deviceIndex = m_deviceList->currentIndex();
    if (!m_midiOut.Open(m_deviceIndex)) return;
    m_midiOut.SelectVoice(m_voice.program, m_voice.bankMsb, m_voice.bankLsb, m_voice.channel);
    m_midiOut.SetVolume(m_voice.volume, m_voice.channel);
    m_midiOut.SetPan(m_voice.pan, m_voice.channel);
    m_midiOut.PitchBend(m_voice.pitchBend, m_voice.channel);
    SaveDeviceIndex(m_iniPath, m_deviceIndex);
}

void CMainDlg::OnSelchangeChannel()
{
    m_midiOut.AllSoundOff(m_voice.channel);
    m_voice.channel = static_cast<std::int8_t>(m_channelList->currentIndex() + 1);
    m_midiOut.SelectVoice(m_voice.program, m_voice.bankMsb, m_voice.bankLsb, m_voice.channel);
    m_midiOut.SetVolume(m_voice.volume, m_voice.channel);
    m_midiOut.SetPan(m_voice.pan, m_voice.channel);
    m_midiOut.PitchBend(m_voice.pitchBend, m_voice.channel);
}

void CMainDlg::OnSelchangeProgram()
{
    m_midiOut.AllSoundOff(m_voice.channel);
    m_keyState.Clear();
    m_voice.program = static_cast<std::uint8_t>(m_programList->currentIndex() + 1);
    m_midiOut.SelectVoice(m_voice.program, m_voice.bankMsb, m_voice.bankLsb, m_voice.channel);
    InvalidateKeyWnd();
    InvalidateLcdWnd();
}

void CMainDlg::OnChangeBankMsb()
{
    if (!m_pLcdWnd) return;
    UpdateData(true);
    m_voice.bankMsb = static_cast<std::int8_t>(BankFromText(m_bankMsbText));
    m_midiOut.SelectVoice(m_voice.program, m_voice.bankMsb, m_voice.bankLsb, m_voice.channel);
}

void CMainDlg::OnChangeBankLsb()
{
    if (!m_pLcdWnd) return;
    UpdateData(true);
    m_voice.bankLsb = static_cast<std::int8_t>(BankFromText(m_bankLsbText));
    m_midiOut.SelectVoice(m_voice.program, m_voice.bankMsb, m_voice.bankLsb, m_voice.channel);
}

void CMainDlg::OnVScroll(QObject* control)
{
    // The thumb's position: while a move is being notified the slider's value still lags it.
    const int channel0 = m_voice.channel - 1;
    if (control == m_volumeSlider) {
        m_voice.volume = static_cast<std::int8_t>((127 - m_volumeSlider->sliderPosition()) & 0xFF);
        m_midiOut.SetVolume(m_voice.volume, m_voice.channel);
        InvalidateLcdWnd();
        RecordStep(static_cast<std::uint8_t>(0xB0 + channel0), 0x07,
                   static_cast<std::uint8_t>(m_voice.volume));
    } else if (control == m_pitchSlider) {
        m_voice.pitchBend = static_cast<std::int16_t>(16383 - m_pitchSlider->sliderPosition());
        m_midiOut.PitchBend(m_voice.pitchBend, m_voice.channel);
        InvalidateLcdWnd();
        RecordStep(static_cast<std::uint8_t>(0xE0 + channel0),
                   static_cast<std::uint8_t>(m_voice.pitchBend & 0x7F),
                   static_cast<std::uint8_t>((m_voice.pitchBend >> 7) & 0x7F));
    } else if (control == m_shiftSpin) {
        m_voice.keyShift = static_cast<std::int8_t>(m_shiftSpin->GetPos());
        m_midiOut.AllSoundOff(m_voice.channel);
    }
}

void CMainDlg::OnHScroll(QObject* control)
{
    if (control == m_panSpin) {
        m_voice.pan = static_cast<std::int8_t>(m_panSpin->GetPos() & 0xFF);
        m_midiOut.SetPan(m_voice.pan, m_voice.channel);
    } else if (control == m_chorusSpin) {
        m_voice.chorus = static_cast<std::int8_t>(m_chorusSpin->GetPos() & 0xFF);
        m_midiOut.SetChorus(m_voice.chorus, m_voice.channel);
    } else if (control == m_reverbSpin) {
        m_voice.reverb = static_cast<std::int8_t>(m_reverbSpin->GetPos() & 0xFF);
        m_midiOut.SetReverb(m_voice.reverb, m_voice.channel);
    } else {
        return;
    }
    InvalidateLcdWnd();
}

void CMainDlg::OnPitchReset()
{
    {
        // Setting the position from the program notifies nobody.
        const QSignalBlocker block(m_pitchSlider);
        m_pitchSlider->setValue(8191);
    }
    m_voice.pitchBend = 8192;
    m_midiOut.PitchBend(8192, m_voice.channel);
    InvalidateLcdWnd();
    RecordStep(static_cast<std::uint8_t>(0xE0 + m_voice.channel - 1), 0x00, 0x40);
}

void CMainDlg::InvalidateLcdWnd()
{
    if (m_pLcdWnd) m_pLcdWnd->update();
}
