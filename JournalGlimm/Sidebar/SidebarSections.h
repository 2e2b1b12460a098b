#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Search/SearchSnippet.h"
#include "JournalGlimm/Sidebar/SidebarEntryTimes.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <stop_token>
#include <vector>

// The values the sidebar shows: one row per entry, grouped into month
// sections and day groups, newest first. Everything here is plain computation
// over values, safe on any thread; the only shared state is the month-title
// cache. A "time zone" is the calendar's: days and months begin where its
// clocks say; a locale is an identifier as the formatting helpers take it.
// Lists are implicitly shared, so handing them between threads copies no entry.
namespace jg {

// What one sidebar row shows.
struct RowModel {
    QString id;
    // The trimmed title; "New entry" while an untitled entry is being made,
    // else its first six words or, without text, its clock time.
    QString title;
    // The clock time of creation; absent when it would repeat the title.
    std::optional<QString> time;
    // The recording length of a voice entry, the word count of a typed one.
    QString length;
    bool isTyped = false;
    // As stored; the row derives its origin mark from it.
    std::optional<QString> client;
    // The mood exactly as stored.
    std::optional<QString> moodKey;
    PipelineStage stage = PipelineStage::recorded;
    std::optional<QString> status;
    // A search passage, filled in when sections are built from search hits.
    std::optional<QString> snippet;

    RowModel() = default;
    // `clock`: the time of day the entry was made, as TimeText::timeFormatter()
    // shows it in the time zone. `words`: the words of a typed entry's shown
    // text, when already counted.
    RowModel(const Entry& entry, const QTimeZone& timeZone, const QString& localeId, QString clock,
             std::optional<qsizetype> words = std::nullopt);

    bool operator==(const RowModel&) const = default;
};

class SidebarEntryInfos;

// The row and grouping keys of one entry, kept while the entry stays equal.
struct SidebarEntryInfo {
    // The entry exactly as it was when this info was made.
    Entry entry;
    // The words of the entry's shown text when it is typed, else 0. Counting
    // reads the whole text, so the next info of the entry takes it over while
    // that text stays the same.
    qsizetype words = 0;
    RowModel row;
    // Starts of the creation day and month in the time zone, in UTC.
    QDateTime day;
    QDateTime month;
    // What the mood filter compares: the mood's known key, else its trimmed
    // lower-case text; absent for no mood or a blank one.
    std::optional<QString> moodFilterKey;

    SidebarEntryInfo() = default;
    // `previous`: the entry's last info, whose word count is taken over when
    // the shown text did not change.
    SidebarEntryInfo(const Entry& entry, const QTimeZone& timeZone, const QString& localeId,
                     const SidebarEntryInfo* previous = nullptr);
    // The same in the time zone of `times`, which works the times out.
    SidebarEntryInfo(const Entry& entry, const SidebarEntryTimes& times, const QString& localeId,
                     const SidebarEntryInfo* previous = nullptr);

    bool operator==(const SidebarEntryInfo&) const = default;

    // One info per entry id (the later of repeated ids wins). An entry equal
    // in every field to the one a previous info was made from keeps that info
    // as it is, even if the locale or time zone changed since, and one whose
    // shown text stayed keeps its word count; ids no longer listed are
    // dropped.
    static SidebarEntryInfos build(const QList<Entry>& entries, const SidebarEntryInfos& reusing,
                                   const QTimeZone& timeZone, const QString& localeId);

private:
    SidebarEntryInfo(const Entry& entry, const QTimeZone& timeZone, const QString& localeId,
                     const SidebarEntryInfo* previous, SidebarEntryTimes::Times times);

