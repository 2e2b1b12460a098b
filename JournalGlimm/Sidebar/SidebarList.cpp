/*
 * Shows month, day and entry lines in a list view and keeps them in step with SidebarState and
 * EntryList. Their changes queue a single refresh(), which builds the new lines, compares them
 * with those shown, applies the difference and, when a spring is waiting, lets SidebarListMotion
 * animate it; selection, reveal and pulse are then brought up to date. Input takes the opposite
 * way: presses and arrow keys change the state owners, and the view's own selection merely mirrors
 * EntryList.
 */
#include "JournalGlimm/Sidebar/SidebarList.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Sidebar/SidebarListAccessible.h"
#include "JournalGlimm/Sidebar/SidebarListMotion.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/RoleMenu.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"

#include <cmath>
#include <numbers>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimeZone>

namespace jg {

namespace {

// Rows are laid out this many at a time, the rest in later turns of the
// event loop, so a journal of thousands shows its first rows at once.
constexpr int layoutBatch = 100;

// The dot fades between full and this opacity and back in one period.
constexpr double faintestPulse = 0.35;

} // namespace

SidebarList::SidebarList(EntryList& entries, SidebarState& sidebar, ModelClock& clock, SidebarActions actions,
                         QWidget* parent)
    : QListView(parent), m_entries(entries), m_sidebar(sidebar), m_clock(clock),
      m_actions(std::move(actions)), m_items(this), m_delegate(this), m_motion(new SidebarListMotion(*this)),
      m_chevronTurn(new SpringAnimation(this))
{
    SidebarListAccessible::install();
    setObjectName(QStringLiteral("sidebar-list"));
    setModel(&m_items);
    setItemDelegate(&m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(false);
    setLayoutMode(QListView::Batched);
    setBatchSize(layoutBatch);
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoScroll(false);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // The delegate needs a width before the first lines are measured; resizeEvent() keeps it
    // current afterwards.
    m_delegate.setLineWidth(viewport()->width());

    connect(m_chevronTurn, &QVariantAnimation::valueChanged, this, [this](const QVariant& angle) {
        // The angle travels with its month, so the delegate can tell which header's chevron is
        // turning.
        m_delegate.setTurningChevron(std::pair(m_turningMonth, angle.toDouble()));
        viewport()->update();
    });
    connect(m_chevronTurn, &QVariantAnimation::finished, this, [this] {
        m_delegate.setTurningChevron(std::nullopt);
        viewport()->update();
    });
    m_pulse.setInterval(pulseFrameMilliseconds);
    connect(&m_pulse, &QTimer::timeout, this, &SidebarList::pulseTick);
    if (const SystemLook* look = StyleEnvironment::systemLook()) {
        connect(look, &SystemLook::reducesMotionChanged, this, &SidebarList::updatePulse);
    }

    // One change of state can raise several of these signals; scheduleRefresh() folds them into
    // one refresh.
    for (const auto changed : {&SidebarState::sidebarSectionsChanged, &SidebarState::sidebarIsFilteredChanged,
                               &SidebarState::monthExpandedChanged, &SidebarState::remoteFirstIDsChanged}) {
        connect(&sidebar, changed, this, &SidebarList::scheduleRefresh);
    }
    // A filter's result may come later, from the search service: the first
    // publication after the change is the filter's.
    connect(&sidebar, &SidebarState::activeFilterChanged, this, [this] { m_filterChanged = true; });
    // Typing after a filter change withdraws the filter's claim, as the next publication may then
    // answer the search instead.
    connect(&sidebar, &SidebarState::searchTextChanged, this, [this] { m_filterChanged = false; });
    connect(&sidebar, &SidebarState::sidebarPublished, this, [this](bool animated) {
        // A publication that asks for animation takes the entry list's spring even if a filter
        // change is waiting as well. One that does neither leaves a spring set earlier, such as by
        // toggleMonth(), in place.
        if (animated) {
            m_nextSpring = Motion::entryList;
        } else if (m_filterChanged) {
            m_nextSpring = Motion::sidebar;
        }
        m_filterChanged = false;
        scheduleRefresh();
    });
    // The highlight moves at once, without waiting for a refresh. If the entry's month was closed,
    // its row appears with the refresh that opening the month brings, and is highlighted then.
    connect(&entries, &EntryList::selectedIDChanged, this, [this] {
        openSelectedMonth();
        showSelection();
    });
    connect(&sidebar, &SidebarState::sidebarRevealRequestChanged, this, [this] {
        // The request is remembered, not carried out here, because the selected entry may not have
        // a row yet; revealSelection() settles it after a refresh.
        m_revealPending = true;
        openMonthOfSelection();
        scheduleRefresh();
    });
    // Called directly, not queued, so the list has its lines before the constructor returns.
    refresh();
}

// MARK: - Following the model

void SidebarList::refresh()
{
    // Cleared before the work starts, so a change made during this refresh, such as opening a
    // month in revealSelection(), can queue the next one.
    m_refreshQueued = false;
    // Taken out whether or not it gets used: a spring left behind would animate some later,
    // unrelated change.
    const std::optional<SpringCurve> spring = std::exchange(m_nextSpring, std::nullopt);
    // One reading of the clock and the time zone serves both building and applying the lines, so a
    // midnight between the two steps cannot make them disagree.
    const SidebarListModel::Input input{m_sidebar.sidebarSections(),
                                        m_sidebar.sidebarIsFiltered(),
                                        m_sidebar.monthExpanded(),
                                        m_sidebar.remoteFirstIDs(),
                                        m_clock.now(),
                                        QTimeZone::systemTimeZone()};
    QList<SidebarListItem> lines = SidebarListModel::lines(input);
    const SidebarListModel::Span span = m_items.span(lines);
    // Lines move only where they are seen, and never under reduced motion;
    // a change that replaces lines mid-way ends the motion under way.
    const bool replaces = span.removed > 0 || span.inserted > 0;
    // prepare() has to run while the model still holds the old lines, hence before apply(). It
    // comes last in the condition so that it is not called when another part already rules motion
    // out.
    const bool moves = replaces && spring && isVisible() && !Motion::reduced() &&
                       m_motion->prepare(int(span.head), int(span.removed));
    if (replaces && !moves) {
        m_motion->finish();
    }
    // This moves `lines` away; from here on the model is the place to read them.
    const SidebarListModel::Changes changes = m_items.apply(std::move(lines), input.now, input.timeZone);
    if (moves) {
        m_motion->start(int(span.inserted), *spring);
    }
    // A row that changed in place may have grown a line (a snippet, a longer
    // title); inserted and removed rows lay the list out anyway.
    if (changes.changed > 0 && changes.inserted == 0 && changes.removed == 0) {
        scheduleDelayedItemsLayout();
    }
    // These look rows up in the model, so they must follow apply().
    showSelection();
    revealSelection();
    updatePulse();
}

void SidebarList::scheduleRefresh()
{
    if (m_refreshQueued) {
        return;
    }
    // Queued to run once control is back in the event loop: three signals raised in the same turn
    // lead to one refresh that sees the final state.
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &SidebarList::refresh, Qt::QueuedConnection);
}

void SidebarList::showSelection()
{
    const std::optional<QString>& selected = m_entries.selectedID();
    // No row means that nothing is selected or that the entry is not listed, for instance in a
    // closed month. The view then drops its highlight, while the selection in EntryList stays.
    const std::optional<int> row = selected ? m_items.rowOf(*selected) : std::nullopt;
    if (!row) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_items.index(*row);
    if (!selectionModel()->isSelected(index)) {
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    }
    // The current index is moved apart from the selection, with NoUpdate, so that it leaves the
    // highlight just set alone.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

// Tries to scroll to the selected entry and decides whether the request is done. It is called at
// the end of each refresh, so leaving m_revealPending set means trying again at the next one.
void SidebarList::revealSelection()
{
    if (!m_revealPending) {
        return;
    }
    const std::optional<QString>& selected = m_entries.selectedID();
    if (!selected) {
        m_revealPending = false;
        return;
    }
    if (const std::optional<int> row = m_items.rowOf(*selected)) {
        m_revealPending = false;
        scrollTo(m_items.index(*row), QAbstractItemView::EnsureVisible);
        return;
    }
    // Not listed yet: the entry may only arrive with a reload, its month may
    // be closed, or a filter being cleared may not have published yet.
    if (!m_entries.entry(*selected)) {
        // EntryList does not know the entry yet; the request stays pending until a later refresh
        // finds it.
        return;
    }
    // Opening the month only changes the state; the row exists after the refresh queued here,
    // which comes back to this method.
    if (openMonthOfSelection()) {
        scheduleRefresh();
    } else if (!m_sidebar.sidebarIsFiltered()) {
        // The month is already open and no filter hides the entry, so waiting longer would not
        // help and the request is dropped. Under a filter it stays pending.
        m_revealPending = false;
    }
}

// Opens the month whether it was closed by hand or by default, and returns true only if it had to.
// False also covers no selection and an entry that is not loaded.
bool SidebarList::openMonthOfSelection()
{
    const std::optional<QString>& selected = m_entries.selectedID();
    const std::optional<Entry> entry = selected ? m_entries.entry(*selected) : std::nullopt;
    if (!entry) {
        return false;
    }
    const QDateTime month = SidebarMonth::monthStart(entry->createdAt, QTimeZone::systemTimeZone());
    if (showsMonthOpen(month)) {
        return false;
    }
    m_sidebar.setMonthExpanded(month, true);
    return true;
}

// Gentler than openMonthOfSelection(): it reopens only a month stored as closed. A month that has
// no stored state keeps its default, even if that leaves the selected entry out of sight.
void SidebarList::openSelectedMonth()
{
    const std::optional<QString>& selected = m_entries.selectedID();
    if (!selected) {
        return;
    }
    const std::optional<Entry> entry = m_entries.entry(*selected);
    if (!entry) {
        return;
    }
    const QDateTime month = SidebarMonth::monthStart(entry->createdAt, QTimeZone::systemTimeZone());
    // Looked up with a find, because a missing month and one stored as false must be told apart
    // here.
    const auto stored = m_sidebar.monthExpanded().constFind(month);
    if (stored != m_sidebar.monthExpanded().cend() && !*stored) {
        m_sidebar.setMonthExpanded(month, true);
    }
}

void SidebarList::toggleMonth(const QDateTime& month)
{
    // Read before the write below, since the comparison further down needs the state the user saw
    // when pressing.
    const bool shown = showsMonthOpen(month);
    m_sidebar.setMonthExpanded(month, !shown);
    // While filtered the month shows open either way: its chevron stays put
    // and a screen reader hears no change.
    const bool showsNow = showsMonthOpen(month);
    if (showsNow == shown) {
        return;
    }
    announceMonthState(month);
    if (Motion::reduced()) {
        return;
    }
    // The month's days follow at the refresh this change asked for.
    m_nextSpring = Motion::sidebar;
    // A chevron turned back mid-way turns from where it stands.
    const bool turning = month == m_turningMonth && m_chevronTurn->state() != QAbstractAnimation::Stopped;
    m_turningMonth = month;
    if (!turning) {
        // A fresh turn starts from the old state's angle, 90 degrees for open and 0 for closed.
        // Opening a month thus jumps to 0 and springs to 90.
        m_chevronTurn->jumpTo(shown ? 90.0 : 0.0);
    }
    m_chevronTurn->springTo(showsNow ? 90.0 : 0.0, Motion::sidebar);
}

bool SidebarList::showsMonthOpen(const QDateTime& month) const
{
    return SidebarListModel::isExpanded(month, m_sidebar.sidebarIsFiltered(), m_sidebar.monthExpanded(),
                                        m_clock.now(), QTimeZone::systemTimeZone());
}

void SidebarList::pressLine(int row)
{
    // Rows outside the model are ignored, so a caller need not check its row first.
    if (row < 0 || row >= m_items.rowCount()) {
        return;
    }
    const SidebarListItem& item = m_items.item(row);
    switch (item.kind) {
    case SidebarListItem::Kind::month:
        toggleMonth(item.date);
        break;
    case SidebarListItem::Kind::entry:
        // Only the state changes here; the highlight follows through selectedIDChanged.
        m_entries.setSelectedID(item.row.id);
        break;
    case SidebarListItem::Kind::day:
        break;
    }
}

// A screen reader hears the month open or close at once; its lines follow
// at the next refresh.
void SidebarList::announceMonthState(const QDateTime& month)
{
    if (!QAccessible::isActive()) {
        return;
    }
    // The month is found by walking the lines, as rowOf() finds entries by id. If it has no line,
    // nothing is announced.
    for (int row = 0; row < m_items.rowCount(); ++row) {
        const SidebarListItem& item = m_items.item(row);
        if (item.kind == SidebarListItem::Kind::month && item.date == month) {
            QAccessible::State changed;
            // In a state change event a set flag means "this state changed", not "this state is
            // now on". Opening and closing flip both, so both are set in either direction.
            changed.expanded = true;
            changed.collapsed = true;
            QAccessibleStateChangeEvent event(this, changed);
            event.setChild(row);
            QAccessible::updateAccessibility(&event);
            return;
        }
    }
}

// MARK: - Actions

QMenu* SidebarList::contextMenu(const RowModel& row, QWidget* parent)
{
    auto* menu = new RoleMenu(parent);
    // The actions capture copies of the id and the callbacks, because `row` may belong to a model
    // line that a refresh replaces while the menu is open.
    const QString id = row.id;
    menu->addAction(L10n::string(QStringLiteral("Copy Text")), menu,
                    [copy = m_actions.copyMarkdown, id] { copy(id); });
    menu->addAction(L10n::string(QStringLiteral("Show in Finder")), menu,
                    [show = m_actions.showInFinder, id] { show(id); });
    QMenu* rerun = menu->addMenu(L10n::string(QStringLiteral("Re-run AI")));
    // The whole submenu is disabled until the entry's stage is terminal, so no rerun can be asked
    // for from here while its processing is under way.
    rerun->menuAction()->setEnabled(PipelineStages::isTerminal(row.stage));
    if (!row.isTyped) {
        rerun->addAction(L10n::string(QStringLiteral("Re-transcribe")), menu,
                         [request = m_actions.requestRerun, id] { request(id, RerunMode::transcribe); });
    }
    rerun->addAction(L10n::string(QStringLiteral("Re-tidy")), menu,
                     [request = m_actions.requestRerun, id] { request(id, RerunMode::tidy); });
    menu->addSeparator();
    QAction* deleteEntry = menu->addAction(L10n::string(QStringLiteral("Delete…")), menu,
                                           [request = m_actions.requestDelete, id] { request(id); });
    RoleMenu::setDestructive(deleteEntry);
    return menu;
}

void SidebarList::selectNeighbour(int step)
{
    const int count = m_items.rowCount();
    const std::optional<QString>& selected = m_entries.selectedID();
    const std::optional<int> current = selected ? m_items.rowOf(*selected) : std::nullopt;
    // Starts one step from the selected row, or from just outside the list if the selection has no
    // row: going down then begins at row 0, going up at the last. With a month at 0, a day at 1,
    // entries at 2 and 4 and a day at 3, stepping down from 2 passes 3 and selects 4. Past either
    // end nothing changes.
    for (int row = (current ? *current : (step > 0 ? -1 : count)) + step; row >= 0 && row < count;
         row += step) {
        const SidebarListItem& item = m_items.item(row);
        if (item.kind == SidebarListItem::Kind::entry) {
            m_entries.setSelectedID(item.row.id);
            scrollTo(m_items.index(row));
            return;
        }
    }
}

// MARK: - Events

void SidebarList::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class opens its own on the viewport; a
        // widget takes one active painter at a time.
        QPainter painter(viewport());
        painter.fillRect(event->rect(), Palette::paperDeep().resolve(StyleEnvironment::isDark(this)));
    }
    // When the motion does not paint the lines itself, the base class paints them as usual.
    if (!m_motion->isMoving() || !paintMovingLines()) {
        QListView::paintEvent(event);
    }
    // Scrolling leads to repaints, so this is where a pulsing dot that comes into view starts the
    // timer and one that leaves stops it.
    updatePulse();
}

