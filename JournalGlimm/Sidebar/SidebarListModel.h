#pragma once

#include "JournalCore/Sync/EntryOrigin.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"

#include <memory>
#include <optional>
#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QTimeZone>

namespace jg {

// One line of the sidebar list: a month header, a day header or an entry.
struct SidebarListItem {
    enum class Kind { month, day, entry };

    Kind kind = Kind::entry;
    // The start of the month or day; an entry's is its day's.
    QDateTime date;
    // A month's title.
    QString title;
    // The entries of the month or the day.
    qsizetype count = 0;
    // Whether a month shows its days.
    bool expanded = false;
    // An entry's row and where it came from. A line made from rows made on
    // demand holds only the row's id until the list model fills it in from
    // `pending`, when the line is first read.
    RowModel row;
    std::optional<EntryOrigin> origin;
    struct Pending {
        // What the lines of one list were made from, held by its pending
        // lines so that their rows stay good: the sections, and the ids of
        // the entries that first arrived from the sync target.
        struct Source {
            QList<SidebarSection> sections;
            QSet<QString> remoteFirst;
        };
        std::shared_ptr<const Source> source;
        // The day's rows in the held sections, and the row's place there.
        const SidebarRows* rows = nullptr;
        qsizetype at = 0;
    };
    std::optional<Pending> pending;

    // The line with its row and origin filled in.
    SidebarListItem made() const;
    // Lines that show the same; lines still pending compare without making
    // their rows where the rows' sources tell they are equal.
    bool operator==(const SidebarListItem& other) const;
    // The same line of the list, whatever it shows now: kind, date and entry.
    bool sameLine(const SidebarListItem& other) const
    {
        return kind == other.kind && row.id == other.row.id && date == other.date;
    }
};

// The sidebar as one flat list of lines, rebuilt from the published sections
// by a diff: lines that stay keep their place in the view, so its selection
// and scroll position stay too. Only entries can be selected.
class SidebarListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using MonthExpansion = QMap<QDateTime, bool>;

    // What a list is made from, all of it read from the application model
    // at one moment.
    struct Input {
        QList<SidebarSection> sections;
        bool filtered = false;
        MonthExpansion expansion;
        QSet<QString> remoteFirst;
        QDateTime now;
        QTimeZone timeZone;
    };

    // The run of lines an apply() replaces: the lines before `head` and
    // after the run stay, `removed` old lines give way to `inserted` new ones.
    struct Span {
        qsizetype head = 0;
        qsizetype removed = 0;
        qsizetype inserted = 0;

        bool operator==(const Span&) const = default;
    };

    // What one apply() changed.
    struct Changes {
        qsizetype removed = 0;
        qsizetype inserted = 0;
        // Lines that stayed but show something else.
        qsizetype changed = 0;

        bool operator==(const Changes&) const = default;
    };

    // Whether a month shows its days: always while the list is filtered,
    // else as the user last set it, else only the month of `now`.
    static bool isExpanded(const QDateTime& month, bool filtered, const MonthExpansion& expansion,
                           const QDateTime& now, const QTimeZone& timeZone);
    // The lines of the input: each month's header, and for an open month
    // each day's header followed by its entries. Closed months make no
    // entry lines at all.
    static QList<SidebarListItem> lines(const Input& input);

    using QAbstractListModel::QAbstractListModel;

    // Where `lines` would replace the lines shown now.
    Span span(const QList<SidebarListItem>& lines) const;
    // Replaces the lines: the unchanged lines at the start and the end stay,
    // the ones between are removed and inserted, and lines that stayed but
    // changed are reported as changed.
    // Lines given as the only holder of their list are moved into place.
    Changes apply(QList<SidebarListItem> lines, const QDateTime& now, const QTimeZone& timeZone);
    Changes apply(const Input& input) { return apply(lines(input), input.now, input.timeZone); }

    // Every line, each row filled in.
    const QList<SidebarListItem>& items() const;
    // One line, its row filled in when first read.
    const SidebarListItem& item(int row) const;
    // Whether the line's row is made: a line of rows made on demand that
    // nothing has read yet holds only the row's id.
    bool isLineMade(int row) const { return !m_items.at(row).pending; }
    // The moment and the calendar the lines were made for ("Today" is
    // relative to them).
    const QDateTime& now() const { return m_now; }
    const QTimeZone& timeZone() const { return m_timeZone; }
    // The line of an entry; none when it is not listed.
    std::optional<int> rowOf(const QString& entryID) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // What screen readers hear for a line: "March 2025, 4" for a month,
    // the day and its count for a day, the row's texts for an entry.
    QString accessibleText(const SidebarListItem& item) const;

private:
    // Lines are filled in as they are read, so that a list of a whole
    // journal makes only the rows that are drawn or asked about.
    mutable QList<SidebarListItem> m_items;
    QHash<QString, int> m_rowOfEntry;
    QDateTime m_now;
    QTimeZone m_timeZone = QTimeZone::systemTimeZone();
};

} // namespace jg