    // Every info made, on every core.
    static SidebarEntryInfos madeAnew(const QList<Entry>& entries, const QTimeZone& timeZone,
                                      const QString& localeId);
};

// The infos by entry id. Each info is held on its own and shared between
// copies of the table: the table itself stays small, so that laying it out
// on one thread and copying it for a change cost little however large the
// infos are, and the infos can be made on every core. An info never changes
// once in a table; a changed entry gets a new one.
class SidebarEntryInfos {
    using Table = QHash<QString, std::shared_ptr<const SidebarEntryInfo>>;

public:
    class const_iterator {
    public:
        const_iterator() = default;
        explicit const_iterator(Table::const_iterator at) : m_at(at) {}
        const QString& key() const { return m_at.key(); }
        const SidebarEntryInfo& value() const { return **m_at; }
        const SidebarEntryInfo& operator*() const { return **m_at; }
        const SidebarEntryInfo* operator->() const { return m_at->get(); }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        friend class SidebarEntryInfos;
        Table::const_iterator m_at;
    };

    SidebarEntryInfos() = default;

    qsizetype size() const { return m_table.size(); }
    bool isEmpty() const { return m_table.isEmpty(); }
    bool contains(const QString& id) const { return m_table.contains(id); }
    QList<QString> keys() const { return m_table.keys(); }
    const_iterator constFind(const QString& id) const { return const_iterator(m_table.constFind(id)); }
    const_iterator cbegin() const { return const_iterator(m_table.cbegin()); }
    const_iterator cend() const { return const_iterator(m_table.cend()); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    // The info of `id`, or an empty one.
    SidebarEntryInfo operator[](const QString& id) const;

    void reserve(qsizetype size) { m_table.reserve(size); }
    void insert(const QString& id, SidebarEntryInfo info);
    // Holds the very info another table holds.
    void insert(const QString& id, const_iterator info) { m_table.insert(id, *info.m_at); }
    void remove(const QString& id) { m_table.remove(id); }
    // Drops the infos `drops` is true for; it is handed each as an iterator.
    template <typename Predicate> void removeIf(Predicate drops)
    {
        m_table.removeIf([&drops](Table::iterator at) { return drops(const_iterator(at)); });
    }
    bool isSharedWith(const SidebarEntryInfos& other) const { return m_table.isSharedWith(other.m_table); }
    // The infos of the entries, each a copy of the info of its id made with
    // that entry, which must equal the one the info was made from (the same
    // entry held otherwise, its texts packed say): the table then holds the
    // given entries' texts rather than its own. Ids without an info are left
    // out.
    SidebarEntryInfos withEqualEntries(const QList<Entry>& entries) const;

private:
    friend struct SidebarEntryInfo;
    Table m_table;
};

// Day and month starts as the sidebar groups them.
namespace SidebarMonth {
// The start of the date's day in the time zone, in UTC.
QDateTime dayStart(const QDateTime& date, const QTimeZone& timeZone);
// The start of the date's month in the time zone, in UTC; the start of its
// day should the month's first day not exist there.
QDateTime monthStart(const QDateTime& date, const QTimeZone& timeZone);
} // namespace SidebarMonth

// One row to be made on demand: the entry's info and where the matcher found
// the query in the entry's folded text.
struct SidebarRowSlot {
    // How many of the query's first tokens have their first hit noted.
    static constexpr qsizetype hitSlots = 4;

    const SidebarEntryInfo* info = nullptr;
    // The entry's own folded text in the source's index; null when the index
    // holds another version of the entry.
    const EntrySearch::Folded* folded = nullptr;
    std::array<qsizetype, hitSlots> firstHits{};
};

// What rows made on demand are made from, shared by the rows of one result:
// the infos they point into (held here and never changed, so the pointers
// stay good), the slots of every row in the order shown, of which each day's
// rows are one run, and for a search the query's passage cutter and the index
// whose folded texts the hits were found in. The slots are kept in the parts
// the cores found them in, one after another, so that no core's slots are
// copied into one list: a run of rows names its part by the part's key and
// may reach on into the parts that follow. Filled before any row is read,
// then never changed.
struct SidebarRowSource {
    // One core's slots.
    struct Part {
        // Told apart by this key, which its rows name before the part is
        // placed: the first candidate the core looked at.
        qsizetype key = 0;
        // The position of its first slot among all the slots.
        qsizetype start = 0;
        QList<SidebarRowSlot> rowSlots;
    };

