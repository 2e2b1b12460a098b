/*
 * Flattens the sidebar's sections into one list of month, day and entry lines and keeps a Qt list
 * model in step with it. lines() builds a fresh list from the input, and apply() compares it with
 * the held one, updates the lines kept at both ends and replaces the middle. An entry's row may
 * stay unmade, holding only its id and a place in a shared source, until item() reads it. Code
 * that reads m_items directly must therefore use only the id, kind and header fields, or handle an
 * unmade line.
 */
#include "JournalGlimm/Sidebar/SidebarListModel.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/Sync/EntryOriginLabel.h"

#include <algorithm>
#include <QStringList>

namespace jg {

SidebarListItem SidebarListItem::made() const
{
    if (!pending) {
        return *this;
    }
    SidebarListItem line = *this;
    line.row = pending->rows->at(pending->at);
    line.origin = EntryOrigins::resolve(line.row.client, pending->source->remoteFirst.contains(line.row.id));
    // Drops this line's share of the source; the held sections can be freed once no unmade line
    // refers to them.
    line.pending.reset();
    return line;
}

bool SidebarListItem::operator==(const SidebarListItem& other) const
{
    // Cheap fields come first. They settle headers almost entirely, since entries leave title,
    // count and expanded at their defaults.
    if (kind != other.kind || date != other.date || title != other.title || count != other.count ||
        expanded != other.expanded) {
        return false;
    }
    if (pending && other.pending) {
        // Rows of one entry and the same passage texts are equal unmade; the
        // origin then differs only where the remote-first ids do.
        if (!SidebarRows::isSameRow(*pending->rows, pending->at, *other.pending->rows, other.pending->at)) {
            return false;
        }
        const QSet<QString>& remoteFirst = pending->source->remoteFirst;
        const QSet<QString>& otherRemoteFirst = other.pending->source->remoteFirst;
        // The tests go from cheapest to dearest: one shared source means the same ids, equal
        // membership means the same origin, and only when membership differs are both rows made to
        // compare what was resolved.
        return pending->source == other.pending->source ||
               remoteFirst.contains(row.id) == otherRemoteFirst.contains(other.row.id) ||
               made().origin == other.made().origin;
    }
    if (pending || other.pending) {
        // One side is already made, so the other has to be made too. These are copies; the stored
        // lines stay as they were.
        const SidebarListItem a = made();
        const SidebarListItem b = other.made();
        return a.row == b.row && a.origin == b.origin;
    }
    return row == other.row && origin == other.origin;
}

// A filter wins over a stored choice, and a stored choice over the default. With nothing stored
// and now in March, March is open and other months are closed.
bool SidebarListModel::isExpanded(const QDateTime& month, bool filtered, const MonthExpansion& expansion,
                                  const QDateTime& now, const QTimeZone& timeZone)
{
    if (filtered) {
        return true;
    }
    // Looked up with find so that a stored "closed" differs from nothing stored; the current month
    // can thus be kept closed.
    const auto stored = expansion.constFind(month);
    if (stored != expansion.cend()) {
        return *stored;
    }
    return month == SidebarMonth::monthStart(now, timeZone);
}

QList<SidebarListItem> SidebarListModel::lines(const Input& input)
{
    QList<SidebarListItem> lines;
    qsizetype count = 0;
    for (const SidebarSection& section : input.sections) {
        count += 1;
        if (isExpanded(section.month, input.filtered, input.expansion, input.now, input.timeZone)) {
            // An open month with 2 days and 5 entries takes 1 + 2 + 5 = 8 lines, a closed one
            // takes 1. The sum only sizes the reservation, so a wrong count would cost time, not
            // correctness.
            count += section.days.size() + section.count;
        }
    }
    lines.reserve(count);
    // Rows made on demand are read from a held copy of the sections (which
    // shares their lists), so the lines may point into it.
    const auto source = std::make_shared<const SidebarListItem::Pending::Source>(
        SidebarListItem::Pending::Source{input.sections, input.remoteFirst});
    // Must walk the held copy, not the input: unmade lines keep the address of a day's rows, which
    // has to stay valid after the caller's input is gone.
    for (const SidebarSection& section : source->sections) {
        SidebarListItem header;
        header.kind = SidebarListItem::Kind::month;
        header.date = section.month;
        header.title = section.title;
        header.count = section.count;
        header.expanded =
            isExpanded(section.month, input.filtered, input.expansion, input.now, input.timeZone);
        lines.append(header);
        // Entries of a closed month get no lines at all, so rowOf() does not find them.
        if (!header.expanded) {
            continue;
        }
        for (const SidebarDay& day : section.days) {
            SidebarListItem dayHeader;
            dayHeader.kind = SidebarListItem::Kind::day;
            dayHeader.date = day.day;
            dayHeader.count = day.rows.size();
            lines.append(dayHeader);
            for (qsizetype at = 0; at < day.rows.size(); ++at) {
                SidebarListItem entry;
                entry.kind = SidebarListItem::Kind::entry;
                entry.date = day.day;
                if (day.rows.isMadeOnDemand()) {
                    // The row is made when the line is first read.
                    entry.row.id = day.rows.idAt(at);
                    // Each unmade line shares ownership of the source, which keeps the pointer to
                    // the day's rows alive. The id set above lets the line be indexed without
                    // making its row.
                    entry.pending = SidebarListItem::Pending{source, &day.rows, at};
                } else {
                    entry.row = day.rows.at(at);
                    entry.origin =
                        EntryOrigins::resolve(entry.row.client, input.remoteFirst.contains(entry.row.id));
                }
                lines.append(std::move(entry));
            }
        }
    }
    return lines;
}

// Finds the lines shared at the start and the end; what lies between is the span to replace. Old M
// D a b c against new M D a x c gives head 3 and tail 1, so 1 line is removed and 1 inserted at
// row 3.
SidebarListModel::Span SidebarListModel::span(const QList<SidebarListItem>& lines) const
{
    const qsizetype oldSize = m_items.size();
    const qsizetype newSize = lines.size();
    const qsizetype shorter = std::min(oldSize, newSize);
    qsizetype head = 0;
    while (head < shorter && m_items.at(head).sameLine(lines.at(head))) {
        ++head;
    }
    qsizetype tail = 0;
    // The limit stops a line from being counted at both ends. Old A B against new A B B has head
    // 2, leaving tail 0; counting B again would make the removed count -1.
    while (tail < shorter - head && m_items.at(oldSize - 1 - tail).sameLine(lines.at(newSize - 1 - tail))) {
        ++tail;
    }
    return {head, oldSize - head - tail, newSize - head - tail};
}

SidebarListModel::Changes SidebarListModel::apply(QList<SidebarListItem> lines, const QDateTime& now,
                                                  const QTimeZone& timeZone)
{
    // Stored even when no line changes, because day labels are worked out from them at each read.
    m_now = now;
    m_timeZone = timeZone;
    const qsizetype oldSize = m_items.size();
    const qsizetype newSize = lines.size();
    const auto [head, removed, inserted] = span(lines);
    const qsizetype tail = oldSize - head - removed;

    Changes changes;
    // Lines kept at both ends are updated where they stand.
    QList<std::pair<qsizetype, qsizetype>> changedRuns;
    const auto noteKept = [&](qsizetype oldRow, qsizetype newRow) {
        if (m_items.at(oldRow) == lines.at(newRow)) {
            // An unread line of an earlier answer would hold that answer's
            // infos and index: the equal new line takes its place.
            if (m_items.at(oldRow).pending) {
                m_items[oldRow] = lines.at(newRow);
            }
            return;
        }
        // Replaced before any signal goes out, so a view reacting to dataChanged reads the new
        // content.
        m_items[oldRow] = lines.at(newRow);
        ++changes.changed;
        // Neighbouring rows join into one run: changed rows 3, 4 and 7 become 3 to 4 and 7 to 7,
        // which is two signals instead of three.
        if (!changedRuns.isEmpty() && changedRuns.last().second == oldRow - 1) {
            changedRuns.last().second = oldRow;
        } else {
            changedRuns.append({oldRow, oldRow});
        }
    };
    for (qsizetype row = 0; row < head; ++row) {
        noteKept(row, row);
    }
    // Counts down so that old rows come in ascending order, as the joining of runs needs. With 10
    // old lines, 12 new and a tail of 2, old 8 meets new 10, then old 9 meets new 11.
    for (qsizetype offset = tail; offset > 0; --offset) {
        noteKept(oldSize - offset, newSize - offset);
    }
    // Sent before the middle is replaced, while the noted old row numbers still hold.
    for (const auto& [first, last] : std::as_const(changedRuns)) {
        emit dataChanged(index(int(first)), index(int(last)));
    }

    // The middle is replaced: removed first, then the new lines inserted.
    if (removed > 0) {
        // Qt takes the last row inclusively: head 3 with 2 removed means rows 3 to 4.
        beginRemoveRows({}, int(head), int(head + removed - 1));
        m_items.remove(head, removed);
        endRemoveRows();
        changes.removed = removed;
    }
    if (inserted > 0) {
        beginInsertRows({}, int(head), int(head + inserted - 1));
        // The new lines already stand where the list will hold them: the
        // kept lines at both ends move into them, so a list of thousands of
        // lines is not allocated a second time.
        for (qsizetype row = 0; row < head; ++row) {
            // Moving the held line rather than keeping its new equal also preserves a row that was
            // already made.
            lines[row] = std::move(m_items[row]);
        }
        for (qsizetype offset = 0; offset < tail; ++offset) {
            // After the removal the tail starts right at head. With head 3 and 2 inserted, held
            // row 3 moves to new row 5.
            lines[head + inserted + offset] = std::move(m_items[head + offset]);
        }
        m_items = std::move(lines);
        endInsertRows();
        changes.inserted = inserted;
    }

    // Rows shift only when lines come or go, so updates in place leave the map alone. It is
    // rebuilt after the row signals, so rowOf() gives the new rows once apply() has returned, not
    // to slots run by those signals.
    if (changes.removed > 0 || changes.inserted > 0) {
        m_rowOfEntry.clear();
        m_rowOfEntry.reserve(m_items.size());
        for (qsizetype row = 0; row < m_items.size(); ++row) {
            if (m_items.at(row).kind == SidebarListItem::Kind::entry) {
                m_rowOfEntry.insert(m_items.at(row).row.id, int(row));
            }
        }
    }
    return changes;
}

const QList<SidebarListItem>& SidebarListModel::items() const
{
    // Makes every unread row first, so callers get complete lines; on a long list, item() for
    // single rows is far cheaper.
    for (int row = 0; row < m_items.size(); ++row) {
        item(row);
    }
    return m_items;
}

const SidebarListItem& SidebarListModel::item(int row) const
{
    // Expects a row within range. The made line replaces the unmade one in place, so the work is
    // done once; the returned reference should not be kept across apply().
    SidebarListItem& line = m_items[row];
    if (line.pending) {
        line = line.made();
    }
    return line;
}

std::optional<int> SidebarListModel::rowOf(const QString& entryID) const
{
    const auto found = m_rowOfEntry.constFind(entryID);
    if (found == m_rowOfEntry.cend()) {
        return std::nullopt;
    }
    return *found;
}

int SidebarListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows, so any real index answers 0.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant SidebarListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size()) {
        return {};
    }
    const SidebarListItem& line = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return line.kind == SidebarListItem::Kind::entry ? line.row.title : line.title;
    case Qt::AccessibleTextRole:
        return accessibleText(line);
    default:
        return {};
    }
}

