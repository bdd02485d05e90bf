#include "platform/DropDownList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The height of the closed box.
constexpr int kBoxHeight = 20;
// The blank left of a row's text.
constexpr int kTextMargin = 2;

// One row of the dropped list: its text on the list's colours, or on the highlight when it is
// the current row.
class CPlainRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const bool current = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, current ? palette.highlight() : palette.base());
        painter->setPen(current ? palette.highlightedText().color() : palette.text().color());
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(kTextMargin, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics metrics(option.font);
        return QSize(kTextMargin * 2 + metrics.horizontalAdvance(index.data().toString()),
                     metrics.height());
    }
};

} // namespace

CDropDownList::CDropDownList(int droppedHeight, QWidget* parent) : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    auto* list = new QListView(this);
    list->setUniformItemSizes(true);
    setView(list);
    setItemDelegate(new CPlainRowDelegate(this));
    setMaxVisibleItems(std::max(1, (droppedHeight - kBoxHeight) / RowHeight()));
    // Styles that show the list over the box ignore the count of visible items, and the list
    // would grow to the screen's height; its window never grows beyond the template's height,
    // and the list scrolls.
    view()->parentWidget()->setMaximumHeight(droppedHeight);
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    resize(width(), kBoxHeight);
}

int CDropDownList::RowHeight() const
{
    return QFontMetrics(font()).height();
}

void CDropDownList::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