bool SidebarList::paintMovingLines()
{
    QPainter painter(viewport());
    return m_motion->paint(painter,
                           [this](QPainter& linePainter, const QModelIndex& index, const QRect& rect) {
                               // The base class's painting is bypassed during a motion, so the
                               // option it would have prepared is put together here, including the
                               // selected state.
                               QStyleOptionViewItem option;
                               initViewItemOption(&option);
                               option.rect = rect;
                               if (selectionModel()->isSelected(index)) {
                                   option.state |= QStyle::State_Selected;
                               }
                               m_delegate.paint(&linePainter, option, index);
                           });
}

void SidebarList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // The delegate's width has to change before the lines are laid out again, or they would be
    // measured for the old one.
    if (m_delegate.lineWidth() != viewport()->width()) {
        m_delegate.setLineWidth(viewport()->width());
        scheduleDelayedItemsLayout();
    }
}

void SidebarList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Other buttons and empty space are swallowed, so a right click does not change the selection;
    // the context menu arrives as an event of its own.
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    pressLine(index.row());
    event->accept();
}

void SidebarList::mouseMoveEvent(QMouseEvent* event)
{
    // No dragging a selection across rows: a press selects one entry.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void SidebarList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click counts like any other, so two quick clicks on a month
    // close it and open it again.
    mousePressEvent(event);
}

