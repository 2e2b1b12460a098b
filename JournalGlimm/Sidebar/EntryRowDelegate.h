#pragma once

#include "JournalGlimm/Sidebar/SidebarListModel.h"

#include <optional>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QStyledItemDelegate>
#include <utility>

namespace jg {

class DynamicColor;

// Paints every line of the sidebar list: entry rows as small paper cards,
// and the month and day headers between them. It never draws the style's own
// selection highlight; a selected row is marked by a bar in selectionTint
// along its leading edge and a thin outline, both on the card itself. The
// geometry functions return what the painting uses, so tests check the
// numbers without reading pixels.
class EntryRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Room left free at both sides of every line of the list.
    static constexpr double listMargin = 6;

    // Entry rows.
    static constexpr QMarginsF rowInsets{4, 3, 4, 3};
    static constexpr QMarginsF cardPadding{12, 7, 10, 7};
    static constexpr double cardRadius = 10;
    static constexpr double dotSide = 10;
    static constexpr double statusDotSide = 8;
    static constexpr double dotSpacing = 9;
    static constexpr double lineSpacing = 3;
    static constexpr double factSpacing = 4;
    static constexpr double factSymbolSide = 10;
    static constexpr double originPadding = 2;
    static constexpr int titleLines = 2;
    static constexpr double selectionBarWidth = 3;
    static constexpr double outlineWidth = 1;
    static constexpr double outlineOpacity = 0.45;
    static constexpr double faintDotOpacity = 0.35;

    // Month headers: 6 above the header, 4 above and below its text.
    static constexpr double monthTop = 6;
    static constexpr double monthPadding = 4;
    static constexpr double monthLeading = 8;
    static constexpr double monthTrailing = 6;
    static constexpr double monthSpacing = 6;
    static constexpr double chevronWidth = 12;
    static constexpr double chevronSide = 9;

    // Day headers.
    static constexpr QMarginsF dayInsets{6, 8, 10, 1};

    // The fonts of the parts that have no place in the type scale.
    static QFont monthTitleFont();
    static QFont dayTitleFont();
    static QFont snippetFont();

    // One part of an entry's fact line.
    struct FactPart {
        enum class Kind { text, symbol };
        Kind kind = Kind::text;
        QRectF rect;
        // The text, or the symbol's name.
        QString content;
        // Status words of failed entries are in recordText, other statuses
        // in accentText, everything else in inkSoft.
        enum class Tone { soft, accent, record } tone = Tone::soft;
        // What hovering says and screen readers hear, for symbols.
        QString toolTip;

        bool operator==(const FactPart&) const = default;
    };

    // How the leading dot shows the entry's state.
    enum class DotKind {
        mood,    // done with a mood: the mood's colours
        faint,   // done without a mood: inkSoft at 35 %
        pulsing, // still being processed: accent, pulsing
        failed,  // record
    };

    struct RowLayout {
        QRectF card;
        QRectF dot;
        DotKind dotKind = DotKind::faint;
        QRectF title;
        // 1 or 2: a title that does not fit on one line takes a second.
        int titleLineCount = 1;
        QRectF facts;
        QList<FactPart> factParts;
        std::optional<QRectF> snippet;
        // Only meaningful for a selected row.
        QRectF selectionBar;

        bool operator==(const RowLayout&) const = default;
    };

    struct MonthLayout {
        QString title; // upper-cased in the interface locale
        QRectF titleRect;
        QString count;
        QRectF countRect;
        QRectF chevron;
        // 90 (pointing down) when open, 0 when closed.
        double chevronAngle = 0;

        bool operator==(const MonthLayout&) const = default;
    };

    struct DayLayout {
        QRectF titleRect;
        // Only for days of 2 entries or more.
        std::optional<QString> count;
        QRectF countRect;

        bool operator==(const DayLayout&) const = default;
    };

    static DotKind dotKind(const RowModel& row);
    // `line` is the whole line of the list; `titleAdvance` the title's width
    // on one line in rowTitle.
    static RowLayout rowLayout(const SidebarListItem& item, const QRectF& line, double titleAdvance);
    static MonthLayout monthLayout(const SidebarListItem& item, const QRectF& line);
    static DayLayout dayLayout(const SidebarListItem& item, const QRectF& line);
    // Heights of lines of a list `width` wide.
    static double rowHeight(const SidebarListItem& item, double width, double titleAdvance);
    static double monthHeight();
    static double dayHeight();

    using QStyledItemDelegate::QStyledItemDelegate;

    // The width of the list's lines; row heights depend on it.
    void setLineWidth(double width) { m_lineWidth = width; }
    double lineWidth() const { return m_lineWidth; }
    // The opacity of the pulsing dots in this frame: 1 when nothing moves.
    void setPulseOpacity(double opacity) { m_pulseOpacity = opacity; }
    // The angle of one month's chevron while it turns; none when it rests.
    void setTurningChevron(const std::optional<std::pair<QDateTime, double>>& turning)
    {
        m_turning = turning;
    }

    // The width of `title` on one line, remembered for the next layout.
    double titleAdvance(const QString& title) const;
    // "Today", "Yesterday" or a short date, remembered per day and today.
    QString dayTitle(const QDateTime& day, const QDateTime& now, const QTimeZone& timeZone) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void paintRow(QPainter& painter, const SidebarListItem& item, const QRectF& line, bool selected,
                  bool dark) const;
    void paintMonth(QPainter& painter, const SidebarListItem& item, const QRectF& line, bool dark) const;
    void paintDay(QPainter& painter, const SidebarListItem& item, const QRectF& line, const QDateTime& now,
                  const QTimeZone& timeZone, bool dark) const;
    void paintDot(QPainter& painter, const RowLayout& layout, const RowModel& row, bool dark) const;

    double m_lineWidth = 280;
    double m_pulseOpacity = 1;
    std::optional<std::pair<QDateTime, double>> m_turning;
    // Both grow with the journal; cleared when they hold more than a few
    // thousand lines' worth.
    mutable QHash<QString, double> m_titleAdvances;
    mutable QHash<QString, QString> m_dayTitles;
};

} // namespace jg
