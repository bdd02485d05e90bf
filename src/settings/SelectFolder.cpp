/*
 * Asks for a folder through a replaceable function and translates its answer into a result code
 * and a path. The function pointer is shared by all callers, so a replacement stays in force until
 * SetFolderDialog is called again.
 */
#include "settings/SelectFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>
#include <QUrl>

namespace {

QString RunFolderDialog(QWidget* owner, const QString& title, const QString& initialFolder)
{
    const QFileInfo initial(initialFolder);
    // A relative folder is made absolute before the dialog opens on it.
    const QString start =
        !initialFolder.isEmpty() && initial.isDir() ? initial.absoluteFilePath() : QDir::homePath();
    QFileDialog dialog(owner, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QList<QUrl> urls = dialog.selectedUrls();
    // A choice without a local path comes back empty, just like a cancel.
    if (urls.isEmpty() || !urls.front().isLocalFile()) return {};
    return QDir::cleanPath(urls.front().toLocalFile());
}

FolderDialogFunction g_folderDialog = &RunFolderDialog;

} // namespace

int SelectFolder(QWidget* owner, const std::string& initialFolder, const std::string& title,
                 std::string& result)
{
    const QString path =
        g_folderDialog(owner, QString::fromStdString(title), QString::fromStdString(initialFolder));
    // An empty path is the only sign of failure, and result is assigned only after this test.
    if (path.isEmpty()) return kFolderCancelled;
    result = path.toStdString();
    return kFolderChosen;
}

FolderDialogFunction SetFolderDialog(FolderDialogFunction dialog)
{
    const FolderDialogFunction previous = g_folderDialog;
    g_folderDialog = dialog ? dialog : &RunFolderDialog;
    return previous;
}
