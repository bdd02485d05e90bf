#pragma once

#include "settings/PropertySheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Types into an edit box as the user does: the old text is selected and replaced key by key.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(edit, &erase);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// Runs open, which shows a property sheet modally, and drive with that sheet once it is up;
// drive ends it with one of its buttons. A sheet left open is cancelled and counts as a
// failure, so that a failed check never leaves a test waiting.
inline void WithModalSheet(const std::function<void()>& open,
                           const std::function<void(CPropertySheet&)>& drive)
{
    bool driven = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* sheet = qobject_cast<CPropertySheet*>(modal);
        if (!sheet) {
            ADD_FAILURE() << "no property sheet is open";
            if (modal) modal->close();
            return;
        }
        driven = true;
        drive(*sheet);
        if (sheet->isVisible()) {
            ADD_FAILURE() << "the sheet was left open";
            sheet->reject();
        }
    });
    open();
    EXPECT_TRUE(driven);
}