void SidebarList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        selectNeighbour(-1);
        break;
    case Qt::Key_Down:
        selectNeighbour(1);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // No id is passed here, whereas the context menu names the entry it was opened on.
        m_actions.requestDelete(std::nullopt);
        break;
    default:
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void SidebarList::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    // Month and day lines have no menu, nor has the space below the last line.
    if (!index.isValid() || m_items.item(index.row()).kind != SidebarListItem::Kind::entry) {
        return;
    }
    QMenu* menu = contextMenu(m_items.item(index.row()).row, this);
    // Each right click makes a new menu with the list as parent; without this they would pile up
    // until the list is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void SidebarList::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    updatePulse();
}

void SidebarList::hideEvent(QHideEvent* event)
{
    QListView::hideEvent(event);
    updatePulse();
}

QItemSelectionModel::SelectionFlags SidebarList::selectionCommand(const QModelIndex&, const QEvent*) const
{
    // Keeps the base class's own mouse and key handling from altering the selection.
    // showSelection() is unaffected, as it hands its flags straight to the selection model.
    return QItemSelectionModel::NoUpdate;
}

// MARK: - Pulse

std::pair<int, int> SidebarList::visibleRows() const
{
    const QModelIndex top = indexAt(QPoint(0, 0));
    const QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
    const int first = top.isValid() ? top.row() : 0;
    if (bottom.isValid()) {
        return {first, bottom.row()};
    }
    // The list ends above the bottom, or its later lines are not laid out
    // yet: the last line is the last one laid out that reaches into the
    // viewport. Reading every line instead would make every row of a list
    // whose rows are made when read.
    int last = first - 1;
    // `last` starts one before `first`, so an empty list yields {0, -1} and the callers' loops do
    // not run at all.
    for (int row = first; row < m_items.rowCount(); ++row) {
        const QRect line = visualRect(m_items.index(row));
        if (!line.isValid() || line.top() >= viewport()->height()) {
            break;
        }
        last = row;
    }
    return {first, last};
}

