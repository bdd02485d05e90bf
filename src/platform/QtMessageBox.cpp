#include "platform/QtMessageBox.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace {

void ShowQtMessageBox(std::string_view text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Plinkor"),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace

void InstallQtMessageBox()
{
    SetMessageBoxHandler(&ShowQtMessageBox);
}

