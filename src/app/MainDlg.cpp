#include "app/MainDlg.h"

#include "app/AboutDlg.h"
#include "panels/KeyWnd.h"
#include "panels/LcdWnd.h"
#include "platform/ButtonBar.h"
#include "platform/DetectableAutoRepeat.h"
#include "platform/MessageBox.h"
#include "platform/Texts.h"
#include "platform/Trackbar.h"
#include "platform/UpDown.h"
#include "play/InstrumentNames.h"
#include "record/TransportMode.h"
#include "res/DialogTemplates.h"
#include "res/Menus.h"
#include "res/Pictures.h"
#include "settings/SettingsFile.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

namespace {

constexpr const char* kToolBarFailedText =
    PLINKOR_TEXT("Plinkor", "ツールバーの作成に失敗しました。");

// Where start-up places the tool bars, in client pixels.
constexpr QPoint kToolBarPos(325, 90);
constexpr QPoint kPinBarPos(375, 0);

// Where start-up places the panels, in client pixels.
constexpr QRect kKeyWndRect(50, 10, 181, 48);
constexpr QRect kLcdWndRect(241, 10, 83, 67);

} // namespace

CMainDlg::CMainDlg(CMidiBackend& backend, const CClock& clock)
    : QDialog(nullptr), m_midiOut(backend), m_recBuffer(clock), m_clock(clock),
      m_transportTimer(clock,
                       [this](int timerId) {
                           if (timerId == kPlaybackTimer)
                               OnPlaybackTimer();
                           else
                               OnTimer(timerId);
                       }),
      m_transport(m_record, m_recBuffer, clock, m_transportPort, m_transportTimer, *this)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    BuildDialog(this, FindDialogTemplate(kIddMain), m_controls);
    m_hIcon = AppIcon();
    setWindowIcon(m_hIcon);
    DoDataExchange();
    // Every key for this window or its children comes to the pre-translation hook first.
    qApp->installEventFilter(this);
    // A held key then repeats as presses only, so a release is real the moment it arrives.
    RequestDetectableAutoRepeat();
}

CMainDlg::~CMainDlg()
{
    qApp->removeEventFilter(this);
}

void CMainDlg::DoDataExchange()
{
    m_channelList = m_controls.Get<QComboBox>(kIdcChannel);
    m_reverbSpin = m_controls.Get<CUpDown>(kIdcReverb);
    m_chorusSpin = m_controls.Get<CUpDown>(kIdcChorus);
    m_panSpin = m_controls.Get<CUpDown>(kIdcPan);
    m_shiftSpin = m_controls.Get<CUpDown>(kIdcShift);
    m_velocitySpin = m_controls.Get<CUpDown>(kIdcVelocity);
    m_programList = m_controls.Get<QComboBox>(kIdcProgram);
    m_pitchSlider = m_controls.Get<CTrackbar>(kIdcPitch);
    m_volumeSlider = m_controls.Get<CTrackbar>(kIdcVolume);
    m_deviceList = m_controls.Get<QComboBox>(kIdcDevice);
    UpdateData(false);
}

void CMainDlg::UpdateData(bool saveAndValidate)
{
    auto* msb = m_controls.Get<QLineEdit>(kIdcBankMsb);
    auto* lsb = m_controls.Get<QLineEdit>(kIdcBankLsb);
    if (saveAndValidate) {
        m_octave = m_controls.CheckedRadioIndex(kIdcOctave0);
        m_bankLsbText = lsb->text().toStdString();
        m_bankMsbText = msb->text().toStdString();
        return;
    }
    // Writing the boxes from the members notifies nobody.
    m_controls.CheckRadioIndex(kIdcOctave0, m_octave);
    const QSignalBlocker blockLsb(lsb);
    const QSignalBlocker blockMsb(msb);
    lsb->setText(QString::fromStdString(m_bankLsbText));
    msb->setText(QString::fromStdString(m_bankMsbText));
}