void SidebarList::updatePulse()
{
    // Runs the timer only while a pulsing dot can be seen: a hidden list, reduced motion or no
    // such row in view stops it. The search ends at the first match.
    bool wanted = false;
    if (isVisible() && !StyleEnvironment::reducesMotion() && m_items.rowCount() > 0) {
        const auto [first, last] = visibleRows();
        for (int row = first; row <= last && !wanted; ++row) {
            const SidebarListItem& item = m_items.item(row);
            wanted = item.kind == SidebarListItem::Kind::entry &&
                     EntryRowDelegate::dotKind(item.row) == EntryRowDelegate::DotKind::pulsing &&
                     visualRect(m_items.index(row)).intersects(viewport()->rect());
        }
    }
    if (wanted && !m_pulse.isActive()) {
        // Clock and timer start together, so a pulse begins at phase 0, where the dot is at full
        // opacity.
        m_pulseClock.start();
        m_pulse.start();
    } else if (!wanted && m_pulse.isActive()) {
        m_pulse.stop();
        // Back to full opacity, or the dots would stay frozen at whatever faintness the last tick
        // had set.
        m_delegate.setPulseOpacity(1);
        viewport()->update();
    }
}

void SidebarList::pulseTick()
{
    // The phase comes from elapsed time, not from counting ticks, so late or dropped ticks do not
    // slow the pulse. It runs from 0 up to, but not including, 1.
    const double phase = double(m_pulseClock.elapsed() % pulsePeriodMilliseconds) / pulsePeriodMilliseconds;
    // The cosine is scaled to run from 1 to 0 and back: phase 0 gives 1, phase 0.25 gives 0.35 +
    // 0.65 * 0.5 = 0.675, and phase 0.5 gives 0.35.
    m_delegate.setPulseOpacity(faintestPulse +
                               (1 - faintestPulse) * (0.5 + 0.5 * std::cos(2 * std::numbers::pi * phase)));
    // Only the dots change: repaint nothing else.
    const auto [first, last] = visibleRows();
    for (int row = first; row <= last; ++row) {
        const SidebarListItem& item = m_items.item(row);
        if (item.kind != SidebarListItem::Kind::entry ||
            EntryRowDelegate::dotKind(item.row) != EntryRowDelegate::DotKind::pulsing) {
            continue;
        }
        const QRectF line = visualRect(m_items.index(row));
        const QRectF dot =
            EntryRowDelegate::rowLayout(item, line, m_delegate.titleAdvance(item.row.title)).dot;
        // Widened by a pixel on each side and rounded outwards, so the dot's antialiased edge is
        // repainted too.
        viewport()->update(dot.adjusted(-1, -1, 1, 1).toAlignedRect());
    }
}

} // namespace jg
