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

#include <algorithm>

CInputLink::CInputLink(CMidiInput& input, CMainDlg& dlg) : m_input(input), m_dlg(dlg) {}

CInputLink::~CInputLink()
{
    Close();
}

void CInputLink::Start()
{
    m_open = m_input.Open();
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
}

void CInputLink::Close()
{
    if (!m_open) return;
    m_open = false;
    if (m_notifier) m_notifier->setEnabled(false);
    SaveInputPorts(m_dlg.SettingsPath(), m_input.Connections());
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
