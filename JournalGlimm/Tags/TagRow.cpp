/*
 * Turns one geometry calculation into everything a row of the tag list does: painting,
 * hit-testing, tool tips and the placing of the rename field. The row's rectangle and the measured
 * width of "#name" go through the static layout, so what is drawn and what answers a click agree
 * as long as callers pass the same rectangle. Names, counts and dates come from the model index,
 * while ticks, spelling variants and the rename in progress are read from the controller at each
 * call. Edits travel the other way, from the field straight to the controller and never through
 * the item model.
 */
#include "JournalGlimm/Tags/TagRow.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Tags/TagManagerController.h"
#include "JournalGlimm/Tags/TagRenameField.h"

#include <algorithm>
#include <cmath>
#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolTip>

namespace jg {

namespace {

// Shared by the measuring in layoutFor, the painting and the tool tip. With differing fonts, the
// name's rectangle would no longer fit the text drawn in it.
const QFont& nameFont()
{
    static const QFont font =
        Typography::systemFont(TagRow::nameSize, QFont::Medium, Typography::Design::serif);
    return font;
}

// Before this, a date counts as none: no dated entry carries the tag.
const QDateTime& distantPast()
{
    static const QDateTime past(QDate(1, 1, 2), QTime(0, 0), QTimeZone::utc());
    return past;
}

QRectF rightAligned(double right, double width, const QRectF& content)
{
    return {right - width, content.top(), width, content.height()};
}

QRectF centredSquare(double left, double side, const QRectF& content)
{
    return {left, content.center().y() - side / 2, side, side};
}

} // namespace

// Works inwards from the right edge, then gives the name what is left after the check box. In a
// row 520 wide starting at 0, the content spans 6 to 514, the actions column starts at 462, the
// last use at 358, the count at 290 and the name at 30.
TagRow::Layout TagRow::layout(const QRect& row, double nameWidth, bool hasVariants)
{
    const QRectF content = QRectF(row.marginsRemoved(rowInsets)).adjusted(0, contentInset, 0, -contentInset);
    Layout parts;
    parts.actions = rightAligned(content.right(), actionsWidth, content);
    parts.lastUsed = rightAligned(parts.actions.left() - spacing, lastUsedWidth, content);
    parts.count = rightAligned(parts.lastUsed.left() - spacing, countWidth, content);
    parts.checkBox = centredSquare(content.left(), checkBoxSide, content);

    const double badgeSide = hasVariants ? std::ceil(badgeSize) + 1 : 0;
    const double nameLeft = parts.checkBox.right() + spacing;
    // With the numbers above, a name without variants has 290 - 8 - 30 = 252 to itself. The badge
    // takes 5 + 11 of that and leaves 236.
    const double room = parts.count.left() - spacing - nameLeft - (hasVariants ? nameSpacing + badgeSide : 0);
    // A very narrow row can make the room negative. It is raised to zero first because std::clamp
    // requires its upper bound not to be below the lower one.
    parts.name =
        QRectF(nameLeft, content.top(), std::clamp(nameWidth, 0.0, std::max(room, 0.0)), content.height());
    if (hasVariants) {
        parts.badge = centredSquare(parts.name.right() + nameSpacing, badgeSide, content);
    }

    // Until here the actions rectangle stood for the whole column, from which the date and count
    // were placed. Now it shrinks to the menu button, so this must come after them. In the example
    // the menu button covers 498 to 514 and the entries button 480 to 496.
    const double buttonsRight = parts.actions.right();
    const QRectF menuButton = centredSquare(buttonsRight - actionSide, actionSide, content);
    parts.showEntries = centredSquare(menuButton.left() - actionSpacing - actionSide, actionSide, content);
    parts.actions = menuButton;
    return parts;
}

// The first match in this order wins. The two buttons lie 2 apart and each grows by 2 sideways, so
// their areas overlap, and a point there goes to the entries button. Points over the count or the
// date yield none.
TagRow::Part TagRow::partAt(const Layout& layout, const QPointF& point)
{
    const std::pair<const QRectF*, Part> parts[] = {
        {&layout.checkBox, Part::checkBox}, {&layout.name, Part::name},
        {&layout.badge, Part::badge},       {&layout.showEntries, Part::showEntries},
        {&layout.actions, Part::actions},
    };
    for (const auto& [rect, part] : parts) {
        // A little slack around the small targets, as a click just beside a
        // check box still means it.
        if (!rect->isEmpty() && rect->adjusted(-2, -3, 2, 3).contains(point)) {
            return part;
        }
    }
    return Part::none;
}

QString TagRow::lastUsedText(const QDateTime& date, const QDateTime& now)
{
    if (!date.isValid() || date <= distantPast()) {
        return QStringLiteral("\u2013");
    }
    // Both sides are converted to local time before their days are compared, so an entry stored in
    // UTC counts as today by the user's calendar, not by the UTC date.
    if (date.toLocalTime().date() == now.toLocalTime().date()) {
        return L10n::string(QStringLiteral("Today"));
    }
    // Made once: it keeps its ICU formatters per thread.
    static const DatePattern pattern = DatePattern::bestFor(QStringLiteral("d MMM yyyy"), L10n::localeId());
    return pattern.format(date);
}

TagRow::TagRow(TagManagerController& controller, QObject* parent)
    : QStyledItemDelegate(parent), m_controller(controller)
{
}

bool TagRow::hasVariants(const QString& name) const
{
    return m_controller.stats().variantGroup(name).has_value();
}

// Measures the full, unshortened name with its "#". The static layout then cuts that width down to
// the room available.
TagRow::Layout TagRow::layoutFor(const QRect& rect, const QModelIndex& index) const
{
    const QString name = index.data(Qt::DisplayRole).toString();
    const double width = QFontMetricsF(nameFont()).horizontalAdvance(QLatin1Char('#') + name);
    return layout(rect, width, hasVariants(name));
}

void TagRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool dark = StyleEnvironment::isDark(option.widget);
    const QString name = index.data(Qt::DisplayRole).toString();
    const Layout parts = layoutFor(option.rect, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The highlight follows the view's own selection, whereas the check box below follows the
    // controller's. A row can be highlighted without being ticked, and the other way round.
    if (option.state.testFlag(QStyle::State_Selected)) {
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(option.rect.marginsRemoved(rowInsets)), 6, 6);
        // A wash rather than a fill: the ink of the row stays readable and the
        // check box still tells the ticked tags apart.
        painter->fillPath(highlight,
                          Palette::withOpacity(Palette::selectionTint().resolve(dark), selectionOpacity));
    }

