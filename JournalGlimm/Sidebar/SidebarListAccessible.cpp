/*
 * Builds the accessibility tree for the sidebar list: one element for the list itself and, on
 * demand, one element for each line a client asks about. The factory at the end hands Qt the list
 * element, which makes line elements in child() and finds them again by a key taken from the
 * line's content. A line element stores no row it can rely on, so its answers begin by asking
 * row() where the line stands now. Line elements are registered with Qt, and the list element
 * keeps only their ids and deletes them.
 */
#include "JournalGlimm/Sidebar/SidebarListAccessible.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Sidebar/SidebarList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <utility>

namespace jg {

namespace {

// A line's identity across refreshes: its kind, its date and its entry.
QString lineKey(const SidebarListItem& item)
{
    // Entries of one day share kind and date, so the id tells them apart; headers have an empty
    // id. The kind keeps a month apart from a day that carries the same moment.
    return QString::number(int(item.kind)) + u'|' + QString::number(item.date.toMSecsSinceEpoch()) + u'|' +
           item.row.id;
}

// One line of the list. It follows what the line shows rather than its row,
// so it stays the same element while lines before it come and go, and is
// invalid while its line is not listed (a closed month's entries).
class SidebarLineInterface final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SidebarLineInterface(SidebarList* list, const SidebarListItem& item, int row)
        : m_list(list), m_kind(item.kind), m_date(item.date), m_entryID(item.row.id), m_lastRow(row)
    {
    }

    const SidebarList* list() const { return m_list; }

    // The line's row now; -1 when it is not listed.
    int row() const
    {
        // The pointer clears itself when the list is destroyed. Answering -1 then makes the
        // element invalid, and the methods that return early on -1 never reach the missing list.
        if (!m_list) {
            return -1;
        }
        const SidebarListModel& items = m_list->items();
        if (m_kind == SidebarListItem::Kind::entry) {
            return items.rowOf(m_entryID).value_or(-1);
        }
        // A header has no entry id to look up, so its last known row is tried first. The bounds
        // come first because the list may have shrunk: with last row 12 and 5 lines left, the
        // search below runs instead.
        if (m_lastRow >= 0 && m_lastRow < items.rowCount() && isThisLine(items.item(m_lastRow))) {
            return m_lastRow;
        }
        for (int row = 0; row < items.rowCount(); ++row) {
            if (isThisLine(items.item(row))) {
                m_lastRow = row;
                return row;
            }
        }
        return -1;
    }

    // Validity is worked out at each call, so a header or entry that leaves the list and returns
    // is valid again, provided its element was not deleted meanwhile.
    bool isValid() const override { return row() >= 0; }
    // Lines are not QObjects, so Qt cannot find their elements through an object; that is why
    // child() registers each one by hand.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override
    {
        const int at = row();
        if (at < 0) {
            return {};
        }
        if (kind == QAccessible::Name) {
            return m_list->items().accessibleText(m_list->items().item(at));
        }
        if (kind == QAccessible::Value && m_kind == SidebarListItem::Kind::month) {
            // Read from the model's state, which can run ahead of the drawn lines until the next
            // refresh.
            return L10n::string(m_list->showsMonthOpen(m_date) ? QStringLiteral("Expanded")
                                                               : QStringLiteral("Collapsed"));
        }
        return {};
    }

    QRect rect() const override
    {
        const int at = row();
        if (at < 0) {
            return {};
        }
        // The view works in viewport coordinates while accessibility clients expect screen
        // coordinates, hence the mapping.
        const QRect line = m_list->visualRect(m_list->items().index(at));
        return QRect(m_list->viewport()->mapToGlobal(line.topLeft()), line.size());
    }

