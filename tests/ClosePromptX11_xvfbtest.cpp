// Closing the running window (its own modal loop) with Alt+F4 through the X server, under a
// window manager: with an unsaved take it asks, and each answer is a click on its button.
#include "platform/ButtonBar.h"
#include "record/TransportMode.h"
#include "support/ManagedMainDlgFixture.h"
#include "support/RunUntil.h"
#include "support/XWindowTools.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Counts the close requests a window receives from the window system.
class CCloseSpy : public QObject {
public:
    explicit CCloseSpy(QWidget* window) : m_window(window) { window->installEventFilter(this); }
    ~CCloseSpy() override { m_window->removeEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Close) ++m_count;
        return false;
    }

private:
    QWidget* m_window;
    int m_count = 0;
};

enum class Take { kNone, kUnsaved, kSaved };

struct CloseCase {
    const char* name;
    Take take;
    bool playing;       // playback runs when the window is closed
    const char* answer; // the prompt's button clicked; nullptr: no prompt is expected
    const char* saveAs; // with "save": the name typed into the save dialog; nullptr cancels it
    bool ends;          // the window ends
};

class ClosePromptX11Test : public ManagedMainDlgFixture {
protected:
    // Runs the window as the program does and closes it with Alt+F4; the prompt, when it comes,
    // and the save dialog after it are answered by clicks and keys through the X server.
    void CloseWithAltF4(const CloseCase& c)
    {
        bool prompted = false;
        QPointer<QMessageBox> answered;
        bool saveDialog = false;
        // A click sent as the box maps can reach the X server before the button is there and
        // go by unseen: a box still up a while after its answer is answered again, as a player
        // would click again.
        QElapsedTimer sinceAnswer;
        const auto answerMissed = [&] { return sinceAnswer.isValid() && sinceAnswer.elapsed() > 1500; };
        QTimer driver;
        driver.setInterval(50);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal);
                box && box->objectName() == QStringLiteral("unsavedTakePrompt") &&
                (box != answered || answerMissed())) {
                // An Alt+F4 pressed again because the window manager was slow to act on the
                // first may ask a second time once the first answer kept the program running:
                // that one is cancelled, as the player who pressed it twice would.
                const char* answer =
                    (prompted && box != answered) || !c.answer ? "cancel" : c.answer;
                auto* button = box->findChild<QAbstractButton*>(QString::fromLatin1(answer));
                if (!button || !button->isVisible()) return;
                prompted = true;
                answered = box;
                sinceAnswer.start();
                EXPECT_TRUE(m_aside.Click(button));
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !saveDialog) {
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!edit || !edit->hasFocus()) return;
                saveDialog = true;
                if (c.saveAs) {
                    edit->setText(QString::fromStdString(m_dir.File(c.saveAs)));
                    EXPECT_TRUE(m_aside.Start({"key", "36"})); // Enter
                } else {
                    auto* buttons = dialog->findChild<QDialogButtonBox*>();
                    QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
                    if (!cancel) {
                        ADD_FAILURE() << "the save dialog has no cancel button";
                        dialog->reject();
                        return;
                    }
                    EXPECT_TRUE(m_aside.Click(cancel));
                }
            }
        });
        bool runningAfter = false;
        int modeAfter = -1;
        QTimer::singleShot(0, m_dlg.get(), [&] {
            ASSERT_TRUE(Activate()) << "the window never got the keyboard";
            if (c.playing) m_dlg->OnPlay();
            // A window manager just started may miss a first Alt+F4 before any click on the
            // window: a click on its empty client area first, which does nothing there.
            const std::string window = std::to_string(m_dlg->winId());
            ASSERT_TRUE(RunXdoTool({"windowactivate", "--sync", window}));
            ASSERT_TRUE(RunXdoTool(ClickCommands(m_dlg.get(), QPoint(236, 4))));
            driver.start();
            // Until the window has been asked to close: a key the window manager missed is
            // pressed again, as a user would.
            CCloseSpy closes(m_dlg.get());
            for (int attempt = 0; attempt < 4 && closes.Count() == 0; ++attempt) {
                ASSERT_TRUE(RunXdoTool({"keydown", "64", "key", "70", "keyup", "64"}));
                RunUntil([&] { return closes.Count() > 0; }, 1000);
            }
            EXPECT_EQ(closes.Count(), 1) << c.name;
            RunUntil([&] { return m_ended; }, c.ends ? 5000 : 1500);
            driver.stop();
            runningAfter = !m_ended && m_dlg->isVisible();
            modeAfter = m_dlg->GetTransportMode();
            if (!m_ended) m_dlg->OnCancel();
        });
        m_dlg->exec();
        EXPECT_EQ(prompted, c.answer != nullptr) << c.name;
        EXPECT_EQ(saveDialog, c.answer && std::string(c.answer) == "save") << c.name;
        EXPECT_EQ(runningAfter, !c.ends) << c.name;
        if (c.playing && !c.ends) {
            EXPECT_EQ(modeAfter, kTransportPlaying) << c.name << ": playback goes on";
        }
    }

    CXdoToolsAside m_aside;
};

const CloseCase kCases[] = {
    {"no take", Take::kNone, false, nullptr, nullptr, true},
    {"a saved take", Take::kSaved, false, nullptr, nullptr, true},
    {"cancel", Take::kUnsaved, true, "cancel", nullptr, false},
    {"discard", Take::kUnsaved, true, "discard", nullptr, true},
    {"save, the dialog cancelled", Take::kUnsaved, false, "save", nullptr, false},
    {"save", Take::kUnsaved, false, "save", "kept.mid", true},
};

class ClosePromptCases : public ClosePromptX11Test, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(ClosePromptCases, AltF4AsksOnlyAboutAnUnsavedTakeAndDoesWhatTheAnswerSays)
{
    const CloseCase& c = kCases[GetParam()];
    if (c.take != Take::kNone) RecordTake();
    if (c.take == Take::kSaved) {
        ASSERT_TRUE(m_dlg->Session().Take().SaveSmf(m_dir.File("before.mid")));
    }
    CloseWithAltF4(c);
    if (c.saveAs) {
        EXPECT_EQ(ReadFile(m_dir.File(c.saveAs)).substr(0, 4), "MThd") << "the take was saved";
        EXPECT_FALSE(m_dlg->Take().Unsaved());
    }
    if (c.ends) {
        // The close went on as always: the port was reset and closed.
        bool closed = false;
        for (const auto& call : m_backend.m_calls)
            closed |= call.kind == CRecordingMidiBackend::Call::Close;
        EXPECT_TRUE(closed) << c.name;
    }
    EXPECT_TRUE(m_messages.Texts().empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Answers, ClosePromptCases, ::testing::Range(0, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = kCases[info.param].name;
                             std::string out;
                             for (char ch : name)
                                 if (std::isalnum(static_cast<unsigned char>(ch))) out += ch;
                             return out;
                         });
