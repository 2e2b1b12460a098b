#pragma once

#include "JournalCore/Entries/Entry.h"

#include <mutex>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <stop_token>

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
    // `words`: the words of a typed entry's shown text, when already counted.
    RowModel(const Entry& entry, const QTimeZone& timeZone, const QString& localeId,
             std::optional<qsizetype> words = std::nullopt);

    bool operator==(const RowModel&) const = default;
};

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

    bool operator==(const SidebarEntryInfo&) const = default;

    // One info per entry id (the later of repeated ids wins). An entry equal
    // in every field to the one a previous info was made from keeps that info
    // as it is, even if the locale or time zone changed since, and one whose
    // shown text stayed keeps its word count; ids no longer listed are
    // dropped.
    static QHash<QString, SidebarEntryInfo> build(const QList<Entry>& entries,
                                                  const QHash<QString, SidebarEntryInfo>& reusing,
                                                  const QTimeZone& timeZone, const QString& localeId);
};

using SidebarEntryInfos = QHash<QString, SidebarEntryInfo>;

// Day and month starts as the sidebar groups them.
namespace SidebarMonth {
// The start of the date's day in the time zone, in UTC.
QDateTime dayStart(const QDateTime& date, const QTimeZone& timeZone);
// The start of the date's month in the time zone, in UTC; the start of its
// day should the month's first day not exist there.
QDateTime monthStart(const QDateTime& date, const QTimeZone& timeZone);
} // namespace SidebarMonth

struct SidebarDay {
    QDateTime day;
    QList<RowModel> rows;

    bool operator==(const SidebarDay&) const = default;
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
    QStringList orderedIDs;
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

    // Whether the info is newer than the last one appended, which would
    // break the order.
    bool isNewerThanLast(const SidebarEntryInfo& info) const;
    // Appends the info's row with its passage.
    void append(const SidebarEntryInfo& info, std::optional<QString> snippet = std::nullopt);

    QList<SidebarSection>& sections() { return m_sections; }

private:
    QTimeZone m_timeZone;
    QString m_localeId;
    QList<SidebarSection> m_sections;
    const SidebarEntryInfo* m_last = nullptr;
};

// Sections built apart from consecutive runs of rows (on several threads),
// joined in order: a month or day that one part ends with and the next
// begins with becomes one. When the rows of all parts together are newest
// first, this is what `sections` makes of all of them at once.
QList<SidebarSection> joined(QList<QList<SidebarSection>> parts);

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
