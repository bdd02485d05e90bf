#pragma once

#include "platform/DialogTemplate.h"

#include <QFont>
#include <map>

class QAbstractButton;
class QButtonGroup;
class QWidget;

// The widgets of a dialog built from its template, bound by control id.
class CDialogControls {
public:
    QWidget* Get(int id) const;
    template <class T> T* Get(int id) const { return qobject_cast<T*>(Get(id)); }

    // The radio group that begins at button firstId: the index of the checked button, -1 for
    // none; and checking by index (-1 unchecks them all).
    int CheckedRadioIndex(int firstId) const;
    void CheckRadioIndex(int firstId, int index);

private:
    friend void BuildDialog(QWidget*, const DialogTemplate&, CDialogControls&);
    std::map<int, QWidget*> m_byId;
    std::map<int, QButtonGroup*> m_groups; // by the id of their first button
};

// The dialog's font: the template's face and size.
QFont DialogFont(const DialogTemplate& dialogTemplate);

// Makes the template's controls as children of dialog at their pixel rectangles, in template
// order (which is also the tab order), sets the dialog's caption, font and fixed client size.
void BuildDialog(QWidget* dialog, const DialogTemplate& dialogTemplate, CDialogControls& controls);
