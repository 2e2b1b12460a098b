#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalGlimm/CommandPalette/PaletteAction.h"

#include <chrono>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <stop_token>
#include <utility>
#include <variant>

namespace jg {

struct Entry;

// The values the command palette passes between its index, its background
// search, its view model and its panel. All are plain values with no shared
// state, so a worker may build them and hand them to the GUI thread.

// What choosing a row does.
struct CommandPaletteCommand {
    struct OpenEntry {
        QString entryID;
        bool operator==(const OpenEntry&) const = default;
    };
    // The start of the day and the day's earliest entry, which is opened.
    struct GoToDay {
        QDateTime day;
        QString entryID;
        bool operator==(const GoToDay&) const = default;
    };
    // The first instant of the month the calendar shows.
    struct OpenCalendar {
        QDateTime month;
        bool operator==(const OpenCalendar&) const = default;
    };
    // The tag as the entries store it.
    struct FilterTag {
        QString tag;
        bool operator==(const FilterTag&) const = default;
    };
    // The mood's filter key.
    struct FilterMood {
        QString mood;
        bool operator==(const FilterMood&) const = default;
    };
    // The query as typed, trimmed.
    struct SearchAll {
        QString query;
        bool operator==(const SearchAll&) const = default;
    };
    struct Action {
        PaletteAction action = PaletteAction::newRecording;
        bool operator==(const Action&) const = default;
    };

    std::variant<OpenEntry, GoToDay, OpenCalendar, FilterTag, FilterMood, SearchAll, Action> value;

    bool operator==(const CommandPaletteCommand&) const = default;
};

// The case first, then the payload in order; dates by their instant, as
// they compare.
size_t qHash(const CommandPaletteCommand& command, size_t seed = 0);

// One row of the palette. Selection, hover and scrolling tell rows apart by
// `id`; equality covers every field, so a row whose detail changed is a new
// row under the same id.
struct CommandPaletteItem {
    enum class Kind { entry, day, month, tag, mood, action, search };

    QString id;
    Kind kind = Kind::entry;
    QString title;
    std::optional<QString> detail;
    // Action rows only: the key the application binds, as a label.
    std::optional<QString> shortcut;
    std::optional<QString> systemImage;
    // Entry rows: the mood as stored; mood rows: the mood key.
    std::optional<QString> mood;
    // An entry row whose entry was typed rather than recorded.
    bool isTyped = false;
    CommandPaletteCommand command;

    bool operator==(const CommandPaletteItem&) const = default;

    // The ids of the rows. The prefixes keep different kinds apart; a day or
    // a month is the whole seconds since 1970 of its start in `calendar`
    // (negative before 1970), so the same day always has the same id.
    static QString entryID(const QString& entryID);
    static QString recentID(const QString& entryID);
    static QString dayID(const QDateTime& instant, const CalendarContext& calendar);
    static QString monthID(const QDateTime& instant, const CalendarContext& calendar);
    static QString tagID(const QString& tag);
    static QString moodID(const QString& mood);
    static QString actionID(PaletteAction action);
    static QString searchID();
};

// A titled group of rows; a result holds at most one group of each kind,
// so the kind's raw value identifies it.
struct CommandPaletteGroup {
    enum class Kind { recent, goTo, entries, actions };

    Kind kind = Kind::recent;
    // Looked up.
    QString title;
    QList<CommandPaletteItem> items;

    bool operator==(const CommandPaletteGroup&) const = default;

    QString id() const { return rawValue(kind); }

    // "recent", "goTo", "entries", "actions"; exact and case-sensitive.
    static QString rawValue(Kind kind);
    static std::optional<Kind> fromRawValue(const QString& raw);
    // "Recent", "Go to", "Entries" or "Actions", looked up.
    static QString localizedTitle(Kind kind);
};

// The palette's index over the journal, a value that is only read once
// built (PaletteIndexCache keeps it between openings).
struct CommandPaletteIndex {
    // How an entry matched a query; lower is better.
    enum class Rank { titlePrefix = 0, titleContains = 1, tag = 2, text = 3 };

    struct Document {
        QString id;
        QDateTime createdAt;
        // The title the palette shows.
        QString title;
        // As stored.
        std::optional<QString> mood;
        bool isTyped = false;
        // Folded as the sidebar search folds, in UTF-8: matching compares
        // bytes.
        QByteArray foldedTitle;
        QList<QByteArray> foldedTags;
        // The summary, a line break and the start of the entry's text.
        QByteArray foldedRest;

        bool operator==(const Document&) const = default;
    };

    // The entries of one day.
    struct DayInfo {
        // The earliest entry; of several at that instant, the smallest id.
        QString firstID;
        QDateTime firstDate;
        int count = 0;

        bool operator==(const DayInfo&) const = default;
    };

    // Newest first.
    QList<Document> documents;
    // Keyed by the start of the day in `calendar`.
    QMap<QDateTime, DayInfo> days;
    // Keyed by the start of the month in `calendar`.
    QMap<QDateTime, int> months;
    // Keyed by the tag as stored: tags that differ in case are two keys.
    QHash<QString, int> tagCounts;
    // The keys of `tagCounts`, most used first.
    QStringList tags;
    // Keyed by the mood's filter key.
    QHash<QString, int> moodCounts;
    CalendarContext calendar;

    CommandPaletteIndex() = default;
    // Over the live entries, given in any order. `localeId` serves only the
    // fallback titles of untitled entries. Everything a keystroke compares
    // is folded here, once.
    CommandPaletteIndex(const QList<Entry>& entries, const CalendarContext& calendar,
                        const QString& localeId);
    // Over documents already made, one per live entry in index order
    // (PaletteOrder::indexOrder), with the entries they were made from and
    // the start of each one's day in `calendar`, in the same order.
    CommandPaletteIndex(QList<Document> documents, const QList<const Entry*>& entries,
                        const QList<QDateTime>& dayStarts, const CalendarContext& calendar);

    // The document of one live entry, as the index makes it.
    static Document documentOf(const Entry& entry, const CalendarContext& calendar, const QString& localeId);

    bool operator==(const CommandPaletteIndex&) const = default;

    // The documents holding every folded token (UTF-8) in their title, a
    // tag or their searchable text, best rank first and newest first within
    // a rank, at most `limit`. Empty without tokens, or when `stop` is
    // requested before the search ends.
    QList<std::pair<Document, Rank>> match(const QList<QByteArray>& tokens, int limit,
                                           std::stop_token stop = {}) const;

private:
    void countDaysAndMonths(const QList<const Entry*>& entries, const QList<QDateTime>& dayStarts);
    void countTagsAndMoods(const QList<const Entry*>& entries);
};

// The measures of the last search the palette showed, in milliseconds.
struct CommandPaletteTiming {
    QString query;
    // The search on the worker.
    double computeMilliseconds = 0;
    // Publishing its result on the GUI thread.
    double applyMilliseconds = 0;
    // From the keystroke to the end of publishing; 0 when unknown.
    double latencyMilliseconds = 0;

    bool operator==(const CommandPaletteTiming&) const = default;

    static double milliseconds(std::chrono::nanoseconds duration)
    {
        return std::chrono::duration<double, std::milli>(duration).count();
    }
};

} // namespace jg