bool CMainDlg::CreateToolBars()
{
    std::vector<CButtonBar::Button> buttons;
    for (int command : MainToolbarCommands())
        buttons.push_back({command, CrispIcon(ToolbarPicture(command))});
    m_wndToolBar = new CButtonBar(QSize(16, 15), buttons, this);
    m_wndToolBar->setObjectName(QStringLiteral("toolBar128"));
    // Sized for its six buttons in one row, twice the height of a row; the wrap after the third
    // button then shows them as two rows of three.
    const QSize oneRow = m_wndToolBar->OneRowSize();
    m_wndToolBar->setGeometry(QRect(kToolBarPos, QSize(oneRow.width(), 2 * oneRow.height())));
    m_wndToolBar->SetWrap(2, true);
    connect(m_wndToolBar, &CButtonBar::Command, this, [this](int id) {
        switch (id) {
        case kIdPlay:
            OnPlay();
            break;
        case kIdRecord:
            OnRecord();
            break;
        case kIdStop:
            OnStop();
            break;
        case kIdSave:
            OnSave();
            break;
        case kIdAllNotesOff:
            OnAllNotesOff();
            break;
        case kIdSetup:
            OnSetup();
            break;
        default:
            break;
        }
    });
    m_wndToolBar->EnableButton(kIdSave, false);
    m_wndToolBar->EnableButton(kIdPlay, false);
    m_wndToolBar->show();

    m_wndPinBar = new CButtonBar(QSize(14, 10), {{kIdStayOnTop, PinIcon()}}, this);
    m_wndPinBar->setObjectName(QStringLiteral("toolBar141"));
    m_wndPinBar->setGeometry(QRect(kPinBarPos, m_wndPinBar->OneRowSize()));
    m_wndPinBar->SetCheckButton(kIdStayOnTop);
    connect(m_wndPinBar, &CButtonBar::Command, this, [this](int) { OnStayOnTop(); });
    m_wndPinBar->show();
    return true;
}

bool CMainDlg::OnInitDialog()
{
    if (!CreateToolBars()) {
        ShowMessageBox(kToolBarFailedText);
        return false;
    }

    LoadSettings();

    if (!m_midiOut.CountDevices()) m_endRequested = true;
    m_midiOut.ListDevices();
    // A stored device the list does not hold (it was unplugged, say) gives way to the mapper.
    if (m_deviceIndex < 0 || m_deviceIndex > m_midiOut.DeviceCount()) m_deviceIndex = 0;
    for (int position = 0; position <= m_midiOut.DeviceCount(); ++position)
        m_deviceList->insertItem(position, QString::fromStdString(m_midiOut.DeviceName(position)));
    {
        const QSignalBlocker block(m_deviceList);
        m_deviceList->setCurrentIndex(m_deviceIndex);
    }
    if (!m_midiOut.Open(m_deviceIndex)) m_endRequested = true;

    m_voice.channel = 1;
    {
        const QSignalBlocker block(m_channelList);
        for (int channel = 1; channel <= 16; ++channel)
            m_channelList->insertItem(channel - 1, QString::asprintf("%2d", channel));
        m_channelList->setCurrentIndex(0);
    }
    OnAllNotesOff();
    m_midiOut.ResetControllers(m_voice.channel);

    m_voice.bankMsb = 0;
    m_voice.bankLsb = 0;
    m_bankMsbText = "0";
    m_bankLsbText = "0";

    {
        const QSignalBlocker block(m_programList);
        for (int program = 0; program < 128; ++program)
            m_programList->insertItem(program, QString::fromUtf8(InstrumentName(program)));
        m_voice.program = 1;
        m_programList->setCurrentIndex(0);
    }
    m_midiOut.SelectVoice(m_voice.program, m_voice.bankMsb, m_voice.bankLsb, m_voice.channel);

    m_voice.velocity = 100;
    m_velocitySpin->SetRange(0, 127);
    m_velocitySpin->SetPos(100);

    m_octave = 2;

    m_voice.pan = 64;
    m_voice.chorus = 0;
    m_voice.reverb = 40;
    m_panSpin->SetRange(1, 127);
    m_chorusSpin->SetRange(0, 127);
    m_reverbSpin->SetRange(0, 127);
    m_panSpin->SetPos(64);
    m_chorusSpin->SetPos(0);
    m_reverbSpin->SetPos(40);
    m_midiOut.SetPan(m_voice.pan, m_voice.channel);
    m_midiOut.SetChorus(m_voice.chorus, m_voice.channel);
    m_midiOut.SetReverb(m_voice.reverb, m_voice.channel);

    m_voice.keyShift = 0;
    m_shiftSpin->SetRange(-12, 12);
    m_shiftSpin->SetPos(0);

    {
        const QSignalBlocker blockVolume(m_volumeSlider);
        const QSignalBlocker blockPitch(m_pitchSlider);
        m_volumeSlider->setRange(0, 127);
        m_pitchSlider->setRange(0, 16383);
        m_voice.volume = 100;
        m_midiOut.SetVolume(m_voice.volume, m_voice.channel);
        m_volumeSlider->setValue(127 - 100);
    }
    OnPitchReset();

    m_keyState.Clear();
    CreatePanels();
    UpdateData(false);
    ConnectControls();
    m_started = true;
    return true;
}

