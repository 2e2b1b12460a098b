#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace jg {

// The lower part of the entry's card: the details (tags, audio, photos,
// summary) above the body (editor, raw text or progress). The details take
// their natural height up to a cap that leaves the body room; beyond it they
// scroll, with a bar over them that shows while they move, and fade out
// over their last 14 px. The body takes the rest.
class EntryDetailsRegion final : public QWidget {
    Q_OBJECT

public:
    static constexpr double minimumCap = 56;
    static constexpr double bodyReserve = 150;
    static constexpr double overflowTolerance = 0.5;
    static constexpr double overflowPadding = 10;
    static constexpr double fadeHeight = 14;
    static constexpr double detailsGap = 20;
    static constexpr int itemSpacing = 12;
    static constexpr int minimumHeight = 120;

    struct Layout {
        double cap = 0;
        bool overflow = false;
        // The details area's height (never below 1) and the padding under
        // the details content while it scrolls.
        double detailsHeight = 1;
        double bottomPadding = 0;
        // Between the details area and the body.
        double gap = 0;

        bool operator==(const Layout&) const = default;
    };
    // For a region `regionHeight` tall whose details content is naturally
    // `contentHeight` tall (without the scrolling padding).
    static Layout layout(double regionHeight, double contentHeight, bool hasDetails);

    explicit EntryDetailsRegion(QWidget* parent = nullptr);

    // Where the page puts the details items, in order.
    QVBoxLayout* detailsColumn() const { return m_column; }
    // Where the page puts the body, below the details.
    QWidget* bodyArea() const { return m_body; }
    QScrollArea* detailsArea() const { return m_scroll; }

    void setHasDetails(bool hasDetails);
    const Layout& currentLayout() const { return m_layout; }
    // Whether the fade over the details' last pixels shows.
    bool fades() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    double contentHeight() const;

    QScrollArea* m_scroll;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QWidget* m_fade;
    QWidget* m_body;
    bool m_hasDetails = false;
    bool m_relayingOut = false;
    Layout m_layout;
};

} // namespace jg
