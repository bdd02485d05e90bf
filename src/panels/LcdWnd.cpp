#include "panels/LcdWnd.h"

#include "panels/LcdText.h"
#include "panels/PanelImage.h"
#include "panels/PanelOwner.h"
#include "platform/Fonts.h"
#include "record/TransportMode.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kWidth = 83;
constexpr int kHeight = 67;
constexpr int kCellHeight = 14;

// The panel's font: the fixed-pitch Gothic face, 14 pixels to the em, so that its half-width
// characters are 7 pixels wide and the four lines, 14 pixels apart, just meet. The face's
// stand-in reaches a little further below the baseline, which the text never uses but
// descenders. Drawn without smoothing, like an LCD.
QFont MakeLcdFont()
{
    QFont font(QString::fromUtf8(kFixedFontFace));
    font.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
    font.setFixedPitch(true);
    font.setWeight(QFont::Normal);
    font.setPixelSize(kCellHeight);
    return font;
}

} // namespace

CLcdWnd::CLcdWnd(CPanelOwner* owner, QWidget* parent, const VoiceSettings* voice,
                 std::uint32_t* backColor, const RecordSettings* record,
                 const CTransportState* transport)
    : QWidget(parent), m_owner(owner), m_voice(voice), m_record(record), m_backColor(backColor),
      m_transport(transport), m_font(MakeLcdFont())
{
    setFixedSize(kWidth, kHeight);
    // Every paint covers the whole panel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int CLcdWnd::DisplayMode() const
{
    return m_transport ? m_transport->Mode() : kTransportIdle;
}

void CLcdWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(0, 0, kWidth, kHeight, Qt::black);
    painter.fillRect(1, 1, kWidth - 2, kHeight - 2, ColorFromBgr(*m_backColor));

    painter.setFont(m_font);
    painter.setPen(Qt::black);
    const int ascent = QFontMetrics(m_font).ascent();
    for (const LcdLine& line : LcdLines(DisplayMode(), *m_voice, *m_record))
        painter.drawText(line.x, line.y + ascent, QString::fromUtf8(line.text));
}

void CLcdWnd::mousePressEvent(QMouseEvent* event)
{
    // Accepted whatever the button, so that no press reaches the main window below. The second
    // press of a double click comes here too (Qt's default double-click handling), so a quick
    // second right press opens the menu again.
    event->accept();
    if (event->button() == Qt::RightButton) OnRButtonDown(event->position().toPoint());
}

void CLcdWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // The right press has opened the menu already.
    event->accept();
}

void CLcdWnd::OnRButtonDown(const QPoint& point)
{
    if (m_owner != nullptr) m_owner->ShowPopupMenu(mapToGlobal(point));
}
