#include "app/InputLink.h"

#include "app/MainDlg.h"
#include "midi/MidiInput.h"
#include "platform/ButtonBar.h"
#include "platform/UpDown.h"
#include "res/DialogTemplates.h"
#include "res/Menus.h"
#include "settings/InputPorts.h"

#include <QComboBox>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

namespace {

// How often the input looks for a JACK server again while it has none.
constexpr int kReopenMs = 2000;

} // namespace

CInputLink::CInputLink(CMidiInput& input, CMainDlg& dlg) : m_input(input), m_dlg(dlg) {}

CInputLink::~CInputLink()
{
    Close();
}

void CInputLink::Start()
{
    m_input.Open();
    // Bound even without a port now: one may open later, when a JACK server starts.
    m_open = true;
    FollowVoice();
    // Connected after the window's own handlers, so the voice read here is the new one.
    const CDialogControls& controls = m_dlg.Controls();
    connect(controls.Get<QComboBox>(kIdcChannel), &QComboBox::currentIndexChanged, this,
            [this] { FollowVoice(); });
    connect(controls.Get<CUpDown>(kIdcShift), &CUpDown::Scrolled, this, [this] { FollowVoice(); });
    connect(controls.Get<QComboBox>(kIdcDevice), &QComboBox::currentIndexChanged, this,
            [this] { m_input.Release(); });
    if (CButtonBar* toolBar = m_dlg.ToolBar())
        connect(toolBar, &CButtonBar::Command, this, [this](int id) {
            if (id != kIdAllNotesOff) return;
            m_input.Release();
            m_dlg.OnInputReleased();
        });
    if (m_input.WakeFd() >= 0) {
        m_notifier = new QSocketNotifier(m_input.WakeFd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnWake(); });
    }
    m_remembered = LoadInputPorts(m_dlg.SettingsPath());
    ConnectRemembered();
    m_reopen = new QTimer(this);
    connect(m_reopen, &QTimer::timeout, this, [this] { Reopen(); });
    m_reopen->start(kReopenMs);
}

void CInputLink::Reopen()
{
    if (!m_open || m_input.IsOpen()) return;
    // What was connected when the server went is connected again on the new one.
    if (m_input.Open()) ConnectRemembered();
}

void CInputLink::Close()
{
    if (!m_open) return;
    m_open = false;
    if (m_notifier) m_notifier->setEnabled(false);
    if (m_reopen) m_reopen->stop();
    // Without JACK now, the ports remembered stay as they are.
    if (m_input.IsOpen()) {
        // The ports connected now, and those remembered that are not there (their program is
        // not running): they were not taken away, so they stay remembered. A port that is there
        // and was disconnected by hand is forgotten.
        std::vector<std::string> ports = m_input.Connections();
        for (const std::string& port : m_remembered)
            if (std::find(ports.begin(), ports.end(), port) == ports.end() && !m_input.HasPort(port))
                ports.push_back(port);
        SaveInputPorts(m_dlg.SettingsPath(), ports);
    }
    m_input.Close();
}

void CInputLink::FollowVoice()
{
    m_input.SetVoice(m_dlg.Voice().channel, m_dlg.Voice().keyShift);
}

void CInputLink::OnWake()
{
    // Taken in batches so that a flood never holds the window for long: the descriptor stays
    // readable while more waits, and the event loop comes back here after other events.
    MidiInputMessage batch[256];
    const std::size_t taken = m_input.Take(batch, std::size(batch));
    for (std::size_t i = 0; i < taken; ++i)
        m_dlg.OnInputMessage(batch[i]);
    if (m_input.TakePortsChanged()) ConnectRemembered();
}

void CInputLink::ConnectRemembered()
{
    // A port connected by hand meanwhile is remembered too, so it comes back like the others.
    for (std::string& port : m_input.Connections())
        if (std::find(m_remembered.begin(), m_remembered.end(), port) == m_remembered.end())
            m_remembered.push_back(std::move(port));
    for (const std::string& port : m_remembered)
        m_input.ConnectFrom(port);
}
