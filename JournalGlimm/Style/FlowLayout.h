#pragma once

#include <QLayout>
#include <QList>
#include <QSize>

namespace jg {

// The one wrapping layout of the application: items in order, left to right,
// a new row when the next item would pass the right edge, rows top-aligned.
// Items keep their size hint and are never shrunk: an item wider than the
// width stands alone on its row and runs past the edge. Measuring and placing
// share arrange(), so the height a parent is told is the height it gets.
class FlowLayout : public QLayout {
    Q_OBJECT

public:
    // The width measured against when nobody has offered one (sizeHint()).
    static constexpr int openWidth = 600;

    struct Row {
        QList<qsizetype> items; // indices into the arranged sizes
        int width = 0;          // the items and the gaps between them
        int height = 0;         // the tallest item

        bool operator==(const Row&) const = default;
    };

    // The rows of `sizes` in a space `width` wide. An item starts a new row
    // only when the row already holds one and the item would end strictly
    // beyond `width`, so an item exactly filling the rest of a row stays.
    static QList<Row> arrange(const QList<QSize>& sizes, int width, int itemSpacing);
    // The space the rows take: the widest row, at most `width`, by the rows'
    // heights with `lineSpacing` between them; nothing gives 0 × 0.
    static QSize extent(const QList<Row>& rows, int width, int lineSpacing);

    // The same gap between items on a row and between rows.
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    FlowLayout(int itemSpacing, int lineSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    int itemSpacing() const { return m_itemSpacing; }
    int lineSpacing() const { return m_lineSpacing; }
    // Both gaps; spacing() reports the gap between items.
    void setSpacing(int spacing) override;
    int spacing() const override { return m_itemSpacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // Any width will do: items that do not fit run past the edge.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The size hints of the items that take part (hidden widgets do not),
    // with the index of each in m_items.
    struct Measured {
        QList<QSize> sizes;
        QList<int> itemIndices;
    };
    Measured measured() const;
    // The size of the content, margins included, in a space `width` wide
    // (margins included).
    QSize sizeFor(int width) const;

    QList<QLayoutItem*> m_items;
    int m_itemSpacing;
    int m_lineSpacing;
};

} // namespace jg
