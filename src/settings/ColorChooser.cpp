/*
 * Runs a modal colour dialog through a replaceable function pointer and converts between packed
 * colours and Qt's separate components.
 */
#include "settings/ColorChooser.h"

#include <QColor>
#include <QColorDialog>

namespace {

bool RunColorDialog(QWidget* owner, std::uint32_t initial, std::uint32_t& chosen)
{
    // Red sits in the low byte: 0x00102030 opens as red 0x30, green 0x20, blue 0x10.
    const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    QColorDialog dialog(start, owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QColor c = dialog.selectedColor();
    chosen = static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
             static_cast<std::uint32_t>(c.blue()) << 16;
    return true;
}

ColorChooserFunction g_chooser = &RunColorDialog;

} // namespace

bool ChooseColor(QWidget* owner, std::uint32_t initial, std::uint32_t& chosen)
{
    return g_chooser(owner, initial, chosen);
}

ColorChooserFunction SetColorChooser(ColorChooserFunction chooser)
{
    const ColorChooserFunction previous = g_chooser;
    // A null argument selects the standard dialog, so ChooseColor can call the pointer unchecked.
    g_chooser = chooser ? chooser : &RunColorDialog;
    return previous;
}
