/*
 * Turns a dialog template into Qt child widgets and records them by control id. BuildDialog walks
 * the controls in template order, and that order carries meaning: adjoining radio buttons form a
 * group, an up-down attaches to the edit built just before it, and a label's mnemonic goes to a
 * control that follows. CDialogControls then answers by id, or for a radio group by the id of its
 * first button, so its lookups find nothing until BuildDialog has filled it. The widgets are
 * children of the dialog, which deletes them.
 */
#include "platform/DialogBuilder.h"

#include "platform/DropDownList.h"
#include "platform/QtTexts.h"
#include "platform/Trackbar.h"
#include "platform/UpDown.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <vector>

namespace {

QRect PixelRect(const DialogControl& c)
{
    // Both edges are converted and then subtracted, rather than converting the width itself, so
    // that controls sharing an edge in dialog units also share it in pixels after rounding.
    const int left = DialogUnitsToPixelsX(c.x);
    const int top = DialogUnitsToPixelsY(c.y);
    return QRect(left, top, DialogUnitsToPixelsX(c.x + c.cx) - left,
                 DialogUnitsToPixelsY(c.y + c.cy) - top);
}

Qt::Alignment TextAlignment(unsigned style)
{
    // Right alignment wins when both style bits are set.
    if (style & kAlignRight) return Qt::AlignRight | Qt::AlignTop;
    if (style & kAlignCenter) return Qt::AlignHCenter | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}

} // namespace

QWidget* CDialogControls::Get(int id) const
{
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

int CDialogControls::CheckedRadioIndex(int firstId) const
{
    const auto it = m_groups.find(firstId);
    // -1 stands both for an unknown group and for a group with no button checked.
    if (it == m_groups.end()) return -1;
    const QList<QAbstractButton*> buttons = it->second->buttons();
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked()) return i;
    return -1;
}

void CDialogControls::CheckRadioIndex(int firstId, int index)
{
    const auto it = m_groups.find(firstId);
    if (it == m_groups.end()) return;
    QButtonGroup* group = it->second;
    const QList<QAbstractButton*> buttons = group->buttons();
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while the
    // states are set. An index outside the group, such as -1, thereby clears every button.
    group->setExclusive(false);
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setChecked(i == index);
    group->setExclusive(true);
}

QFont DialogFont(const DialogTemplate& dialogTemplate)
{
    QFont font(QString::fromUtf8(dialogTemplate.face));
    font.setPointSize(dialogTemplate.pointSize);
    return font;
}

