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
    : QDialog(nullptr),
      m_transportTimer(clock,
                       [this](int timerId) {
                           if (timerId == kPlaybackTimer)
                               OnPlaybackTimer();
                           else
                               OnTimer(timerId);
                       }),
      m_session(backend, clock, m_transportTimer, *this)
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
    UpdateData();
}

void CMainDlg::UpdateData()
{
    auto* msb = m_controls.Get<QLineEdit>(kIdcBankMsb);
    auto* lsb = m_controls.Get<QLineEdit>(kIdcBankLsb);
    // Writing the boxes from the session notifies nobody.
    m_controls.CheckRadioIndex(kIdcOctave0, m_session.Octave());
    const QSignalBlocker blockLsb(lsb);
    const QSignalBlocker blockMsb(msb);
    lsb->setText(QString::fromStdString(m_session.BankLsbText()));
    msb->setText(QString::fromStdString(m_session.BankMsbText()));
}

void CMainDlg::ShowResult(const SessionResult& result)
{
    if (!result.Ok()) ShowMessageBox(result.text, result.cause);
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

    m_session.LoadSettings(CurrentDirectory());

    ShowResult(m_session.ListDevices());
    const CMidiOut& port = m_session.Port();
    for (int position = 0; position <= port.DeviceCount(); ++position)
        m_deviceList->insertItem(position, QString::fromStdString(port.DeviceName(position)));
    {
        const QSignalBlocker block(m_deviceList);
        m_deviceList->setCurrentIndex(m_session.DeviceIndex());
    }
    ShowResult(m_session.OpenStartDevice());

    m_session.SendStartVoice();
    {
        const QSignalBlocker block(m_channelList);
        for (int channel = 1; channel <= 16; ++channel)
            m_channelList->insertItem(channel - 1, QString::asprintf("%2d", channel));
        m_channelList->setCurrentIndex(0);
    }
    {
        const QSignalBlocker block(m_programList);
        for (int program = 0; program < 128; ++program)
            m_programList->insertItem(program, QString::fromUtf8(InstrumentName(program)));
        m_programList->setCurrentIndex(0);
    }
    const VoiceSettings& voice = m_session.Voice();
    m_velocitySpin->SetRange(0, 127);
    m_velocitySpin->SetPos(voice.velocity);
    m_panSpin->SetRange(1, 127);
    m_chorusSpin->SetRange(0, 127);
    m_reverbSpin->SetRange(0, 127);
    m_panSpin->SetPos(voice.pan);
    m_chorusSpin->SetPos(voice.chorus);
    m_reverbSpin->SetPos(voice.reverb);
    m_shiftSpin->SetRange(-12, 12);
    m_shiftSpin->SetPos(voice.keyShift);
    {
        const QSignalBlocker blockVolume(m_volumeSlider);
        const QSignalBlocker blockPitch(m_pitchSlider);
        m_volumeSlider->setRange(0, 127);
        m_pitchSlider->setRange(0, 16383);
        m_volumeSlider->setValue(127 - voice.volume);
        m_pitchSlider->setValue(8191);
    }

    CreatePanels();
    UpdateData();
    ConnectControls();
    return true;
}

void CMainDlg::CreatePanels()
{
    KeyStateTable& keys = m_session.HeldKeys();
    m_pKeyWnd = new CKeyWnd(this, this, &keys.keys[0], &keys.keys[KeyStateTable::kFirstBlack]);
    m_pKeyWnd->setGeometry(kKeyWndRect);
    m_pKeyWnd->show();
    m_pLcdWnd = new CLcdWnd(this, this, &m_session.Voice(), &m_session.LcdColor(),
                            &m_session.RecordSetup(), &m_session.Transport());
    m_pLcdWnd->setGeometry(kLcdWndRect);
    m_pLcdWnd->show();
}

void CMainDlg::OnCancel()
{
    // A take being recorded or played ends first, and a clean-up still due goes out.
    m_session.Close();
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
        // Below the press point by 20 pixels, measured from the whole window's frame: the
        // press on the screen, less the frame's left and top edges. The window's own mapping
        // to the screen holds on every platform; its frame's place on the screen is not known
        // everywhere (Wayland tells no window where it is).
        const QPoint client = event->position().toPoint();
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        ShowPopupMenu(mapToGlobal(client) - QPoint(frame.left(), frame.top()) + QPoint(0, 20));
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
