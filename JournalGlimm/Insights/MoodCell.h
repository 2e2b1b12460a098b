#pragma once

#include "JournalCore/Insights/Insights.h"

#include <functional>
#include <optional>
#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QString>

class QVariantAnimation;

namespace jg {

// One day of the trends card's mood strip: a small rounded block in the
// day's mood colour, or in the rule colour when the day has no entry. Today
// carries an accent outline a little outside the block. A day with entries
// is a button (its action opens the day's first entry) that grows slightly
// under the pointer; a day without one is disabled and never grows.
//
// The widget is the block grown by `outset` on every side, so the outline
// and the growth have room to draw; the strip places it with place().
class MoodCell : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double radius = 3.5;
    static constexpr double ringWidth = 0.5;
    static constexpr double ringOpacity = 0.6;
    static constexpr double todayWidth = 1.25;
    static constexpr double todayGrowth = 2.5;
    static constexpr double hoverScale = 1.12;
    static constexpr int growMilliseconds = 120;
    // The room around the block: beyond the outline and the growth, and no
    // more than the gap between neighbouring cells, so no cell's widget
    // reaches into another's block.
    static constexpr int outset = 3;

    // The colours a cell paints with, for one appearance.
    struct Colors {
        QColor fill;
        std::optional<QColor> ring;         // days with entries only
        std::optional<QColor> todayOutline; // today only

        bool operator==(const Colors&) const = default;
    };

    MoodCell(Insights::DayMood item, bool isToday, QString label, std::function<void()> action,
             QWidget* parent = nullptr);
    ~MoodCell() override;

    const Insights::DayMood& item() const { return m_item; }
    bool isToday() const { return m_isToday; }
    bool hasEntries() const { return m_item.count >= 1; }
    const QString& label() const { return m_label; }
    bool isHovering() const { return m_hovering; }
    // The scale the block is drawn at right now (1 at rest).
    double scale() const { return m_scale; }

    Colors colors(bool dark) const;
    // The block inside the widget, and the outline's rect (the block grown by
    // todayGrowth) when the cell is today's.
    QRectF blockRect() const { return m_block; }
    std::optional<QRectF> todayRect() const;

    // Sets the block to `block`, in the parent's coordinates, and the
    // widget's geometry around it.
    void place(const QRectF& block);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void setHovering(bool hovering);

    Insights::DayMood m_item;
    bool m_isToday;
    QString m_label;
    bool m_hovering = false;
    double m_scale = 1;
    QRectF m_block;
    QVariantAnimation* m_grow;
};

} // namespace jg
