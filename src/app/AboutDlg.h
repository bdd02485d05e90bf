#pragma once

#include "platform/DialogBuilder.h"

#include <QDialog>

// The about box: the program's icon, name and version, and a notice line.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent);

    const CDialogControls& Controls() const { return m_controls; }

private:
    CDialogControls m_controls;
};
