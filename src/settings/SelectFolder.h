#pragma once

#include <string>

class QString;
class QWidget;

enum SelectFolderResult : int { kFolderChosen = 1, kFolderCancelled = 2 };

// The folder browser with a title, opening on initialFolder when that names an existing
// folder (on the home folder otherwise). kFolderChosen with the folder's path in result;
// kFolderCancelled, result untouched, when the user cancelled or chose something that has no
// path in the file system.
int SelectFolder(QWidget* owner, const std::string& initialFolder, const std::string& title,
                 std::string& result);

// Who runs the browser: Qt's own directory dialog unless replaced (tests replace it). It
// returns the chosen folder's path, "" when there is none. nullptr puts the standard one back.
// Returns the one before.
using FolderDialogFunction = QString (*)(QWidget* owner, const QString& title,
                                         const QString& initialFolder);
FolderDialogFunction SetFolderDialog(FolderDialogFunction dialog);
