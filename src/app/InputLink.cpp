#include "app/InputLink.h"

#include "app/MainDlg.h"
#include "midi/MidiInput.h"

#include <QSocketNotifier>
#include <QTimer>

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
    // Bound even without a port now: one may open later, when a JACK server starts.
    m_dlg.Session().StartInput(m_input);
    m_open = true;
    if (m_input.WakeFd() >= 0) {
        m_notifier = new QSocketNotifier(m_input.WakeFd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this,
                [this] { m_dlg.Session().InputWoke(); });
    }
    m_reopen = new QTimer(this);
    connect(m_reopen, &QTimer::timeout, this, [this] { m_dlg.Session().ReopenInput(); });
    m_reopen->start(kReopenMs);
}

void CInputLink::Close()
{
    if (!m_open) return;
    m_open = false;
    if (m_notifier) m_notifier->setEnabled(false);
    if (m_reopen) m_reopen->stop();
    m_dlg.Session().CloseInput();
}
