#pragma once

#include <optional>
#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>

namespace jg {

// The one wrapping layout of the application: items in order, left to right,
// a new row when the next item would pass the right edge. Items keep their
// size hint and are never shrunk: an item wider than the width stands alone
// on its row and runs past the edge. Measuring and placing share arrange(),
// so the height a parent is told is the height it gets.
//
// Two uses differ in how rows align and in what they do without an offered
// width, and each keeps its own rule through Options: answer chips and themes
// sit top-aligned and measure against openWidth, while the trends card
// centres items in their rows and lays everything on one row.
class FlowLayout : public QLayout {
    Q_OBJECT

public:
    // The width measured against when nobody has offered one (sizeHint()).
    static constexpr int openWidth = 600;

    enum class RowAlignment { top, centred };
    // What the layout does where no width is offered, and which width it
    // reports: `capped` arranges at openWidth and reports the widest row, at
    // most the width; `offered` puts every item on one row and reports the
    // width offered, or the widest row's without one.
    enum class Sizing { capped, offered };
    struct Options {
        RowAlignment alignment = RowAlignment::top;
        Sizing sizing = Sizing::capped;
    };

    struct Row {
        QList<qsizetype> items; // indices into the arranged sizes
        int width = 0;          // the items and the gaps between them
        int height = 0;         // the tallest item

        bool operator==(const Row&) const = default;
    };

    // The rows of `sizes` in a space `width` wide (no width: no limit, one
    // row). An item starts a new row only when the row already holds one and
    // the item would end strictly beyond `width`, so an item exactly filling
    // the rest of a row stays.
    static QList<Row> arrange(const QList<QSize>& sizes, std::optional<int> width, int itemSpacing);
    // Where each item of the rows goes, by its index in `sizes`, from the
    // top-left corner of the space: rows stacked with `lineSpacing` between
    // them, items `itemSpacing` apart from the left edge, each at the top of
    // its row or centred on the row's middle line.
    static QList<QPoint> place(const QList<Row>& rows, const QList<QSize>& sizes, int itemSpacing,
                               int lineSpacing, RowAlignment alignment);
    // The space the rows take: the width as `sizing` says (without a width,
    // the widest row), by the rows' heights with `lineSpacing` between them;
    // no rows have no height, and under `capped` no width either.
    static QSize extent(const QList<Row>& rows, std::optional<int> width, int lineSpacing,
                        Sizing sizing = Sizing::capped);

    // The same gap between items on a row and between rows.
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    FlowLayout(int itemSpacing, int lineSpacing, QWidget* parent = nullptr);
    FlowLayout(int itemSpacing, int lineSpacing, Options options, QWidget* parent = nullptr);
    ~FlowLayout() override;

    int itemSpacing() const { return m_itemSpacing; }
    int lineSpacing() const { return m_lineSpacing; }
    const Options& options() const { return m_options; }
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
    // (margins included); without a width, as the sizing rule says.
    QSize sizeFor(std::optional<int> width) const;

    QList<QLayoutItem*> m_items;
    int m_itemSpacing;
    int m_lineSpacing;
    Options m_options;
};

} // namespace jg
