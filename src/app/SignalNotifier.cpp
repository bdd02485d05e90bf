/*
 * Carries a signal out of its handler into the event loop as one byte through a socket pair. The
 * pair belongs to the process, not the object, so only one instance can be alive at a time.
 */
#include "app/SignalNotifier.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] read by the notifier.
int g_pair[2] = {-1, -1};

void OnSignal(int signal)
{
    // The handler may interrupt code that is about to check errno, which write can change.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full socket already holds a signal to handle; the close path runs once anyway.
    [[maybe_unused]] const ssize_t written = ::write(g_pair[0], &number, 1);
    errno = saved;
}

} // namespace

CSignalNotifier::CSignalNotifier(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal))
{
    // On failure no handler is installed, and the descriptors stay -1, which tells the destructor
    // to do nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0) return;
    m_notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { Read(); });
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

CSignalNotifier::~CSignalNotifier()
{
    if (g_pair[0] < 0) return;
    // The default actions return before the sockets close, so a later signal is not written to a
    // closed descriptor.
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    delete m_notifier;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
}

void CSignalNotifier::Read()
{
    unsigned char number = 0;
    if (::read(g_pair[1], &number, 1) != 1) return;
    m_onSignal(number);
}