void CMainDlg::LoadSettings()
{
    m_iniPath = IniPathIn(CurrentDirectory());
    ::LoadSettings(m_iniPath, m_lcdColor, m_deviceIndex, m_savePath, m_record);
}

void CMainDlg::CreatePanels()
{
    m_pKeyWnd =
        new CKeyWnd(this, this, &m_keyState.keys[0], &m_keyState.keys[KeyStateTable::kFirstBlack]);
    m_pKeyWnd->setGeometry(kKeyWndRect);
    m_pKeyWnd->show();
    m_pLcdWnd = new CLcdWnd(this, this, &m_voice, m_lcdColor, &m_record, &m_transport);
    m_pLcdWnd->setGeometry(kLcdWndRect);
    m_pLcdWnd->show();
}

void CMainDlg::OnCancel()
{
    // A take being recorded or played ends first, and a clean-up still due goes out.
    m_transport.Close();
    m_midiOut.Close();
    QDialog::reject();
}

void CMainDlg::reject()
{
    OnCancel();
}

void CMainDlg::OnStayOnTop()
{
    const bool top = m_wndPinBar->IsButtonChecked(kIdStayOnTop);
    // Changing the widget's flags would make a new native window: the window would be hidden,
    // and hiding it ends its modal run. The flag goes to the native window as it is instead
    // (on X11 as the window manager's "above" state), and the widget only notes it.
    const Qt::WindowFlags flags =
        top ? windowFlags() | Qt::WindowStaysOnTopHint : windowFlags() & ~Qt::WindowStaysOnTopHint;
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle()) window->setFlags(flags);
    raise();
    activateWindow();
}

void CMainDlg::mousePressEvent(QMouseEvent* event)
{
    // A press that a control left unused comes on to its parent, this window; only a press on
    // the window's own client area (or on a label, which takes no presses) opens the menu.
    const QWidget* under = childAt(event->position().toPoint());
    if (event->button() == Qt::RightButton &&
        (under == nullptr || qobject_cast<const QLabel*>(under))) {
        // Below the press point by 20 pixels, measured from the whole window's frame.
        const QPoint client = event->position().toPoint();
        const QRect frame = frameGeometry();
        ShowPopupMenu(QPoint(frame.left() + client.x(), frame.top() + client.y() + 20));
    }
    QDialog::mousePressEvent(event);
}

void CMainDlg::ShowPopupMenu(const QPoint& screenPoint)
{
    QMenu* menu = CreatePopupMenu135(this);
    const auto item = [menu](const char* name) {
        return menu->findChild<QAction*>(QString::fromLatin1(name));
    };
    connect(item("cmd32772"), &QAction::triggered, this, [this] { OnSetup(); });
    QAction* keep = item("cmdKeep");
    keep->setEnabled(CanKeep());
    connect(keep, &QAction::triggered, this, [this] { OnKeep(); });
    connect(item("cmd16"), &QAction::triggered, this, [this] { OnAbout(); });
    menu->exec(screenPoint);
    delete menu;
}

void CMainDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}
