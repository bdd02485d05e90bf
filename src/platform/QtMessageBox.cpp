#include "platform/QtMessageBox.h"

#include "platform/MessageBox.h"
#include "platform/QtTexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace {

// The texts come as the program's source texts (from code without Qt) or already translated
// (from the window side, where a text is filled in); the translation finds only the former.
void ShowQtMessageBox(std::string_view text, std::string_view cause)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Plinkor"), TranslateText(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    // The cause stays behind the box's "Show Details..." button: the message itself reads as
    // it always has. A player at a terminal gets the cause there too, in the same language.
    if (!cause.empty()) {
        const QString shown = TranslateText(cause);
        box.setDetailedText(shown);
        PrintCause(shown.toStdString());
    }
    box.exec();
}

} // namespace

void InstallQtMessageBox()
{
    SetMessageBoxHandler(&ShowQtMessageBox);
}
