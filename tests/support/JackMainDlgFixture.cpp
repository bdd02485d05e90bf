/*
 * Runs the main dialog against a JACK server of the test's own, with a sink that receives the MIDI
 * it sends. XdoTool, RunFor and ExecWhileTyping drive the dialog and call Drain as they go, which
 * appends the sink's lines to m_received in order of arrival. SetUp ends with that list empty, so
 * a test sees only what it caused itself.
 */
#include "support/JackMainDlgFixture.h"

#include "res/DialogTemplates.h"
#include "support/ChildProcess.h"
#include "support/XWindowTools.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

void JackMainDlgFixture::SetUp()
{
    if (m_desktop == Desktop::kManaged) {
        ASSERT_TRUE(m_windowManager.Start()) << "openbox did not start";
    }
    ASSERT_TRUE(m_server.Start()) << m_server.Failure();
    ASSERT_TRUE(m_sink.Start(m_server));
    WriteFile(m_dir.File("Plinkor.ini"), "[Record]\nTemp=240\nBeat=2\n");
    m_backend = std::make_unique<CLinuxMidiBackend>();
    m_dlg = std::make_unique<CMainDlg>(*m_backend);
    ASSERT_TRUE(m_dlg->OnInitDialog());
    auto* devices = m_dlg->Controls().Get<QComboBox>(kIdcDevice);
    const int sink = devices->findText(CJackSink::kPortName);
    // findText gives -1 when the sink is not listed, which fails here as well.
    ASSERT_GT(sink, 1);
    devices->setCurrentIndex(sink); // as the user chooses it
    ASSERT_TRUE(ShowAndActivate(m_dlg.get()));
    m_dlg->Controls().Get<QLineEdit>(kIdcBankMsb)->setFocus();
    // What choosing the device sent, out of the way: a mark sent after it, and all up to it.
    QApplication::processEvents();
    // Note 0 with velocity 0 on channel 16 goes out as 9f 00 00 (0x90 + 15) and sounds nothing.
    ASSERT_EQ(m_dlg->Session().Port().NoteOn(0, 0, 16), 0);
    ASSERT_TRUE(m_sink.SkipThrough("9f 00 00")) << "the mark sent after the device's voice";
    m_received.clear();
}

void JackMainDlgFixture::TearDown()
{
    // There is no dialog when SetUp failed early, as TearDown runs even then. The dialog goes
    // before the back end it was given by reference.
    if (m_dlg) m_dlg->OnCancel();
    m_dlg.reset();
    m_backend.reset();
    m_sink.Stop();
    m_server.Stop();
    m_windowManager.Stop();
}

void JackMainDlgFixture::XdoTool(const std::vector<std::string>& commands)
{
    ASSERT_TRUE(RunXdoTool(commands, [this] { Drain(); }));
}

void JackMainDlgFixture::RunFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        Drain();
    }
}

void JackMainDlgFixture::ExecWhileTyping(const std::vector<std::string>& commands)
{
    CChildProcess xdotool;
    ASSERT_TRUE(StartXdoTool(xdotool, commands));
    QElapsedTimer sinceDone;
    QTimer poll;
    // exec() below blocks, so the draining and the closing happen from this timer, inside the
    // dialog's event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        Drain();
        if (xdotool.Running()) return;
        if (!sinceDone.isValid()) sinceDone.start();
        // The last keys get 400 ms to take effect after xdotool has ended.
        if (sinceDone.elapsed() < 400) return;
        // Stopped first, so that an event loop run during close() cannot come back here and close
        // again.
        poll.stop();
        m_discard = std::make_unique<CTakePromptAnswer>("discard");
        m_dlg->close();
    });
    poll.start(5);
    m_dlg->exec();
    Drain();
}

void JackMainDlgFixture::Drain()
{
    std::string line;
    // A wait of 0 takes only what has already arrived, so the window is not held up.
    while (m_sink.Next(line, 0))
        m_received.push_back(line);
}
