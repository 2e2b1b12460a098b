#pragma once

#include "JournalGlimm/CommandPalette/PaletteRecords.h"

#include <optional>
#include <QListView>
#include <QPointer>

class QAbstractListModel;

namespace jg {

class CommandPaletteViewModel;

// The palette's result list: a flat list of lines (the no-match line, each
// group's header, its rows, and the 8 px below the last row) over the view
// model's groups, drawn by a delegate with PaletteRow. It tracks the
// pointer over rows, runs a clicked row and keeps the selection in view.
// It never takes the keyboard focus, which stays in the search field.
class PaletteList final : public QListView {
    Q_OBJECT

public:
    struct Line {
        enum class Kind { noMatch, header, row, end };
        Kind kind = Kind::row;
        // The group of a header or a row, from 0.
        int group = -1;
        // The header's upper-cased title or the no-match sentence.
        QString text;
        CommandPaletteItem item;
        double height = 0;
    };

    static constexpr double sideMargin = 6;
    static constexpr double bottomMargin = 8;
    static constexpr double headerSidePadding = 10;
    static constexpr double headerBottomPadding = 4;
    static constexpr double headerLetterSpacing = 0.8;
    static constexpr double noMatchTopPadding = 12;
    static constexpr double noMatchBottomPadding = 2;

    explicit PaletteList(CommandPaletteViewModel& palette, QWidget* parent = nullptr);

    // 10 px above the first group's header, 14 above every later one.
    static double headerTopPadding(int group) { return group == 0 ? 10 : 14; }
    static QFont headerFont();
    static QFont noMatchFont();
    // "No matches for “…”" with the query trimmed.
    static QString noMatchText(const QString& resultsQuery);
    // The group's title upper-cased by the rules of the interface's locale.
    static QString headerText(const QString& title);

    // Reads the view model's groups again.
    void reload();
    const QList<Line>& lines() const { return m_lines; }
    // The natural height of the lines, the bottom margin included.
    double contentHeight() const;
    // The line of a row id, or of a group's header; invalid when none.
    QModelIndex rowIndex(const QString& id) const;
    QModelIndex headerIndex(int group) const;
    // The line at a point of the viewport.
    const Line* lineAt(const QPoint& position) const;

    // New results start with the first group's header at the top.
    void scrollToTopOfResults();
    // The least scroll that shows the selected row, and its group's header
    // when it is the group's first row.
    void scrollToSelection();

    // The pointer entered or left the row with this id.
    void pointerEntered(const QString& id);
    void pointerLeft(const QString& id);

signals:
    // The content's measured height, after each reload.
    void contentMeasured(double height);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void followPointer(const QPoint& position);

    QPointer<CommandPaletteViewModel> m_palette;
    QList<Line> m_lines;
    QAbstractListModel* m_model;
    // The row under the pointer as this list last saw it.
    std::optional<QString> m_pointerRow;
};

} // namespace jg
