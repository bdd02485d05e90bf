#pragma once

// Whether a label shows its whole text: the ink it draws in its own rectangle is compared with
// the ink of the same text drawn by a copy with room to spare on every side, so a cut letter,
// a lost descender or a clipped mnemonic underline is seen, however the label aligns it.
#include <QImage>
#include <QLabel>
#include <QPainter>

inline int InkPixels(QWidget* widget, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160) ++ink;
    return ink;
}

// The ink the label lacks against an uncut copy; 0 when its text is shown whole. For labels
// without a frame.
inline int MissingInk(QLabel* label)
{
    // A sibling, so that the style treats it as it treats the label (mnemonics shown or not).
    QLabel copy(label->text(), label->parentWidget());
    copy.hide();
    copy.setFont(label->font());
    copy.setAlignment(label->alignment());
    copy.setPalette(label->palette());
    if (label->buddy()) copy.setBuddy(label->buddy());
    const QSize room = label->size() + QSize(40, 40);
    copy.resize(room);
    copy.ensurePolished();
    label->ensurePolished();
    return InkPixels(&copy, room) - InkPixels(label, label->size());
}