    SidebarEntryInfos infos;
    std::vector<Part> parts;
    std::shared_ptr<const EntrySearch::Index> index;
    std::optional<SearchSnippet> snippet;
    // The query as typed, and its tokens as the matcher searched them.
    QString query;
    QStringList tokens;

    // Places the parts, in order.
    void addPart(qsizetype key, QList<SidebarRowSlot> rowSlots);
    qsizetype slotCount() const
    {
        return parts.empty() ? 0 : parts.back().start + parts.back().rowSlots.size();
    }
    // The slot at a position among all the slots.
    const SidebarRowSlot& slotAt(qsizetype position) const;
    // The `at`th slot from the start of part `key` on, which may lie in a
    // part that follows it.
    const SidebarRowSlot& slotAt(qsizetype key, qsizetype at) const;
    // The position among all the slots of a part's `at`th slot.
    qsizetype positionOf(qsizetype key, qsizetype at) const;
    // Every slot in one part, for sorting them as a whole.
    QList<SidebarRowSlot>& joinedSlots();
};

// Where a row goes: its creation time and the starts of its day and month,
// in milliseconds since the epoch, which is all that placing it in order
// compares. Only for infos whose three times are valid.
struct SidebarRowPlace {
    qint64 createdAt = 0;
    qint64 day = 0;
    qint64 month = 0;

    static std::optional<SidebarRowPlace> of(const SidebarEntryInfo& info);
};

// A forward iterator over a list read by index, for the lists below whose
// items are made or looked up only when read.
template <class List, class Value, class Reference> class SidebarIndexIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = qsizetype;
    using pointer = void;
    using reference = Reference;

    SidebarIndexIterator() = default;
    SidebarIndexIterator(const List* list, qsizetype at) : m_list(list), m_at(at) {}
    Reference operator*() const { return m_list->at(m_at); }
    SidebarIndexIterator& operator++()
    {
        ++m_at;
        return *this;
    }
    SidebarIndexIterator operator++(int)
    {
        SidebarIndexIterator was = *this;
        ++m_at;
        return was;
    }
    bool operator==(const SidebarIndexIterator& other) const { return m_at == other.m_at; }

private:
    const List* m_list = nullptr;
    qsizetype m_at = 0;
};

// The rows of one day. Either rows already made, or a run of a source's slots
// whose rows (their texts and passages) are made only when read, so that a
// search that hits most of the journal makes just the rows someone looks at
// and a day costs no more than its place in the source. Read like a list of
// rows; each read of a slot makes its row anew.
class SidebarRows {
public:
    using const_iterator = SidebarIndexIterator<SidebarRows, RowModel, RowModel>;

    SidebarRows() = default;
    SidebarRows(QList<RowModel> rows) : m_made(std::move(rows)) {}
    SidebarRows(std::initializer_list<RowModel> rows) : m_made(rows) {}
    // The rows of `count` of the source's slots from the `from`th of its
    // part `key` on.
    SidebarRows(std::shared_ptr<const SidebarRowSource> source, qsizetype key, qsizetype from,
                qsizetype count)
        : m_source(std::move(source)), m_key(key), m_from(from), m_count(count)
    {
    }

    qsizetype size() const { return m_source ? m_count : m_made.size(); }
    bool isEmpty() const { return size() == 0; }
    // The row at a position, made now when it is a slot's.
    RowModel at(qsizetype position) const;
    RowModel operator[](qsizetype position) const { return at(position); }
    RowModel first() const { return at(0); }
    RowModel last() const { return at(size() - 1); }
    // The entry id of the row at a position, without making the row.
    const QString& idAt(qsizetype position) const;
    // Whether the rows are made when read.
    bool isMadeOnDemand() const { return bool(m_source); }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void append(RowModel row);
    // Runs of one source that follow each other stay slots; anything else is
    // made first.
    void append(SidebarRows&& rows);
    void replace(qsizetype position, RowModel row);

