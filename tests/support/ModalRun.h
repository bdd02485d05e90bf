#pragma once

// Runs a dialog as the program runs its main window: in the dialog's own modal loop. The
// test's steps run inside that loop; the dialog is closed after them, as its close box does.
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

inline void RunModal(QDialog& dialog, const std::function<void()>& steps)
{
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] {
        steps();
        ran = true;
        dialog.reject();
    });
    dialog.exec();
    if (!ran) ADD_FAILURE() << "the dialog ended before the steps had run";
}