    // Qt gives an element one role: the month header is a heading, so a
    // screen reader can move from month to month, and its press action and
    // expanded state make it the button that opens the month.
    QAccessible::Role role() const override
    {
        return m_kind == SidebarListItem::Kind::entry ? QAccessible::ListItem : QAccessible::Heading;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const int at = row();
        if (at < 0) {
            state.invisible = true;
            return state;
        }
        const QModelIndex index = m_list->items().index(at);
        state.offscreen = !m_list->visualRect(index).intersects(m_list->viewport()->rect());
        switch (m_kind) {
        case SidebarListItem::Kind::month: {
            const bool open = m_list->showsMonthOpen(m_date);
            state.expandable = true;
            state.expanded = open;
            state.collapsed = !open;
            break;
        }
        case SidebarListItem::Kind::entry:
            state.selectable = true;
            state.focusable = true;
            state.selected = m_list->selectionModel()->isSelected(index);
            // The current line counts as focused only while the list has keyboard focus; otherwise
            // a line would claim focus that is elsewhere.
            state.focused = m_list->hasFocus() && m_list->currentIndex() == index;
            break;
        case SidebarListItem::Kind::day:
            break;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes, the action part lies at a different address
        // from the element itself, and a void pointer cannot be adjusted afterwards.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override
    {
        if (m_kind == SidebarListItem::Kind::day) {
            return {};
        }
        return {pressAction()};
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction() && m_kind != SidebarListItem::Kind::day && m_list) {
            // Goes through the same path as a click, with the row looked up at this moment rather
            // than when the element was made.
            m_list->pressLine(row());
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Enough for headers only; entries of one day would all match each other, so row() looks them
    // up by id.
    bool isThisLine(const SidebarListItem& item) const { return item.kind == m_kind && item.date == m_date; }

    QPointer<SidebarList> m_list;
    SidebarListItem::Kind m_kind;
    QDateTime m_date;
    QString m_entryID;
    // A remembered position, not a fact: row() checks it before use and, being const, needs it
    // mutable to store a new one.
    mutable int m_lastRow;
};

// The list with one child per line, in the list's order.
class SidebarListInterface final : public QAccessibleWidget {
public:
    explicit SidebarListInterface(SidebarList* list) : QAccessibleWidget(list, QAccessible::List) {}

    ~SidebarListInterface() override
    {
        // No QObject stands behind the line elements, so nothing else would remove them from Qt's
        // registry when the list goes.
        for (const QAccessible::Id id : std::as_const(m_lines)) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return list()->items().rowCount(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        const SidebarListItem& item = list()->items().item(index);
        const QString key = lineKey(item);
        if (const auto found = m_lines.constFind(key); found != m_lines.cend()) {
            // An id whose element was deleted resolves to null instead of a dangling pointer; a
            // new element is then made and its id replaces the old one under the same key.
            if (QAccessibleInterface* line = QAccessible::accessibleInterface(*found)) {
                return line;
            }
        }
        // Runs before the new element is added, and only when one is added, so repeated reads of
        // known lines cost no sweep.
        forgetGoneLines();
        auto* line = new SidebarLineInterface(list(), item, index);
        m_lines.insert(key, QAccessible::registerAccessibleInterface(line));
        return line;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Qt may pass an element of another kind or from another list; both answer -1, as does a
        // line no longer listed.
        const auto* line = dynamic_cast<const SidebarLineInterface*>(child);
        return line != nullptr && line->list() == list() ? line->row() : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = list()->currentIndex();
        return list()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    SidebarList* list() const { return static_cast<SidebarList*>(widget()); }

    // Searches and filters make and drop many lines: once the elements far
    // outnumber the lines, those whose line is gone are deleted.
    void forgetGoneLines() const
    {
        // With 100 lines, up to 264 elements are kept and a sweep starts at 265. The slack keeps
        // sweeps rare, since checking a header may search the whole list.
        if (m_lines.size() <= 2 * childCount() + 64) {
            return;
        }
        for (auto line = m_lines.begin(); line != m_lines.end();) {
            QAccessibleInterface* element = QAccessible::accessibleInterface(*line);
            if (element == nullptr || !element->isValid()) {
                QAccessible::deleteAccessibleInterface(*line);
                line = m_lines.erase(line);
            } else {
                ++line;
            }
        }
    }

    mutable QHash<QString, QAccessible::Id> m_lines;
};

QAccessibleInterface* sidebarListAccessible(const QString& className, QObject* object)
{
    // Qt offers factories the class names of an object in turn; null for other names lets it go on
    // looking. The exact match is also what makes the cast below valid.
    if (object == nullptr || className != QLatin1String(SidebarList::staticMetaObject.className())) {
        return nullptr;
    }
    return new SidebarListInterface(static_cast<SidebarList*>(object));
}

} // namespace

void SidebarListAccessible::install()
{
    // A static local is initialised at the first call only, so making further lists does not
    // install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(sidebarListAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace jg
