/*
 * Builds the about box from its template, then gives control 128 the program's icon and lets
 * button 1 accept the dialog; a control that is absent is passed over.
 */
#include "app/AboutDlg.h"

#include "res/DialogTemplates.h"
#include "res/Pictures.h"

#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    BuildDialog(this, FindDialogTemplate(kIddAbout), m_controls);
    if (auto* icon = m_controls.Get<QLabel>(128)) icon->setPixmap(AppIcon().pixmap(32, 32));
    if (auto* ok = m_controls.Get<QPushButton>(1)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