Qt::ItemFlags SidebarListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_items.size()) {
        return Qt::NoItemFlags;
    }
    // Headers take clicks (a month opens and closes) but are never selected.
    if (m_items.at(index.row()).kind != SidebarListItem::Kind::entry) {
        return Qt::ItemIsEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QString SidebarListModel::accessibleText(const SidebarListItem& item) const
{
    switch (item.kind) {
    case SidebarListItem::Kind::month:
        return item.title + QStringLiteral(", ") + L10n::locale().toString(qint64(item.count));
    case SidebarListItem::Kind::day: {
        QString text = DayLabel::label(item.date, m_now, m_timeZone, L10n::localeId());
        // A day with one entry is read by its label alone, while a month header always gives its
        // count.
        if (item.count >= 2) {
            text += QStringLiteral(", ") + L10n::locale().toString(qint64(item.count));
        }
        return text;
    }
    case SidebarListItem::Kind::entry:
        break;
    }
    if (item.pending) {
        // Callers may pass a line that is still unmade. The made copy has nothing pending, so this
        // recurses once at most.
        return accessibleText(item.made());
    }
    const RowModel& row = item.row;
    // Parts that are not set are left out rather than added empty, so no stray commas are read
    // between the remaining ones.
    QStringList parts{row.title};
    if (row.time) {
        parts.append(*row.time);
    }
    if (row.isTyped) {
        parts.append(L10n::string(QStringLiteral("Written")));
    }
    parts.append(row.length);
    if (item.origin) {
        parts.append(EntryOriginLabel::label(*item.origin));
    }
    if (row.status) {
        parts.append(*row.status);
    }
    if (row.moodKey) {
        parts.append(L10n::string(QStringLiteral("Mood")) + QStringLiteral(": ") +
                     MoodText::display(*row.moodKey));
    }
    if (row.snippet) {
        parts.append(*row.snippet);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace jg
