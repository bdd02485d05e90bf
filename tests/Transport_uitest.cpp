// The transport as the window shows it, with the clock in the test's hands: the tool bar's
// buttons follow its state, keys during playback reach nothing, closing stops playback. What
// the transport does is tested on the session (SessionTransport_test).
#include "platform/ButtonBar.h"
#include "platform/KeyMessage.h"
#include "res/DialogTemplates.h"
#include "support/MainDlgFixture.h"
#include "support/TakePrompt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

std::uint32_t Msg(int status, int data1, int data2)
{
    return static_cast<std::uint32_t>(status + 256 * data1 + 65536 * data2);
}

class TransportTest : public MainDlgFixture {
protected:
    void SetUp() override
    {
        MainDlgFixture::SetUp();
        Start();
        m_backend.Clear();
    }
    double Period() const { return 60.0 / m_dlg->RecordSetup().tempo; }
    // Moves to the next beat and lets beat timer 1 fire.
    void Beat()
    {
        m_clock.Advance(Period());
        m_dlg->OnTimer(1);
    }
    void Key(int keyCode, bool down)
    {
        m_dlg->PreTranslateMessage({down ? KeyMessage::kKeyDown : KeyMessage::kKeyUp, keyCode, 1});
    }
    // Records a take: the count-in, then Z pressed and released on given seconds after the
    // downbeat, then stop.
    void RecordTake(const std::vector<std::pair<double, bool>>& zPresses, double length)
    {
        m_dlg->OnRecord();
        for (int i = 0; i <= m_dlg->RecordSetup().beatsPerBar; ++i)
            Beat(); // count-in and downbeat
        double at = 0;
        for (auto [when, down] : zPresses) {
            m_clock.Advance(when - at);
            at = when;
            Key('Z', down);
        }
        m_clock.Advance(length - at);
        m_dlg->OnStop();
        m_backend.Clear();
    }
    bool Enabled(int id) const { return m_dlg->ToolBar()->IsButtonEnabled(id); }
    // The buttons record, play, save.
    std::vector<bool> Buttons() const { return {Enabled(kIdRecord), Enabled(kIdPlay), Enabled(kIdSave)}; }
};

} // namespace

TEST_F(TransportTest, ButtonsFollowTheTransportState)
{
    using B = std::vector<bool>;
    EXPECT_EQ(Buttons(), (B{true, false, false})) << "idle, no take";
    m_dlg->OnRecord();
    EXPECT_EQ(m_dlg->GetTransportMode(), 1);
    EXPECT_EQ(Buttons(), (B{false, false, false})) << "count-in";
    Beat();
    m_dlg->OnStop();
    EXPECT_EQ(m_dlg->GetTransportMode(), 0);
    EXPECT_EQ(Buttons(), (B{true, false, false})) << "stopped in the first count-in: still no take";
    EXPECT_THAT(TakeMessages(), ElementsAre(Msg(0xB9, 121, 0), Msg(0xC9, 0, 0), Msg(0xB9, 7, 100),
                                            Msg(0x89, 31, 0), Msg(0x99, 31, 60), Msg(0x89, 31, 0)))
        << "stop sends only the end of the click that sounds";

    RecordTake({{0.1, true}, {0.2, false}}, 1.0);
    EXPECT_EQ(Buttons(), (B{true, true, true})) << "idle, take exists";
    m_dlg->OnPlay();
    EXPECT_EQ(m_dlg->GetTransportMode(), 2);
    EXPECT_EQ(Buttons(), (B{false, false, false})) << "playing";
    EXPECT_EQ(m_dlg->RecordSetup().bar, 1);
    EXPECT_EQ(m_dlg->RecordSetup().beat, 1);
    m_dlg->OnStop();
    EXPECT_EQ(Buttons(), (B{true, true, true})) << "stop re-enables at once";
    EXPECT_EQ(m_dlg->GetTransportMode(), 0);
    // A count-in after a take leaves the take to play and save once stopped.
    m_dlg->OnRecord();
    m_dlg->OnStop();
    EXPECT_EQ(Buttons(), (B{true, true, true}));
    // Stop while idle changes nothing.
    m_dlg->OnStop();
    EXPECT_EQ(Buttons(), (B{true, true, true}));
}

TEST_F(TransportTest, KeysPressedDuringPlaybackProduceNothing)
{
    RecordTake({{1.0, true}, {1.5, false}}, 2.0);
    auto* box = m_dlg->Controls().Get<QLineEdit>(kIdcBankMsb);
    ShowWithFocus(box);
    m_dlg->OnPlay();
    TakeMessages();
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent z(type, Qt::Key_Z, Qt::NoModifier, 52, 0, 0, "");
        QApplication::sendEvent(box, &z);
        QKeyEvent f7(type, Qt::Key_F7, Qt::NoModifier, 73, 0, 0, "");
        QApplication::sendEvent(box, &f7);
    }
    EXPECT_THAT(TakeMessages(), IsEmpty());
    EXPECT_EQ(m_dlg->GetTransportMode(), 2) << "F7 does nothing while playing";
    EXPECT_EQ(m_dlg->HeldKeys().keys[0], 0);
}

TEST_F(TransportTest, ClosingTheWindowWhilePlayingStopsPlaybackFirst)
{
    RecordTake({{1.0, true}}, 2.0);
    m_dlg->show();
    m_dlg->OnPlay();
    const CTakePromptAnswer discard("discard"); // the take is not saved
    m_dlg->close();
    EXPECT_TRUE(discard.Answered());
    EXPECT_EQ(m_dlg->GetTransportMode(), 0);
    EXPECT_EQ(m_backend.OpenDevice(), -2);
    m_clock.Advance(5.0);
    m_dlg->OnPlaybackTimer();
    m_backend.Clear();
    EXPECT_THAT(m_backend.Messages(), IsEmpty());
}
