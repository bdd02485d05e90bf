#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

// What the save command asks of the save-file dialog.
struct SaveFileRequest {
    std::string filter;           // "description(*.ext)"
    std::string defaultSuffix;    // added when the user types none
    std::string startFolder;      // "" lets the platform choose
};

// Asks for the name of a file to write, with the overwrite prompt. The full path, or nothing
// when the user cancels.
std::optional<std::string> ChooseSaveFile(QWidget* parent, const SaveFileRequest& request);

// Tests put an answer of their own in place of the dialog; an empty function restores it.
using SaveFileChooser = std::function<std::optional<std::string>(const SaveFileRequest&)>;
void SetSaveFileChooser(SaveFileChooser chooser);
