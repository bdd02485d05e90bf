#include "platform/QtMessageBox.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowQtMessageBox(std::string_view text, std::string_view cause)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Plinkor"), FromUtf8(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    // The cause stays behind the box's "Show Details..." button: the message itself reads as
    // it always has. A player at a terminal gets the cause there too.
    if (!cause.empty()) {
        box.setDetailedText(FromUtf8(cause));
        PrintCause(cause);
    }
    box.exec();
}

} // namespace

void InstallQtMessageBox()
{
    SetMessageBoxHandler(&ShowQtMessageBox);
}
