#pragma once

#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Tags/ReplacePlan.h"

#include <optional>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QStyledItemDelegate>
#include <QTextLayout>

namespace jg {

class FindReplaceController;

// Paints one entry of the replace preview: its check box, date, title,
// count, the snippet around its first match and the fields it matched in,
// dimmed while the entry is left out. A click anywhere on the row, or Space
// on the current row, takes the entry in or leaves it out. The geometry
// functions return what the painting uses, so tests check the numbers.
// Entry text is only ever painted as plain text.
class PreviewRow final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Around each row inside the list: leading, top, trailing, bottom.
    static constexpr QMarginsF rowInsets{6, 3, 8, 3};
    static constexpr double verticalPadding = 4;
    static constexpr double spacing = 10;
    static constexpr double checkBoxOffset = 1;
    static constexpr double lineSpacing = 3;
    static constexpr double titleSpacing = 6;
    static constexpr double countGap = 8;
    static constexpr int snippetLines = 2;
    static constexpr double uncheckedOpacity = 0.55;
    static constexpr double matchBackgroundOpacity = 0.24;

    static const QFont& dateFont();
    static const QFont& titleFont();
    static const QFont& countFont();
    static const QFont& snippetFont();
    static const QFont& fieldsFont();

    // The one formatter of every row's date, made on first use in the
    // interface's locale (short weekday, day, short month, year).
    static const DatePattern& dateFormatter();

    // A snippet as it is painted: its text (cut to the lines it may take)
    // and the colours and weights of its before, match and after parts.
    struct StyledSnippet {
        QString text;
        QList<QTextLayout::FormatRange> formats;
    };
    static StyledSnippet attributed(const ReplaceSnippet& snippet, bool dark);

    struct Layout {
        QRectF row;
        QRectF checkBox;
        QRectF date;
        QString dateText;
        QRectF title;
        // The title as painted: cut short at its end when it does not fit.
        QString shownTitle;
        QRectF count;
        QString countText;
        std::optional<QRectF> snippet;
        // The snippet's text as painted, with "…" where it was cut.
        QString shownSnippet;
        int snippetLineCount = 0;
        QRectF fields;
        QString fieldsText;
        double baseline = 0;

        bool operator==(const Layout&) const = default;
    };
    // The layout of `item` in the list line `line` (the whole width of the
    // list, the row's height as `height` gives it).
    static Layout layout(const ReplacePlan::Item& item, const QRectF& line);
    // The height of the line of `item` in a list `lineWidth` wide: the
    // bottom of its layout's row plus the inset below it.
    static double height(const ReplacePlan::Item& item, double lineWidth);
    // 0.55 for an entry left out, 1 otherwise.
    static double opacity(bool checked) { return checked ? 1.0 : uncheckedOpacity; }

    explicit PreviewRow(FindReplaceController& controller, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void toggle(const QModelIndex& index) const;

    FindReplaceController& m_controller;
};

} // namespace jg
