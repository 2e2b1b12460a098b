/*
 * Wraps items into rows in three static steps that work on plain sizes: arrange() groups indices
 * into rows, place() turns the rows into offsets, and extent() adds up the space they take. The
 * layout collects its items' size hints afresh through measured() for each request and caches
 * nothing. Size questions go through sizeFor(), which removes the margins, arranges, and adds them
 * back; setGeometry() arranges in the real rectangle and moves the items.
 */
#include "JournalGlimm/Style/FlowLayout.h"

#include <algorithm>
#include <QWidget>

namespace jg {

// With widths 40, 50 and 30, a gap of 10 and a width of 100, the second item starts at 50 and ends
// exactly at 100, so it stays. The third would start at 110 and opens a new row.
QList<FlowLayout::Row> FlowLayout::arrange(const QList<QSize>& sizes, std::optional<int> width,
                                           int itemSpacing)
{
    QList<Row> rows;
    int x = 0;
    for (qsizetype index = 0; index < sizes.size(); ++index) {
        const QSize& size = sizes[index];
        if (rows.isEmpty() || (x > 0 && width && x + size.width() > *width)) {
            rows.append(Row{});
            x = 0;
        }
        Row& row = rows.last();
        row.items.append(index);
        // Set before the gap is added to x, so a row's width has no trailing gap.
        row.width = x + size.width();
        row.height = std::max(row.height, size.height());
        x += size.width() + itemSpacing;
    }
    return rows;
}

QList<QPoint> FlowLayout::place(const QList<Row>& rows, const QList<QSize>& sizes, int itemSpacing,
                                int lineSpacing, RowAlignment alignment)
{
    QList<QPoint> offsets(sizes.size());
    int top = 0;
    for (const Row& row : rows) {
        int x = 0;
        for (const qsizetype index : row.items) {
            const QSize& size = sizes[index];
            const int drop = alignment == RowAlignment::centred ? (row.height - size.height()) / 2 : 0;
            offsets[index] = QPoint(x, top + drop);
            x += size.width() + itemSpacing;
        }
        top += row.height + lineSpacing;
    }
    return offsets;
}

QSize FlowLayout::extent(const QList<Row>& rows, std::optional<int> width, int lineSpacing, Sizing sizing)
{
    int widest = 0;
    int height = 0;
    for (const Row& row : rows) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    // Two rows have one gap between them; without the check, an empty layout would get a height of
    // minus one gap.
    if (!rows.isEmpty()) {
        height += lineSpacing * int(rows.size() - 1);
    }
    if (!width) {
        return {widest, height};
    }
    return {sizing == Sizing::offered ? *width : std::min(widest, *width), height};
}

FlowLayout::FlowLayout(int spacing, QWidget* parent) : FlowLayout(spacing, spacing, parent) {}

FlowLayout::FlowLayout(int itemSpacing, int lineSpacing, QWidget* parent)
    : FlowLayout(itemSpacing, lineSpacing, Options{}, parent)
{
}

FlowLayout::FlowLayout(int itemSpacing, int lineSpacing, Options options, QWidget* parent)
    : QLayout(parent), m_itemSpacing(itemSpacing), m_lineSpacing(lineSpacing), m_options(options)
{
    // The rows themselves carry no margin; a container adds its own.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns the items it was given. An item removed by takeAt() is out of the list and
    // belongs to the caller.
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
    if (m_options.sizing == Sizing::offered) {
        return sizeFor(std::nullopt);
    }
    const QMargins margins = contentsMargins();
    // sizeFor() takes the margins off again, so the items get the full openWidth: with margins of
    // 10 on each side, 620 goes in and 600 is left.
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
    const QList<Row> rows = arrange(items.sizes, area.width(), m_itemSpacing);
    const QList<QPoint> offsets = place(rows, items.sizes, m_itemSpacing, m_lineSpacing, m_options.alignment);
    for (qsizetype index = 0; index < items.sizes.size(); ++index) {
        // Skipped items make positions in the measured list differ from those in m_items, so the
        // stored index leads back to the right item.
        m_items[items.itemIndices[index]]->setGeometry(
            QRect(area.topLeft() + offsets[index], items.sizes[index]));
    }
}

FlowLayout::Measured FlowLayout::measured() const
{
    Measured result;
    for (int index = 0; index < m_items.size(); ++index) {
        // A skipped item leaves no gap behind, since arrange() doesn't see it at all.
        if (m_items[index]->isEmpty()) {
            continue;
        }
        result.sizes.append(m_items[index]->sizeHint());
        result.itemIndices.append(index);
    }
    return result;
}

QSize FlowLayout::sizeFor(std::optional<int> width) const
{
    const QMargins margins = contentsMargins();
    std::optional<int> inner;
    if (width) {
        // A width smaller than the margins counts as no room, not as a negative width.
        inner = std::max(0, *width - margins.left() - margins.right());
    }
    const QList<Row> rows = arrange(measured().sizes, inner, m_itemSpacing);
    return extent(rows, inner, m_lineSpacing, m_options.sizing).grownBy(margins);
}

} // namespace jg
