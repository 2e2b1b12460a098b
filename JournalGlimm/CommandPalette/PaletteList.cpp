/*
 * Shows the palette's groups as one flat list of lines and turns pointer moves and clicks into
 * hover and run calls on the palette. reload() rebuilds m_lines inside a model reset; model and
 * delegate refer to that same list, so sizes, painting and hit testing all go by its row numbers.
 * Selection and hover live in the palette, whose signals repaint the viewport while the delegate
 * compares ids. The scroll methods search the lines of the last reload(), so call it after the
 * results change and before scrolling to them.
 */
#include "JournalGlimm/CommandPalette/PaletteList.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/CommandPalette/PaletteRow.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace jg {

namespace {

using Line = PaletteList::Line;

// Holds a reference to the list's own lines, not a copy, so those lines may change only inside
// reset().
class LineModel final : public QAbstractListModel {
public:
    explicit LineModel(const QList<Line>& lines, QObject* parent) : QAbstractListModel(parent), m_lines(lines)
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // The list is flat: only the invalid root index has rows.
        return parent.isValid() ? 0 : int(m_lines.size());
    }
    // The delegate paints every line; assistive technology reads its text.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::AccessibleTextRole) {
            return {};
        }
        const Line& line = m_lines[index.row()];
        return line.kind == Line::Kind::row ? line.item.title : line.text;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() && m_lines[index.row()].kind == Line::Kind::row ? Qt::ItemIsEnabled
                                                                               : Qt::NoItemFlags;
    }
    // The change runs between begin and end, so views drop their old indexes and sizes instead of
    // using row numbers that the new lines may not have.
    void reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    const QList<Line>& m_lines;
};

// Paints straight from the line at the index's row. The palette is held weakly: once it is gone,
// rows are painted neither selected nor hovered.
class LineDelegate final : public QStyledItemDelegate {
public:
    LineDelegate(const QList<Line>& lines, CommandPaletteViewModel& palette, QWidget* list)
        : QStyledItemDelegate(list), m_lines(lines), m_palette(&palette), m_list(list)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Rounded to whole pixels in the same way as in contentHeight(), so the height reported
        // there matches the rows laid out here.
        return QSize(option.rect.width(), int(std::lround(m_lines[index.row()].height)));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Line& line = m_lines[index.row()];
        const bool dark = StyleEnvironment::isDark(m_list);
        const QRectF rect =
            QRectF(option.rect).adjusted(PaletteList::sideMargin, 0, -PaletteList::sideMargin, 0);
        const QColor inkSoft = Palette::inkSoft().resolve(dark);
        switch (line.kind) {
        case Line::Kind::row: {
            const bool selected = m_palette && m_palette->selectedID() == line.item.id;
            const bool hovered = m_palette && m_palette->hoveredID() == line.item.id;
            PaletteRow{line.item, selected, hovered, dark}.paint(*painter, rect);
            return;
        }
        case Line::Kind::header: {
            // The same padding went into the line's height in reload(), so what is left between
            // top and bottom padding is the height of the font.
            const double top = PaletteList::headerTopPadding(line.group);
            painter->save();
            painter->setFont(PaletteList::headerFont());
            painter->setPen(inkSoft);
            painter->drawText(rect.adjusted(PaletteList::headerSidePadding, top,
                                            -PaletteList::headerSidePadding,
                                            -PaletteList::headerBottomPadding),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line.text);
            painter->restore();
            return;
        }
        case Line::Kind::noMatch: {
            const QFont font = PaletteList::noMatchFont();
            const QRectF textRect =
                rect.adjusted(PaletteList::headerSidePadding, PaletteList::noMatchTopPadding,
                              -PaletteList::headerSidePadding, -PaletteList::noMatchBottomPadding);
            painter->save();
            painter->setFont(font);
            painter->setPen(inkSoft);
            // Elided in the middle, so that a long query still leaves both the start of the
            // sentence and its closing quote visible.
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              QFontMetricsF(font).elidedText(line.text, Qt::ElideMiddle, textRect.width()));
            painter->restore();
            return;
        }
        // Paints nothing; its height is the margin below the last row, which scrolls with the
        // content.
        case Line::Kind::end:
            return;
        }
    }