    QList<RowModel> toList() const;
    operator QList<RowModel>() const { return toList(); }

    // Whether the rows at the positions are equal. Two slots of an entry
    // whose info and passage texts are the same make equal rows, so they are
    // not made to be compared.
    static bool isSameRow(const SidebarRows& a, qsizetype atA, const SidebarRows& b, qsizetype atB);
    bool operator==(const SidebarRows& other) const;

private:
    // Makes every slot's row, leaving rows already made.
    void makeAll();
    const SidebarRowSlot& slotAt(qsizetype position) const;

    QList<RowModel> m_made;
    std::shared_ptr<const SidebarRowSource> m_source;
    qsizetype m_key = 0;
    qsizetype m_from = 0;
    qsizetype m_count = 0;
};

struct SidebarDay {
    QDateTime day;
    SidebarRows rows;

    bool operator==(const SidebarDay&) const = default;
};

// The entry ids of a result's rows, in order. A search's ids are read from
// its rows' slots when asked for, so a query that hits most of the journal
// copies no id to answer; other results hold their ids as a list.
class SidebarOrderedIDs {
public:
    using const_iterator = SidebarIndexIterator<SidebarOrderedIDs, QString, const QString&>;
    using iterator = const_iterator;
    using value_type = QString;

    SidebarOrderedIDs() = default;
    SidebarOrderedIDs(QStringList ids) : m_listed(std::move(ids)) {}
    // The ids of every one of the source's slots, in the slots' order.
    explicit SidebarOrderedIDs(std::shared_ptr<const SidebarRowSource> source) : m_source(std::move(source))
    {
    }

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    const QString& at(qsizetype position) const;
    const QString& operator[](qsizetype position) const { return at(position); }
    const QString& first() const { return at(0); }
    const QString& last() const { return at(size() - 1); }
    // The position of the id, -1 when it is not among them.
    qsizetype indexOf(const QString& id) const;
    bool contains(const QString& id) const { return indexOf(id) >= 0; }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void reserve(qsizetype count) { m_listed.reserve(count); }
    // Appends to the listed ids; ids read from slots are listed first.
    void append(const QString& id);

    QStringList toList() const;

    bool operator==(const SidebarOrderedIDs& other) const;
    bool operator==(const QStringList& other) const;

private:
    QStringList m_listed;
    std::shared_ptr<const SidebarRowSource> m_source;
};

struct SidebarSection {
    QDateTime month;
    QString title;
    QList<SidebarDay> days;
    // The rows of the whole month.
    qsizetype count = 0;

    bool operator==(const SidebarSection&) const = default;
};

// One computed sidebar: the unfiltered list, or the answer to a search.
struct SidebarResult {
    QList<SidebarSection> sections;
    // The ids of the rows shown, in the order of the list that was grouped.
    SidebarOrderedIDs orderedIDs;
    bool filtered = false;
    QString query;
    // Time to match the query, and for the whole request (0 when unfiltered).
    double matchMilliseconds = 0;
    double totalMilliseconds = 0;

    bool operator==(const SidebarResult&) const = default;
};

namespace SidebarBuilder {

// Month sections of day groups of rows. Infos already newest first keep their
// order; otherwise they are sorted by creation time, newest first, equal times
// by greater id first. `snippets` is empty or holds each info's search
// passage, at the info's position; the rows take them over. Nothing when
// `stop` is requested: it is read before every 512th info, so fewer than 512
// are always completed.
std::optional<QList<SidebarSection>> sections(const QList<const SidebarEntryInfo*>& infos,
                                              QList<std::optional<QString>> snippets,
                                              const QTimeZone& timeZone, const QString& localeId,
                                              std::stop_token stop = {});

// Whether the infos are newest first by creation time (equal times in any
// order), so that `sections` keeps their order.
bool isNewestFirst(const QList<const SidebarEntryInfo*>& infos);

// Sections made a row at a time from infos given newest first, as `sections`
// makes them, so that a row is made while its info is at hand.
class InOrderSections {
public:
    InOrderSections(QTimeZone timeZone, QString localeId);

