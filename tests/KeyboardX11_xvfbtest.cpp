// Real key events from a real X server: xdotool presses keys by keycode through XTEST, the X
// server repeats a held key as it does for a user, and Qt's xcb platform delivers what it gets.
#include "res/DialogTemplates.h"
#include "support/KeyboardLocks.h"
#include "support/XWindowTools.h"
#include "support/MainDlgFixture.h"

#include <QApplication>
#include <QLineEdit>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

class KeyboardX11Test : public MainDlgFixture {
protected:
    void SetUp() override
    {
        MainDlgFixture::SetUp();
        Start();
        ASSERT_TRUE(ShowAndActivate(m_dlg.get())) << "the window never got the keyboard";
        m_dlg->Controls().Get<QLineEdit>(kIdcBankMsb)->setFocus();
        QApplication::processEvents();
        m_backend.Clear();
    }

    void TearDown() override
    {
        // The X server outlives the test: Num Lock is left as the test found it.
        if (m_numLockTurnedOn && NumLockOn()) RunXdoTool({"key", "77"});
        MainDlgFixture::TearDown();
    }

    void XdoTool(const std::vector<std::string>& commands) { ASSERT_TRUE(RunXdoTool(commands)); }
    // Num Lock on, by its key, as a player turns it on.
    void TurnNumLockOn()
    {
        if (NumLockOn()) return;
        XdoTool({"key", "77"});
        m_numLockTurnedOn = true;
        ASSERT_TRUE(NumLockOn());
    }

    bool m_numLockTurnedOn = false;
};

} // namespace

TEST_F(KeyboardX11Test, AHeldKeySendsOneNoteOnAndOneRelease)
{
    // Held for longer than the server's auto-repeat delay.
    XdoTool({"keydown", "52", "sleep", "1.5", "keyup", "52"});
    EXPECT_THAT(m_backend.Messages(), ElementsAre(0x00643090u, 0x00003090u));
    EXPECT_EQ(m_dlg->HeldKeys().keys[0], 0);
    EXPECT_EQ(m_dlg->Controls().Get<QLineEdit>(kIdcBankMsb)->text(), "0");
}

TEST_F(KeyboardX11Test, SeveralHeldKeysEachSoundOnceAndReleaseOnce)
{
    // Z, S and the top-row Q held together, then released in another order.
    XdoTool({"keydown", "52", "keydown", "39", "keydown", "24", "sleep", "1.2", "keyup", "39",
             "keyup", "52", "keyup", "24"});
    EXPECT_THAT(m_backend.Messages(),
                ElementsAreArray({0x00643090u, 0x00643190u, 0x00643590u, 0x00003190u, 0x00003090u,
                                  0x00003590u}));
}

TEST_F(KeyboardX11Test, KeysPlayByPositionAndGapKeysDoNothing)
{
    // The digit row's 2 plays, its 1 is a gap key; keypad 1 types into the bank box.
    TurnNumLockOn();
    m_backend.Clear();
    XdoTool({"key", "11", "key", "10", "key", "87"});
    EXPECT_THAT(m_backend.Messages(),
                ElementsAre(0x00643690u, 0x00003690u, 0x000100B0u, 0x000020B0u, 0x000000C0u));
    EXPECT_EQ(m_dlg->Controls().Get<QLineEdit>(kIdcBankMsb)->text(), "01");
}
