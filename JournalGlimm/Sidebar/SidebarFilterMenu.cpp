/*
 * Fills the filter menu and paints the button that opens it. Each press empties one reused QMenu
 * and fills it from counts taken at that moment; the items' lambdas then write the choice to
 * SidebarState. The button keeps no copy of the filter: painting reads it from the state, so
 * refresh() merely asks for a repaint. Resize, move, show and paint events also pass the button's
 * frame to SidebarFilterLaunch, whose scripted click needs to know where to aim.
 */
#include "JournalGlimm/Sidebar/SidebarFilterMenu.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/Sidebar/FilterChip.h"
#include "JournalGlimm/Sidebar/SidebarFilterLaunch.h"
#include "JournalGlimm/Sidebar/SidebarFilterOptions.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalGlimm/Sidebar/SidebarSymbols.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Sync/EntryOriginLabel.h"
#include "JournalGlimm/Tags/TagManagerController.h"

#include <cmath>
#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace jg {

namespace {

// Menu icons are drawn in the menu's text colour at the size menus use.
constexpr double menuIconSide = 16;

QIcon menuIcon(const QString& symbol, const QWidget* menu)
{
    // The colour is resolved for the menu's present appearance and baked into the pixels. An icon
    // therefore cannot follow a later switch between light and dark; the refill at the next press
    // renders it anew.
    const QImage image =
        Symbols::image(symbol, menuIconSide, Palette::ink().resolve(StyleEnvironment::isDark(menu)),
                       menu->devicePixelRatioF());
    return QIcon(QPixmap::fromImage(image));
}

// One checkable item: checked when it is the active filter. Choosing it
// applies it through `apply`, or clears the filter when it is the active one.
void addToggle(QMenu& menu, SidebarState& sidebar, const EntryFilter& filter, const QString& title,
               const QString& symbol, std::function<void()> apply)
{
    QAction* action = menu.addAction(menuIcon(symbol, &menu), title);
    action->setCheckable(true);
    const bool active = sidebar.activeFilter() == filter;
    action->setChecked(active);
    SidebarState* target = &sidebar;
    // `active` is the state when the menu was filled, the same one the check mark shows, so the
    // item does what its mark promised. The lambda runs long after this function has returned,
    // which is why it holds a pointer and its own `apply`.
    QObject::connect(action, &QAction::triggered, &menu, [target, active, apply = std::move(apply)] {
        if (active) {
            target->setActiveFilter(std::nullopt);
        } else {
            apply();
        }
    });
}

const QString iconName = QStringLiteral("line.3.horizontal.decrease.circle");
const QString activeIconName = QStringLiteral("line.3.horizontal.decrease.circle.fill");

} // namespace

QString SidebarFilterMenu::itemTitle(const QString& title, qint64 count)
{
    // The number is written without digit grouping, so 1234 entries titled "Voice" read "Voice ·
    // 1234".
    return title + QStringLiteral(" \u00B7 ") + QString::number(count);
}

void SidebarFilterMenu::fill(QMenu& menu, SidebarState& sidebar, TagManagerController& tagManager)
{
    // A snapshot: the items and counts stay as they are while the menu is open, even if entries
    // change.
    const SidebarFilterOptions options =
        SidebarFilterOptions::make(sidebar.listing().entries, sidebar.remoteFirstIDs());
    // The lambdas below outlive this call and keep bare pointers, so the sidebar state and the tag
    // manager must live as long as the menu's items.
    SidebarState* target = &sidebar;

    menu.addSection(L10n::string(QStringLiteral("Kind")));
    for (const SidebarFilterOptions::Source& source : options.sources) {
        const EntrySource kind = source.source;
        addToggle(menu, sidebar, EntryFilter::source(kind),
                  itemTitle(FilterChip::sourceText(kind), source.count), SidebarSymbols::source(kind),
                  [target, kind] { target->filterBySource(kind); });
    }

    // Skipped as a whole when no entry has a known origin, so that no heading stands without
    // items.
    if (!options.origins.isEmpty()) {
        menu.addSection(L10n::string(QStringLiteral("Made")));
        for (const SidebarFilterOptions::Origin& origin : options.origins) {
            const EntryOrigin where = origin.origin;
            addToggle(menu, sidebar, EntryFilter::origin(where),
                      itemTitle(EntryOriginLabel::label(where), origin.count), SidebarSymbols::origin(where),
                      [target, where] { target->filterByOrigin(where); });
        }
    }

    // Unlike origins and moods, this heading needs no check for an empty list: "Manage Tags…"
    // follows it even when there are no tags.
    menu.addSection(L10n::string(QStringLiteral("Tags")));
    for (const SidebarFilterOptions::Tag& tag : options.tags) {
        const QString name = tag.name;
        // The "#" belongs to the title alone; the filter compares and receives the bare name.
        addToggle(menu, sidebar, EntryFilter::tag(name), itemTitle(QStringLiteral("#") + name, tag.count),
                  QStringLiteral("number"), [target, name] { target->filterByTag(name); });
    }
    menu.addAction(menuIcon(QStringLiteral("tag"), &menu), L10n::string(QStringLiteral("Manage Tags…")),
                   &menu, [manager = &tagManager] { manager->setPresented(true); });

    if (!options.moods.isEmpty()) {
        menu.addSection(L10n::string(QStringLiteral("Moods")));
        for (const SidebarFilterOptions::Mood& mood : options.moods) {
            const QString key = mood.key;
            // The filter works on the key, while the title shows the display text made from it.
            addToggle(menu, sidebar, EntryFilter::mood(key), itemTitle(MoodText::display(key), mood.count),
                      QStringLiteral("circle.fill"), [target, key] { target->filterByMood(key); });
        }
    }

    menu.addSeparator();
    QAction* clear = menu.addAction(L10n::string(QStringLiteral("Clear filter")), &menu,
                                    [target] { target->setActiveFilter(std::nullopt); });
    // Like the check marks, this is settled once per fill; with no filter set there is nothing to
    // clear.
    clear->setEnabled(sidebar.activeFilter().has_value());
}