    // Appends the info's row with its passage.
    void append(const SidebarEntryInfo& info, std::optional<QString> snippet = std::nullopt);

    QList<SidebarSection>& sections() { return m_sections; }

private:
    QTimeZone m_timeZone;
    QString m_localeId;
    QList<SidebarSection> m_sections;
};

// Rows given newest first, grouped as they come into runs of one day each:
// all a day of rows made on demand needs to know is where its run begins in
// the source's slots and how long it is. A row whose place is known is
// placed by comparing numbers, without reading its info's dates.
class DayRuns {
public:
    // Whether the info is newer than the last one appended, which would
    // break the order.
    bool isNewerThanLast(const SidebarEntryInfo& info, const std::optional<SidebarRowPlace>& place) const;
    // One more row: the last run grows when the row is of its day, else a
    // run begins.
    void append(const SidebarEntryInfo& info, const std::optional<SidebarRowPlace>& place);

    qsizetype rowCount() const { return m_rows; }

    // The sections of the source's part `key`, whose slots are these rows in
    // this order. The part may be placed in the source later, before a row
    // is read.
    QList<SidebarSection> sections(const std::shared_ptr<const SidebarRowSource>& source, qsizetype key,
                                   const QTimeZone& timeZone, const QString& localeId) const;

private:
    struct Run {
        // The first row's info and place.
        const SidebarEntryInfo* info = nullptr;
        std::optional<SidebarRowPlace> place;
        qsizetype count = 0;
    };
    static bool isSameDay(const Run& run, const SidebarEntryInfo& info,
                          const std::optional<SidebarRowPlace>& place);
    // How many runs from the `at`th on are known to be of its month, so a
    // section's days are allocated once.
    qsizetype daysOfMonthFrom(qsizetype at) const;

    QList<Run> m_runs;
    qsizetype m_rows = 0;
    // The last row appended.
    const SidebarEntryInfo* m_last = nullptr;
    std::optional<SidebarRowPlace> m_lastPlace;
};

// The sections of rows that follow `sections`' rows appended to them: a
// month they share becomes one section, and a day they share one day, whose
// rows stay slots when they follow each other in one source.
void appendSections(QList<SidebarSection>& sections, QList<SidebarSection> later);

// Sections of rows made on demand from the source's slots, which are sorted
// first unless newest first already, ordered as `sections` orders infos.
// Nothing when `stop` is requested.
std::optional<QList<SidebarSection>> sections(std::shared_ptr<SidebarRowSource> source,
                                              const QTimeZone& timeZone, const QString& localeId,
                                              std::stop_token stop = {});

// The whole list, in the entries' order: every entry that has an info.
SidebarResult unfiltered(const QList<Entry>& entries, const SidebarEntryInfos& infos,
                         const QTimeZone& timeZone, const QString& localeId);

// The sections with `info`'s row in place of the row of the same id in
// `info`'s day; none when that day shows no such row. For an entry changed
// without moving in time, this is what building all sections again gives,
// without building every row again.
std::optional<QList<SidebarSection>> withRowReplaced(const QList<SidebarSection>& sections,
                                                     const SidebarEntryInfo& info);

} // namespace SidebarBuilder

// Month titles ("March 2025"), made once per month for the whole process.
// The first request for a month decides its title for good.
class MonthTitles {
public:
    static MonthTitles& shared();

    QString title(const QDateTime& month, const QTimeZone& timeZone, const QString& localeId);

private:
    MonthTitles() = default;

    // Guards the map only: titles are formatted outside it, so two threads
    // may format one month at once; both get the same text.
    std::mutex m_lock;
    QHash<qint64, QString> m_titles;
};

} // namespace jg
