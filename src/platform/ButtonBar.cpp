/*
 * Builds a row of tool buttons from pictures and command ids and turns their clicks into one
 * Command signal. m_buttons and m_wrap run in parallel by position, which LayOut uses to place the
 * buttons, while m_byCommand serves the calls that name a button by its command id.
 */
#include "platform/ButtonBar.h"

#include <QToolButton>

namespace {
// Room around each button's picture, as tool bars leave it.
constexpr int kButtonExtra = 7;
} // namespace

CButtonBar::CButtonBar(QSize pictureSize, const std::vector<Button>& buttons, QWidget* parent)
    : QWidget(parent), m_buttonSize(pictureSize + QSize(kButtonExtra, kButtonExtra))
{
    for (const Button& b : buttons) {
        auto* button = new QToolButton(this);
        button->setIcon(b.icon);
        button->setIconSize(pictureSize);
        button->setAutoRaise(true); // flat until the pointer is over it
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(m_buttonSize);
        button->setObjectName(QStringLiteral("cmd%1").arg(b.commandId));
        const int id = b.commandId;
        connect(button, &QToolButton::clicked, this, [this, id] { emit Command(id); });
        m_buttons.push_back(button);
        // With a repeated id the map keeps the last button, though clicks on the earlier ones
        // still send the command.
        m_byCommand[id] = button;
    }
    // LayOut reads one mark per button, so the marks must be sized before it runs.
    m_wrap.assign(m_buttons.size(), false);
    LayOut();
}

QSize CButtonBar::OneRowSize() const
{
    return QSize(static_cast<int>(m_buttons.size()) * m_buttonSize.width(), m_buttonSize.height());
}

void CButtonBar::SetWrap(int index, bool wrap)
{
    if (index < 0 || index >= static_cast<int>(m_wrap.size())) return;
    m_wrap[static_cast<std::size_t>(index)] = wrap;
    LayOut();
}

void CButtonBar::LayOut()
{
    int x = 0;
    int y = 0;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->move(x, y);
        x += m_buttonSize.width();
        // The mark takes effect after its own button: set on index 2, it puts button 3 at the
        // start of the next row.
        if (m_wrap[i]) {
            x = 0;
            y += m_buttonSize.height();
        }
    }
}

void CButtonBar::SetCheckButton(int commandId)
{
    if (QToolButton* button = ButtonOf(commandId)) button->setCheckable(true);
}

void CButtonBar::EnableButton(int commandId, bool enable)
{
    if (QToolButton* button = ButtonOf(commandId)) button->setEnabled(enable);
}

bool CButtonBar::IsButtonEnabled(int commandId) const
{
    const QToolButton* button = ButtonOf(commandId);
    return button && button->isEnabled();
}

bool CButtonBar::IsButtonChecked(int commandId) const
{
    const QToolButton* button = ButtonOf(commandId);
    return button && button->isChecked();
}

QToolButton* CButtonBar::ButtonOf(int commandId) const
{
    const auto it = m_byCommand.find(commandId);
    // Null for an unknown id, which the setters ignore and the queries answer with false.
    return it == m_byCommand.end() ? nullptr : it->second;
}