    QStyleOptionButton check;
    check.rect = parts.checkBox.toRect();
    check.state = option.state & QStyle::State_Enabled;
    check.state |= m_controller.selection().contains(name) ? QStyle::State_On : QStyle::State_Off;
    check.palette = option.palette;
    check.palette.setColor(QPalette::Highlight, Palette::controlTint().resolve(dark));
    check.palette.setColor(QPalette::HighlightedText, Palette::onControlTint().resolve(dark));
    QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, option.widget);

    // Name and badge are both left out during a rename, because the field is laid over the space
    // of both.
    const bool renaming = m_controller.renaming() == name;
    if (!renaming) {
        painter->setFont(nameFont());
        painter->setPen(Palette::ink().resolve(dark));
        // The extra 1 keeps rounding from shortening a name that just fits. The tool tip uses the
        // same allowance, so the two should change together.
        const QString shown =
            QFontMetricsF(nameFont())
                .elidedText(QLatin1Char('#') + name, Qt::ElideMiddle, parts.name.width() + 1);
        painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (!parts.badge.isEmpty()) {
            Symbols::paint(*painter, parts.badge, QStringLiteral("textformat.alt"),
                           Palette::accentText().resolve(dark));
        }
    }

    painter->setFont(Typography::meta());
    painter->setPen(Palette::ink().resolve(dark));
    painter->drawText(parts.count, Qt::AlignRight | Qt::AlignVCenter,
                      L10n::locale().toString(index.data(countRole).toLongLong()));
    painter->setFont(Typography::small());
    painter->setPen(Palette::inkSoft().resolve(dark));
    painter->drawText(parts.lastUsed, Qt::AlignRight | Qt::AlignVCenter,
                      lastUsedText(index.data(lastUsedRole).toDateTime()));

    const QColor soft = Palette::inkSoft().resolve(dark);
    Symbols::paint(*painter, parts.showEntries, QStringLiteral("line.3.horizontal.decrease.circle"), soft);
    Symbols::paint(*painter, parts.actions, QStringLiteral("ellipsis.circle"), soft);
    painter->restore();
}

