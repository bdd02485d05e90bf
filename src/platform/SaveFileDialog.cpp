/*
 * Asks where to save, through an installed chooser if there is one and otherwise through Qt's file
 * dialog; cancelling that dialog gives nullopt.
 */
#include "platform/SaveFileDialog.h"

#include "platform/QtTexts.h"

#include <QDir>
#include <QFileDialog>

namespace {
SaveFileChooser& Chooser()
{
    // Built on first use, so a chooser can be set even during static initialisation.
    static SaveFileChooser chooser;
    return chooser;
}
} // namespace

void SetSaveFileChooser(SaveFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

std::optional<std::string> ChooseSaveFile(QWidget* parent, const SaveFileRequest& request)
{
    // The chooser's answer is returned as it is, without the separator conversion below.
    if (Chooser()) return Chooser()(request);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(TranslateText(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    if (!request.startFolder.empty())
        dialog.setDirectory(QString::fromStdString(request.startFolder));
    // The overwrite prompt is the dialog's own (QFileDialog confirms by default).
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().front()).toStdString();
}