private:
    const QList<Line>& m_lines;
    QPointer<CommandPaletteViewModel> m_palette;
    QWidget* m_list;
};

// Rounded up so that no part of a glyph is cut off: a font height of 13.2 takes 14.
double lineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

} // namespace

PaletteList::PaletteList(CommandPaletteViewModel& palette, QWidget* parent)
    : QListView(parent), m_palette(&palette), m_model(new LineModel(m_lines, this))
{
    setModel(m_model);
    setItemDelegate(new LineDelegate(m_lines, palette, this));
    setFrameShape(QFrame::NoFrame);
    // The list takes neither focus nor a selection of its own, so a click on a row leaves the
    // focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Lines differ in height, so scrolling goes by pixels rather than by whole items.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Without tracking, moves arrive only while a button is held, and followPointer() would miss
    // plain hovering.
    viewport()->setMouseTracking(true);
    connect(&palette, &CommandPaletteViewModel::hoveredIDChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&palette, &CommandPaletteViewModel::selectedIDChanged, viewport(), qOverload<>(&QWidget::update));
}

QFont PaletteList::headerFont()
{
    QFont font = Typography::systemFont(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, headerLetterSpacing);
    return font;
}

QFont PaletteList::noMatchFont()
{
    QFont font = Typography::systemFont(13.5, QFont::Normal, Typography::Design::serif);
    font.setItalic(true);
    return font;
}

QString PaletteList::noMatchText(const QString& resultsQuery)
{
    return L10n::format(QStringLiteral("No matches for “%@”"), resultsQuery.trimmed());
}

QString PaletteList::headerText(const QString& title)
{
    // Upper case depends on the language (a Turkish i becomes İ), hence the locale.
    return ICUText::upperCased(title, L10n::localeId());
}

void PaletteList::reload()
{
    if (!m_palette) {
        return;
    }
    const CommandPaletteViewModel& palette = *m_palette;
    static_cast<LineModel*>(m_model)->reset([&] {
        m_lines.clear();
        // This line belongs to no group (-1) and comes before any groups, so the first header may
        // be at row 1 instead of 0.
        if (palette.showsNoMatches()) {
            m_lines.append({Line::Kind::noMatch,
                            -1,
                            noMatchText(palette.resultsQuery()),
                            {},
                            noMatchTopPadding + lineHeight(noMatchFont()) + noMatchBottomPadding});
        }
        const double headerHeight = lineHeight(headerFont()) + headerBottomPadding;
        const QList<CommandPaletteGroup>& groups = palette.groups();
        for (int group = 0; group < groups.size(); ++group) {
            m_lines.append({Line::Kind::header,
                            group,
                            headerText(groups[group].title),
                            {},
                            headerTopPadding(group) + headerHeight});
            for (const CommandPaletteItem& item : groups[group].items) {
                m_lines.append({Line::Kind::row, group, {}, item, PaletteRow::height});
            }
        }
        // Added even when there are no groups, so after a reload the list has at least this line.
        m_lines.append({Line::Kind::end, -1, {}, {}, bottomMargin});
    });
    // The row numbers and ids under the pointer may have changed, so the next move counts as
    // entering a row anew. The palette's hovered id is left as it is here.
    m_pointerRow.reset();
    // Measured once the list has been laid out, as the content reports its
    // height after a layout pass: until then the list keeps its old height.
    QMetaObject::invokeMethod(
        this, [this] { emit contentMeasured(contentHeight()); }, Qt::QueuedConnection);
}

double PaletteList::contentHeight() const
{
    double height = 0;
    for (const Line& line : m_lines) {
        // Each line is rounded before adding, as the view does: two lines of 20.5 make 42, not 41.
        height += std::lround(line.height);
    }
    return height;
}

