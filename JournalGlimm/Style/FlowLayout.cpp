#include "JournalGlimm/Style/FlowLayout.h"

#include <algorithm>
#include <QWidget>

namespace jg {

QList<FlowLayout::Row> FlowLayout::arrange(const QList<QSize>& sizes, int width, int itemSpacing)
{
    QList<Row> rows;
    int x = 0;
    for (qsizetype index = 0; index < sizes.size(); ++index) {
        const QSize& size = sizes[index];
        if (rows.isEmpty() || (x > 0 && x + size.width() > width)) {
            rows.append(Row{});
            x = 0;
        }
        Row& row = rows.last();
        row.items.append(index);
        row.width = x + size.width();
        row.height = std::max(row.height, size.height());
        x += size.width() + itemSpacing;
    }
    return rows;
}

QSize FlowLayout::extent(const QList<Row>& rows, int width, int lineSpacing)
{
    if (rows.isEmpty()) {
        return {0, 0};
    }
    int widest = 0;
    int height = 0;
    for (const Row& row : rows) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    height += lineSpacing * int(rows.size() - 1);
    return {std::min(widest, width), height};
}

FlowLayout::FlowLayout(int spacing, QWidget* parent) : FlowLayout(spacing, spacing, parent) {}

FlowLayout::FlowLayout(int itemSpacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), m_itemSpacing(itemSpacing), m_lineSpacing(lineSpacing)
{
    // The rows themselves carry no margin; a container adds its own.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    qDeleteAll(m_items);
}

void FlowLayout::setSpacing(int spacing)
{
    m_itemSpacing = spacing;
    m_lineSpacing = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const
{
    return sizeFor(width).height();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return sizeFor(openWidth + margins.left() + margins.right());
}

QSize FlowLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const Measured items = measured();
    int top = area.top();
    for (const Row& row : arrange(items.sizes, area.width(), m_itemSpacing)) {
        int x = area.left();
        for (const qsizetype index : row.items) {
            const QSize& size = items.sizes[index];
            m_items[items.itemIndices[index]]->setGeometry(QRect(QPoint(x, top), size));
            x += size.width() + m_itemSpacing;
        }
        top += row.height + m_lineSpacing;
    }
}

FlowLayout::Measured FlowLayout::measured() const
{
    Measured result;
    for (int index = 0; index < m_items.size(); ++index) {
        if (m_items[index]->isEmpty()) {
            continue;
        }
        result.sizes.append(m_items[index]->sizeHint());
        result.itemIndices.append(index);
    }
    return result;
}

QSize FlowLayout::sizeFor(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = std::max(0, width - margins.left() - margins.right());
    const QSize content = extent(arrange(measured().sizes, inner, m_itemSpacing), inner, m_lineSpacing);
    return content.grownBy(margins);
}

} // namespace jg