SidebarFilterMenu::SidebarFilterMenu(SidebarState& sidebar, TagManagerController& tagManager, QWidget* parent)
    : QAbstractButton(parent), m_sidebar(sidebar), m_tagManager(tagManager)
{
    setObjectName(QStringLiteral("sidebar-filter-menu"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(L10n::string(QStringLiteral("Filter entries by kind, origin, tag or mood")));
    setAccessibleName(L10n::string(QStringLiteral("Filter")));
    connect(this, &QAbstractButton::pressed, this, &SidebarFilterMenu::showMenu);
    refresh();
}

void SidebarFilterMenu::showMenu()
{
    if (!m_menu) {
        m_menu = new QMenu(this);
    }
    // Clearing deletes the actions the menu owns, and their connections with them, so repeated
    // presses do not pile up items or handlers.
    m_menu->clear();
    fill(*m_menu, m_sidebar, m_tagManager);
    // popup() returns at once, so the button is released below while the menu is still open.
    m_menu->popup(mapToGlobal(QPoint(0, height())));
    // The press opened a menu, not a click: the button springs back at once.
    setDown(false);
}

void SidebarFilterMenu::refresh()
{
    update();
}

QSize SidebarFilterMenu::sizeHint() const
{
    const QFontMetricsF metrics(Typography::small());
    // Rounded up so the last glyph is not cut. With a text 28.4 wide this gives 29, and a total
    // width of 2 * 4 + 13 + 3 + 29 = 53.
    const double text = std::ceil(metrics.horizontalAdvance(L10n::string(QStringLiteral("Filter"))));
    return {int(std::ceil(2 * sidePadding + symbolSide + spacing + text)),
            int(std::ceil(std::max(symbolSide, metrics.height()) + 4))};
}

void SidebarFilterMenu::paintEvent(QPaintEvent*)
{
    // Moving an ancestor shifts the button within the window without sending it a move event, so
    // painting is one more occasion to measure.
    measure();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const bool filtered = m_sidebar.activeFilter().has_value();
    const QColor& tint = (filtered ? Palette::accentText() : Palette::inkSoft()).resolve(dark);
    // The symbol's side is a double, so the halving keeps fractions: a height of 20 puts the top
    // at 3.5.
    const QRectF symbol(sidePadding, (height() - symbolSide) / 2, symbolSide, symbolSide);
    Symbols::paint(painter, symbol, filtered ? activeIconName : iconName, tint);
    painter.setFont(Typography::small());
    painter.setPen(tint);
    painter.drawText(QRectF(symbol.right() + spacing, 0, width() - symbol.right() - spacing, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     L10n::string(QStringLiteral("Filter")));
}

void SidebarFilterMenu::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    measure();
}

void SidebarFilterMenu::moveEvent(QMoveEvent* event)
{
    QAbstractButton::moveEvent(event);
    measure();
}

void SidebarFilterMenu::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    measure();
}

void SidebarFilterMenu::measure()
{
    // A hidden button may not have been laid out yet; the frame recorded last is kept instead of
    // being overwritten.
    if (!isVisible()) {
        return;
    }
    const QRect frame(mapTo(window(), QPoint(0, 0)), size());
    // The record is not kept per button: were there several, the one measured last would set it.
    if (frame != SidebarFilterLaunch::menuFrame()) {
        SidebarFilterLaunch::setMenuFrame(frame);
    }
}

} // namespace jg
