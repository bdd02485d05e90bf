#pragma once

#include <QFont>
#include <QWidget>

#include <cstdint>

class CPanelOwner;
class CTransportState;
struct RecordSettings;
struct VoiceSettings;

// The LCD-style status panel: four lines of black text in a 14-pixel fixed-pitch font on the
// backlight colour inside a one-pixel black frame. While idle it shows the voice, while
// recording or playing the transport's tempo, bar and beat. It reads both records afresh at
// every paint and never changes them; a right press opens the owner's popup menu.
// The panel never repaints by itself: whoever changes what it shows, its colour or its mode
// calls update().
class CLcdWnd : public QWidget {
    Q_OBJECT

public:
    // backColor (0x00BBGGRR) is where the colour is kept, read at every paint and written by
    // SetBackColor. The display mode is the transport's state, read from transport (idle when
    // there is none). voice, backColor, record and transport must stay valid.
    CLcdWnd(CPanelOwner* owner, QWidget* parent, const VoiceSettings* voice,
            std::uint32_t* backColor, const RecordSettings* record,
            const CTransportState* transport);

    std::uint32_t BackColor() const { return *m_backColor; }
    void SetBackColor(std::uint32_t backColor) { *m_backColor = backColor; }
    // The transport's state: 0 idle, 1 recording (count-in included), 2 playing.
    int DisplayMode() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnRButtonDown(const QPoint& point);

    CPanelOwner* m_owner;
    const VoiceSettings* m_voice;
    const RecordSettings* m_record;
    std::uint32_t* m_backColor;
    const CTransportState* m_transport;
    QFont m_font;
};