void BuildDialog(QWidget* dialog, const DialogTemplate& t, CDialogControls& controls)
{
    dialog->setWindowTitle(TranslateText(t.caption));
    dialog->setFont(DialogFont(t));
    dialog->setFixedSize(DialogUnitsToPixelsX(t.cx), DialogUnitsToPixelsY(t.cy));

    QButtonGroup* group = nullptr;
    QWidget* previous = nullptr;
    // A label with a mnemonic hands the focus to the next control that can take it.
    QLabel* mnemonicLabel = nullptr;
    std::vector<QWidget*> groupBoxes;
    for (std::size_t i = 0; i < t.controlCount; ++i) {
        const DialogControl& c = t.controls[i];
        const QString text = TranslateText(c.text);
        QRect rect = PixelRect(c);
        QWidget* widget = nullptr;
        // Any other kind of control ends the current group, so the next radio button opens a new
        // one even without kGroupStart.
        if (c.kind != ControlKind::RadioButton) group = nullptr;

        switch (c.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(text, dialog);
            label->setAlignment(TextAlignment(c.style));
            if (c.style & kSunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            widget = label;
            break;
        }
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(text, dialog);
            radio->setFocusPolicy((c.style & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
            if (!group || (c.style & kGroupStart)) {
                group = new QButtonGroup(dialog);
                // The group is filed under its first button's id, the firstId that the radio index
                // methods expect.
                controls.m_groups[c.id] = group;
            }
            group->addButton(radio);
            widget = radio;
            break;
        }
        case ControlKind::CheckBox:
            widget = new QCheckBox(text, dialog);
            break;
        case ControlKind::GroupBox:
            // Only a frame: the controls inside it get the mouse, whatever the template order.
            widget = new QGroupBox(text, dialog);
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            groupBoxes.push_back(widget);
            break;
        case ControlKind::DropDownList: {
            auto* list = new CDropDownList(rect.height(), dialog);
            // The list's own height replaces the template's, or setGeometry below would stretch
            // the list to the template height.
            rect.setHeight(list->height());
            widget = list;
            break;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(text, dialog);
            edit->setAlignment((c.style & kAlignRight) ? Qt::AlignRight | Qt::AlignVCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
            edit->setReadOnly(c.style & kReadOnly);
            edit->setTextMargins(0, 0, 0, 0);
            widget = edit;
            break;
        }
        case ControlKind::UpDown: {
            auto* upDown =
                new CUpDown((c.style & kHorizontal) ? Qt::Horizontal : Qt::Vertical, dialog);
            // The cast gives null unless the control built just before is a line edit; the up-down
            // then keeps its template rectangle and gets no buddy.
            auto* buddy = qobject_cast<QLineEdit*>(previous);
            if ((c.style & kBuddy) && buddy) {
                // It sits at the buddy's right edge, inside the buddy's former rectangle.
                const QRect b = buddy->geometry();
                // For a buddy at x = 10, 40 wide, right() is 49; an up-down 11 wide goes to 49 + 1
                // - 11 = 39, and the buddy shrinks to 29, ending at 38.
                rect = QRect(b.right() + 1 - rect.width(), b.top(), rect.width(), b.height());
                buddy->setGeometry(b.adjusted(0, 0, -rect.width(), 0));
                upDown->SetBuddy(buddy, c.style & kArrowKeys);
            }
            widget = upDown;
            break;
        }
        case ControlKind::Trackbar: {
            widget = new CTrackbar((c.style & kHorizontal) ? Qt::Horizontal : Qt::Vertical, dialog);
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(text, dialog);
            // Qt makes buttons in a QDialog auto-default, so one could become the default just by
            // taking the focus; only the template's choice counts here.
            button->setAutoDefault(false);
            button->setDefault(c.kind == ControlKind::DefPushButton);
            widget = button;
            break;
        }
        case ControlKind::Icon: {
            // An icon control takes the size of its icon, whatever the template says.
            auto* label = new QLabel(dialog);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            rect.setSize(QSize(32, 32));
            widget = label;
            break;
        }
        }

        // The kinds left out have their policy set above or keep the one they were constructed
        // with.
        if (c.kind != ControlKind::RadioButton && c.kind != ControlKind::Label &&
            c.kind != ControlKind::Icon && c.kind != ControlKind::GroupBox &&
            c.kind != ControlKind::UpDown)
            widget->setFocusPolicy((c.style & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
        widget->setGeometry(rect);
        // Controls with a negative id may share it, so their names use the template index instead;
        // they are not recorded for Get.
        widget->setObjectName(c.id >= 0 ? QStringLiteral("ctl%1").arg(c.id)
                                        : QStringLiteral("label%1").arg(i));
        if (c.id >= 0) controls.m_byId[c.id] = widget;
        if (c.kind == ControlKind::Label || c.kind == ControlKind::Icon) {
            // A label without a mnemonic leaves a waiting one in place, while another with a
            // mnemonic replaces it.
            if (text.contains(u'&')) mnemonicLabel = static_cast<QLabel*>(widget);
        } else if (c.kind != ControlKind::GroupBox && mnemonicLabel) {
            mnemonicLabel->setBuddy(widget);
            mnemonicLabel = nullptr;
        }
        previous = widget;
    }
    // Puts the frames beneath the controls they surround. Each call goes to the very bottom, so
    // among the boxes the last in the template ends up lowest.
    for (QWidget* box : groupBoxes)
        box->lower();
}