// Searches from the top, so the first row with the id is found; an unknown id gives an invalid
// index, which callers must check.
QModelIndex PaletteList::rowIndex(const QString& id) const
{
    for (int row = 0; row < m_lines.size(); ++row) {
        if (m_lines[row].kind == Line::Kind::row && m_lines[row].item.id == id) {
            return m_model->index(row);
        }
    }
    return {};
}

QModelIndex PaletteList::headerIndex(int group) const
{
    for (int row = 0; row < m_lines.size(); ++row) {
        if (m_lines[row].kind == Line::Kind::header && m_lines[row].group == group) {
            return m_model->index(row);
        }
    }
    return {};
}

// The pointer leads into m_lines and holds only until the next reload(); it is null where no line
// lies under the position.
const PaletteList::Line* PaletteList::lineAt(const QPoint& position) const
{
    const QModelIndex index = indexAt(position);
    return index.isValid() ? &m_lines[index.row()] : nullptr;
}

void PaletteList::scrollToTopOfResults()
{
    const QModelIndex header = headerIndex(0);
    // With no groups there is no header to go to, and the scroll position stays.
    if (header.isValid()) {
        scrollTo(header, QAbstractItemView::PositionAtTop);
    }
}

void PaletteList::scrollToSelection()
{
    if (!m_palette || !m_palette->selectedID()) {
        return;
    }
    const QString& id = *m_palette->selectedID();
    const QList<CommandPaletteGroup>& groups = m_palette->groups();
    for (int group = 0; group < groups.size(); ++group) {
        // When the selection is the first item of its group, its header is brought into view too.
        // The row is scrolled to afterwards, so in a view too short for both, the row wins.
        if (!groups[group].items.isEmpty() && groups[group].items.first().id == id) {
            scrollTo(headerIndex(group), QAbstractItemView::EnsureVisible);
            break;
        }
    }
    const QModelIndex row = rowIndex(id);
    if (row.isValid()) {
        scrollTo(row, QAbstractItemView::EnsureVisible);
    }
}

void PaletteList::pointerEntered(const QString& id)
{
    if (m_palette) {
        m_palette->setHoveredID(id);
    }
}

void PaletteList::pointerLeft(const QString& id)
{
    // Another row may already have been entered; its hover stays.
    if (m_palette && m_palette->hoveredID() == id) {
        m_palette->setHoveredID(std::nullopt);
    }
}

// Turns pointer positions into enter and leave calls. Moves within one row change nothing;
// headers, the no-match line, the end line and empty space count as no row. From row A to row B, A
// is left first, which clears the hover if it is still A, and then B is entered.
void PaletteList::followPointer(const QPoint& position)
{
    const Line* line = lineAt(position);
    const std::optional<QString> row = line != nullptr && line->kind == Line::Kind::row
                                           ? std::optional<QString>(line->item.id)
                                           : std::nullopt;
    if (row == m_pointerRow) {
        return;
    }
    const std::optional<QString> left = m_pointerRow;
    // Recorded before the calls below, so that anything they set off already finds the new row.
    m_pointerRow = row;
    if (left) {
        pointerLeft(*left);
    }
    if (row) {
        pointerEntered(*row);
    }
}

void PaletteList::mouseMoveEvent(QMouseEvent* event)
{
    followPointer(event->position().toPoint());
    QListView::mouseMoveEvent(event);
}

void PaletteList::leaveEvent(QEvent* event)
{
    if (m_pointerRow) {
        const QString left = *m_pointerRow;
        // Forgotten on leaving, so that coming back to the same row enters it again.
        m_pointerRow.reset();
        pointerLeft(left);
    }
    QListView::leaveEvent(event);
}

void PaletteList::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    // Accepted whatever the button, so the release does not go on to the parent widget.
    event->accept();
    if (event->button() != Qt::LeftButton || !m_palette) {
        return;
    }
    // The whole row is its click area, empty space included.
    const Line* line = lineAt(event->position().toPoint());
    if (line != nullptr && line->kind == Line::Kind::row) {
        // A copy, because running the item may change the results and reload the lines, and `line`
        // would then point at an entry that is gone.
        const CommandPaletteItem item = line->item;
        m_palette->run(item);
    }
}

} // namespace jg
