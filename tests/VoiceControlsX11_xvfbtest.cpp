// The voice controls of the main window as it runs (its own modal loop), on a real X server:
// the mouse and the keys through the X server onto the real controls, and what reaches the
// device.
#include "res/DialogTemplates.h"
#include "support/MainDlgFixture.h"
#include "support/ModalRun.h"
#include "support/RunUntil.h"
#include "support/UserInput.h"
#include "support/XWindowTools.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QSlider>

#include <gmock/gmock.h>

#include <string>

using ::testing::ElementsAre;

namespace {

class VoiceControlsX11Test : public MainDlgFixture {
protected:
    void SetUp() override
    {
        MainDlgFixture::SetUp();
        Start();
    }

    // Runs the window as the program does; steps run once it has the keyboard.
    void Run(const std::function<void()>& steps)
    {
        RunModal(*m_dlg, [&] {
            ASSERT_TRUE(ShowAndActivate(m_dlg.get())) << "the window never got the keyboard";
            m_backend.Clear();
            steps();
        });
    }

    template <class T> T* Control(int id) const { return m_dlg->Controls().Get<T>(id); }

    // Moves the pointer to a point of the widget and clicks the left button there.
    static void ClickAt(QWidget* widget, QPoint point)
    {
        ASSERT_TRUE(RunXdoTool(ClickCommands(widget, point)));
    }
};

// Bend 16,383 − position as the pitch message of channel 1.
std::uint32_t Bend(int position)
{
    const int bend = 16383 - position;
    return 0xE0u + 256u * (bend & 0x7F) + 65536u * ((bend >> 7) & 0x7F);
}

} // namespace

TEST_F(VoiceControlsX11Test, AClickInThePitchTrackMovesAFifthAndSendsAtThePressAndTheRelease)
{
    Run([&] {
        auto* pitch = Control<QSlider>(kIdcPitch);
        ASSERT_EQ(pitch->value(), 8191);
        const QRect thumb = SliderHandleRect(pitch);
        ClickAt(pitch, QPoint(thumb.center().x(), thumb.bottom() + 4)); // below the thumb
        EXPECT_EQ(pitch->value(), 8191 + 16383 / 5);
        EXPECT_THAT(m_backend.Messages(), ElementsAre(Bend(11467), Bend(11467)))
            << "bend 4,916, once for the page step and once for the end of the scroll";
        m_backend.Clear();

        ClickAt(pitch, QPoint(thumb.center().x(), SliderHandleRect(pitch).top() - 4)); // above
        EXPECT_EQ(pitch->value(), 8191);
        EXPECT_THAT(m_backend.Messages(), ElementsAre(Bend(8191), Bend(8191)));
    });
}

TEST_F(VoiceControlsX11Test, AnArrowKeyOnATrackbarSendsAtItsPressAndAgainAtItsRelease)
{
    Run([&] {
        auto* volume = Control<QSlider>(kIdcVolume);
        volume->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(RunXdoTool({"key", "111"})); // Up: one position up is volume 101
        EXPECT_THAT(m_backend.Messages(), ElementsAre(0x006507B0u, 0x006507B0u));
        m_backend.Clear();
        ASSERT_TRUE(RunXdoTool({"key", "113"})); // Left steps up as Up does: volume 102
        EXPECT_THAT(m_backend.Messages(), ElementsAre(0x006607B0u, 0x006607B0u));
        m_backend.Clear();

        auto* pitch = Control<QSlider>(kIdcPitch);
        pitch->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(RunXdoTool({"key", "117"})); // Page Down: a fifth of the range down
        EXPECT_EQ(pitch->value(), 8191 + 3276);
        EXPECT_THAT(m_backend.Messages(), ElementsAre(Bend(11467), Bend(11467)));
    });
}

// A turn of the wheel over a trackbar is a scroll of its own: its step, then its end, each
// sent, as a key or a click sends them.
TEST_F(VoiceControlsX11Test, AWheelTurnOverATrackbarSendsItsStepAndItsEnd)
{
    Run([&] {
        auto* volume = Control<QSlider>(kIdcVolume);
        const QRect thumb = SliderHandleRect(volume);
        std::vector<std::string> wheelUp = MoveToCommands(volume, thumb.center());
        wheelUp.insert(wheelUp.end(), {"click", "4"});
        ASSERT_TRUE(RunXdoTool(wheelUp));
        // The position counts from the top: the volume is 127 less it. The wheel turned up
        // raises the thumb by the desktop's lines of a notch.
        const int stepped = 127 - volume->value();
        ASSERT_EQ(stepped, 100 + QApplication::wheelScrollLines());
        const std::uint32_t sent = 0xB0u + 256u * 7u + 65536u * static_cast<std::uint32_t>(stepped);
        EXPECT_THAT(m_backend.Messages(), ElementsAre(sent, sent))
            << "once for the step and once for the end of the scroll";
    });
}

// The instrument list drops down as tall as its template says (180 units: 270 pixels with the
// box) and scrolls, instead of filling the screen. (The channel list's sixteen rows fit in its
// 243 pixels: DropDownListX11_xvfbtest.)
TEST_F(VoiceControlsX11Test, TheInstrumentListDropsDownAsTallAsItsTemplateAndScrolls)
{
    Run([&] {
        auto* combo = Control<QComboBox>(kIdcProgram);
        QWidget* popup = combo->view()->window();
        ClickAt(combo, combo->rect().center());
        RunUntil([&] { return popup->isVisible(); }, 3000);
        ASSERT_TRUE(popup->isVisible()) << "the list did not drop down";
        const QRect shown = popup->frameGeometry();
        EXPECT_LE(shown.height(), 270);
        EXPECT_GE(shown.height(), 270 - 4);
        QScrollBar* scroll = combo->view()->verticalScrollBar();
        EXPECT_TRUE(scroll->isVisible()) << "the list scrolls";
        EXPECT_GT(scroll->maximum(), 0);
        combo->hidePopup();
        QApplication::processEvents();
    });
}
