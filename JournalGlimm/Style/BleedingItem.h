#pragma once

#include <QMargins>
#include <QWidgetItem>

namespace jg {

// A layout item that lays its widget out `room` beyond the slot it is given
// and asks for that much less, so the widget can draw past the column's edge
// (a card's shadow, a cell's ring) while its content lines up with the column.
class BleedingItem final : public QWidgetItem {
public:
    BleedingItem(QWidget* widget, QMargins room) : QWidgetItem(widget), m_room(room) {}

    QSize sizeHint() const override { return QWidgetItem::sizeHint().shrunkBy(m_room); }
    QSize minimumSize() const override { return QWidgetItem::minimumSize().shrunkBy(m_room); }
    QSize maximumSize() const override { return QWidgetItem::maximumSize().shrunkBy(m_room); }
    int heightForWidth(int width) const override
    {
        const int height = QWidgetItem::heightForWidth(width + m_room.left() + m_room.right());
        return height < 0 ? height : height - m_room.top() - m_room.bottom();
    }
    int minimumHeightForWidth(int width) const override { return heightForWidth(width); }
    // Straight to the widget: QWidgetItem would clamp the grown rect to the
    // reduced size hint.
    void setGeometry(const QRect& rect) override { widget()->setGeometry(rect.marginsAdded(m_room)); }
    QRect geometry() const override { return widget()->geometry().marginsRemoved(m_room); }

private:
    QMargins m_room;
};

} // namespace jg
