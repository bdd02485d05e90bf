// The save command of the running window (its own modal loop) on a real X server: the save
// button clicked, the save dialog answered with a name and Enter, the overwrite prompt with
// its Yes button, and the file that results.
#include "platform/ButtonBar.h"
#include "res/DialogTemplates.h"
#include "support/MainDlgFixture.h"
#include "support/ModalRun.h"
#include "support/XWindowTools.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr const char* kSaveFailedText = "ファイルの保存に失敗しました。";

class SaveX11Test : public MainDlgFixture {
protected:
    void SetUp() override
    {
        MainDlgFixture::SetUp();
        Start();
        // A take: count-in, then Z held for half a second.
        RecordTake();
    }

    // Clicks the save button of the running window and answers the dialogs that it opens: the
    // save dialog with name and Enter, the overwrite prompt with Yes.
    void SaveAs(const std::string& name)
    {
        QTimer driver;
        bool named = false;
        bool confirmed = false;
        driver.setInterval(50);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* prompt = qobject_cast<QMessageBox*>(modal); prompt && !confirmed) {
                if (QAbstractButton* yes = prompt->button(QMessageBox::Yes)) {
                    confirmed = true;
                    EXPECT_TRUE(m_aside.Click(yes));
                }
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !named) {
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!edit || !edit->hasFocus()) return;
                named = true;
                edit->setText(QString::fromStdString(name));
                EXPECT_TRUE(m_aside.Start({"key", "36"})); // Enter
            }
        });
        driver.start();
        QToolButton* save = m_dlg->ToolBar()->ButtonOf(kIdSave);
        ASSERT_TRUE(save && save->isEnabled());
        ASSERT_TRUE(RunXdoTool(ClickCommands(save, save->rect().center())));
        EXPECT_TRUE(named) << "the save dialog was not answered";
        EXPECT_TRUE(confirmed) << "no overwrite prompt";
        EXPECT_EQ(QApplication::activeModalWidget(), m_dlg.get()) << "a dialog stayed open";
    }

    CXdoToolsAside m_aside;
};

unsigned ModeOf(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

TEST_F(SaveX11Test, SavingOverALinkWritesItsTargetAndKeepsTheMode)
{
    const fs::path real = m_dir.Path() / "real.mid";
    WriteFile(real.string(), "OLD");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink("real.mid", m_dir.Path() / "take.mid");

    RunModal(*m_dlg, [&] {
        ASSERT_TRUE(ShowAndActivate(m_dlg.get()));
        SaveAs(m_dir.File("take.mid"));
    });
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
    EXPECT_TRUE(fs::is_symlink(m_dir.Path() / "take.mid")) << "the link stays a link";
    EXPECT_EQ(ReadFile(real.string()).substr(0, 4), "MThd") << "its target holds the take";
    EXPECT_EQ(ModeOf(real), 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 2)
        << "no other file is left";
}

TEST_F(SaveX11Test, SavingToALinkToADeviceFailsWithTheMessageAndChangesNothing)
{
    fs::create_symlink("/dev/full", m_dir.Path() / "take.mid");

    RunModal(*m_dlg, [&] {
        ASSERT_TRUE(ShowAndActivate(m_dlg.get()));
        SaveAs(m_dir.File("take.mid"));
    });
    EXPECT_THAT(m_messages.Texts(), ElementsAre(kSaveFailedText));
    EXPECT_TRUE(fs::is_symlink(m_dir.Path() / "take.mid"));
    EXPECT_EQ(fs::read_symlink(m_dir.Path() / "take.mid"), "/dev/full");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1);
}