QSize TagRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {0, height};
}

// The field starts from the controller's draft rather than the item's name, so an editor created
// anew during a rename keeps what was typed. The callbacks hold a plain pointer to the controller,
// which therefore has to outlive the field.
QWidget* TagRow::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const QString name = index.data(Qt::DisplayRole).toString();
    auto* field = new TagRenameField(parent);
    field->setText(m_controller.renameDraft());
    TagManagerController* controller = &m_controller;
    connect(field, &QLineEdit::textEdited, controller, &TagManagerController::setRenameDraft);
    field->onCommit = [controller] {
        controller->commitRename();
    };
    // A field can lose the focus after the controller has moved on to renaming another tag.
    // Comparing with the name captured at creation keeps such a late cancel from ending the newer
    // rename.
    field->onCancel = [controller, name] {
        if (controller->renaming() == name) {
            controller->cancelRename();
        }
    };
    field->focusSoon();
    return field;
}

void TagRow::setEditorData(QWidget*, const QModelIndex&) const
{
    // The field holds the draft from the start and writes every edit to
    // the controller itself; the list's data never flows back into it.
}

void TagRow::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
    // Only Return renames, through the controller.
}

void TagRow::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    // Only the left edge of the name is used, not its width. The field runs up to the count
    // column, 30 to 282 in a row 520 wide, so a short name still gets a full-length field.
    const Layout parts = layoutFor(option.rect, index);
    const double left = parts.name.left();
    const double right = parts.count.left() - spacing;
    const int fieldHeight = std::min(editor->sizeHint().height(), option.rect.height() - 2);
    // QRect's centre is a whole number, 16 for a row of height 34 at 0, although the middle is 17.
    // The added half makes up for it: a field 24 high gets 16 - 12 + 0.5 = 4.5, rounded to 5,
    // which leaves 5 above and 5 below.
    editor->setGeometry(
        QRectF(left, option.rect.center().y() - fieldHeight / 2.0 + 0.5, right - left, fieldHeight).toRect());
}

// Goes past QStyledItemDelegate directly to QObject, whose filter returns false, so each event
// continues to the field.
bool TagRow::eventFilter(QObject* watched, QEvent* event)
{
    return QObject::eventFilter(watched, event);
}

TagRow::Part TagRow::partAt(const QRect& rect, const QModelIndex& index, const QPointF& point) const
{
    return partAt(layoutFor(rect, index), point);
}

bool TagRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                       const QModelIndex& index)
{
    // Only tool tips are handled here; other help events keep the delegate's standard treatment.
    if (event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    QString tip;
    const QString name = index.data(Qt::DisplayRole).toString();
    const Layout parts = layoutFor(option.rect, index);
    switch (partAt(parts, event->pos())) {
    case Part::name:
        // The whole name where the row shows it shortened.
        if (QFontMetricsF(nameFont()).horizontalAdvance(QLatin1Char('#') + name) > parts.name.width() + 1) {
            tip = QLatin1Char('#') + name;
        }
        break;
    case Part::badge:
        tip = L10n::string(QStringLiteral("Other spellings of this tag exist"));
        break;
    case Part::showEntries:
        tip = L10n::string(QStringLiteral("Show entries"));
        break;
    case Part::actions:
        tip = L10n::string(QStringLiteral("Rename, merge or delete"));
        break;
    default:
        break;
    }
    // Parts without a tip, and names shown in full, hide the tip left over from the part the
    // pointer was on before. Returning true in either case marks the event as handled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
    } else {
        // Marked up as plain text: a tag from another device may look like
        // markup, and must show as typed.
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap),
                           view->viewport());
    }
    return true;
}

} // namespace jg
