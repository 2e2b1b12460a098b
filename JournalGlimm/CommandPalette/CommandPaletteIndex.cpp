#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Search/ByteSearch.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/CommandPalette/PaletteOrder.h"
#include "JournalGlimm/CommandPalette/PaletteRecords.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/MoodText.h"

#include <algorithm>
#include <array>

namespace jg {

namespace {

// Only the start of an entry's text is searched: a long dictation would
// otherwise make every keystroke slow, and its summary already says what
// the rest is about.
constexpr qsizetype searchedCharacters = 200;

// Cancellation is checked before every 256th document, so a superseded
// search stops within a few hundred byte searches.
constexpr qsizetype documentsPerCheck = 256;

// Counts of texts that repeat a great deal: a journal uses a few dozen tags
// and moods over thousands of entries. The first keys met are looked through
// in a short list (a text equal to a key, or sharing its characters, is found
// without hashing); keys beyond them are counted in a hash.
class RepeatedTexts {
public:
    void add(const QString& text)
    {
        for (auto& [key, count] : m_first) {
            if (key.size() == text.size() && (key.constData() == text.constData() || key == text)) {
                ++count;
                return;
            }
        }
        if (m_first.size() < listedKeys) {
            m_first.append({text, 1});
            return;
        }
        ++m_others[text];
    }

    void addTo(QHash<QString, int>& counts) const
    {
        for (const auto& [key, count] : m_first) {
            counts[key] += count;
        }
        for (auto other = m_others.cbegin(); other != m_others.cend(); ++other) {
            counts[other.key()] += other.value();
        }
    }

private:
    static constexpr qsizetype listedKeys = 16;
    QList<std::pair<QString, int>> m_first;
    QHash<QString, int> m_others;
};

QByteArray folded(QStringView text)
{
    return EntrySearch::foldToUtf8(text);
}

QString paletteTitle(const Entry& entry, QStringView searched, const CalendarContext& calendar,
                     const QString& localeId)
{
    const QString title = entry.title.trimmed();
    if (!title.isEmpty()) {
        return title;
    }
    if (!PipelineStages::isTerminal(entry.pipeline.stage)) {
        return L10n::string(QStringLiteral("New entry"));
    }
    if (std::optional<QString> wordsTitle = EntryID::wordsTitleOfStart(searched)) {
        return *wordsTitle;
    }
    return EntryID::fallbackTitle(entry, localeId, calendar.timeZone);
}

} // namespace

CommandPaletteIndex::Document
CommandPaletteIndex::documentOf(const Entry& entry, const CalendarContext& calendar, const QString& localeId)
{
    Document document;
    document.id = entry.id;
    document.createdAt = entry.createdAt;
    const QString searched = entry.displayTextStart(searchedCharacters);
    document.title = paletteTitle(entry, searched, calendar, localeId);
    document.mood = entry.mood;
    document.isTyped = entry.source == EntrySource::text;
    document.foldedTitle = folded(document.title);
    document.foldedTags.reserve(entry.tags.size());
    for (const QString& tag : entry.tags) {
        document.foldedTags.append(folded(tag));
    }
    QString rest = entry.summary.value_or(QString());
    rest += u'\n';
    rest += searched;
    document.foldedRest = folded(rest);
    return document;
}

namespace {

enum class Field { title, tag, rest };

// Where a token is found first, in the order title, tags, text.
std::optional<Field> fieldOf(const QByteArray& token, const CommandPaletteIndex::Document& document)
{
    if (token.isEmpty() || ByteSearch::contains(document.foldedTitle, token)) {
        return Field::title;
    }
    for (const QByteArray& tag : document.foldedTags) {
        if (ByteSearch::contains(tag, token)) {
            return Field::tag;
        }
    }
    if (ByteSearch::contains(document.foldedRest, token)) {
        return Field::rest;
    }
    return std::nullopt;
}

std::optional<CommandPaletteIndex::Rank> rankOf(const QList<QByteArray>& tokens,
                                                const CommandPaletteIndex::Document& document)
{
    using Rank = CommandPaletteIndex::Rank;
    bool allInTitle = true;
    bool anyInText = false;
    for (const QByteArray& token : tokens) {
        const std::optional<Field> field = fieldOf(token, document);
        if (!field) {
            return std::nullopt;
        }
        allInTitle = allInTitle && *field == Field::title;
        anyInText = anyInText || *field == Field::rest;
    }
    if (allInTitle) {
        return document.foldedTitle.startsWith(tokens.first()) ? Rank::titlePrefix : Rank::titleContains;
    }
    return anyInText ? Rank::text : Rank::tag;
}

} // namespace

CommandPaletteIndex::CommandPaletteIndex(const QList<Entry>& entries, const CalendarContext& calendar,
                                         const QString& localeId)
{
    const QList<Entry> ordered = PaletteOrder::indexOrder(entries);
    QList<Document> made;
    made.reserve(ordered.size());
    QList<const Entry*> live;
    live.reserve(ordered.size());
    QList<QDateTime> dayStarts;
    dayStarts.reserve(ordered.size());
    for (const Entry& entry : ordered) {
        made.append(documentOf(entry, calendar, localeId));
        live.append(&entry);
        dayStarts.append(calendar.startOfDay(entry.createdAt));
    }
    *this = CommandPaletteIndex(std::move(made), live, dayStarts, calendar);
}

CommandPaletteIndex::CommandPaletteIndex(QList<Document> documents, const QList<const Entry*>& entries,
                                         const QList<QDateTime>& dayStarts, const CalendarContext& calendar)
    : documents(std::move(documents)), calendar(calendar)
{
    countDaysAndMonths(entries, dayStarts);
    countTagsAndMoods(entries);
}

void CommandPaletteIndex::countDaysAndMonths(const QList<const Entry*>& entries,
                                             const QList<QDateTime>& dayStarts)
{
    // In index order the entries of a day, and the days of a month, come one
    // after another: each run is counted on the side and written to its map
    // once. Written runs of the same key still add up, so any order counts
    // right. Instants are compared as numbers, which is what comparing them
    // as dates does, with less work.
    std::optional<qint64> runDay;
    DayInfo runDayInfo;
    qint64 runFirstInstant = 0;
    std::optional<QDateTime> runMonth;
    // The month of the run, while its days fall in it: the next day of the
    // same month needs no calendar work.
    std::optional<std::pair<qint64, qint64>> runMonthSpan;
    int runMonthCount = 0;
    const auto writeDay = [&](const QDateTime& day) {
        // Days come newest first, so a day before every one written is new
        // and goes in front without a search.
        if (days.isEmpty() || day < days.firstKey()) {
            days.insert(days.cbegin(), day, runDayInfo);
            return;
        }
        auto known = days.find(day);
        if (known == days.end()) {
            days.insert(day, runDayInfo);
            return;
        }
        known->count += runDayInfo.count;
        // The run was met after the entries already written.
        if (runDayInfo.firstDate <= known->firstDate) {
            known->firstID = runDayInfo.firstID;
            known->firstDate = runDayInfo.firstDate;
        }
    };
    const auto writeMonth = [&] {
        months[*runMonth] += runMonthCount;
    };
    for (qsizetype position = 0; position < entries.size(); ++position) {
        const Entry& entry = *entries[position];
        const QDateTime& day = dayStarts[position];
        const qint64 dayInstant = day.toMSecsSinceEpoch();
        const qint64 instant = entry.createdAt.toMSecsSinceEpoch();
        if (runDay != dayInstant || !day.isValid()) {
            if (runDay) {
                writeDay(dayStarts[position - 1]);
            }
            runDay = dayInstant;
            runDayInfo = DayInfo{entry.id, entry.createdAt, 0};
            runFirstInstant = instant;

            if (!runMonthSpan || !day.isValid() || dayInstant < runMonthSpan->first ||
                dayInstant >= runMonthSpan->second) {
                const std::optional<DateInterval> interval = calendar.monthInterval(day);
                const QDateTime month = interval ? interval->start : day;
                runMonthSpan.reset();
                if (interval) {
                    runMonthSpan.emplace(interval->start.toMSecsSinceEpoch(),
                                         interval->end.toMSecsSinceEpoch());
                }
                if (runMonth != month) {
                    if (runMonth) {
                        writeMonth();
                    }
                    runMonth = month;
                    runMonthCount = 0;
                }
            }
        }
        ++runDayInfo.count;
        ++runMonthCount;
        // Newest first: the last one seen at the earliest instant has the
        // smallest id.
        if (instant <= runFirstInstant) {
            runDayInfo.firstID = entry.id;
            runDayInfo.firstDate = entry.createdAt;
            runFirstInstant = instant;
        }
    }
    if (runDay) {
        writeDay(dayStarts.last());
        writeMonth();
    }
}

void CommandPaletteIndex::countTagsAndMoods(const QList<const Entry*>& entries)
{
    RepeatedTexts storedTags;
    RepeatedTexts storedMoods;
    for (const Entry* entry : entries) {
        for (const QString& tag : entry->tags) {
            storedTags.add(tag);
        }
        if (entry->mood) {
            storedMoods.add(*entry->mood);
        }
    }
    storedTags.addTo(tagCounts);
    // Each stored mood is turned into its filter key once: the key is found
    // by normalising the text.
    QHash<QString, int> moods;
    storedMoods.addTo(moods);
    for (auto stored = moods.cbegin(); stored != moods.cend(); ++stored) {
        if (const std::optional<QString> mood = MoodText::filterKey(stored.key())) {
            moodCounts[*mood] += stored.value();
        }
    }
    tags = PaletteOrder::tagOrder(tagCounts);
}

QList<std::pair<CommandPaletteIndex::Document, CommandPaletteIndex::Rank>>
CommandPaletteIndex::match(const QList<QByteArray>& tokens, int limit, std::stop_token stop) const
{
    if (tokens.isEmpty() || limit <= 0) {
        return {};
    }
    std::array<QList<qsizetype>, 4> buckets;
    auto& best = buckets[static_cast<size_t>(Rank::titlePrefix)];
    for (qsizetype position = 0; position < documents.size(); ++position) {
        if (position % documentsPerCheck == documentsPerCheck - 1 && stop.stop_requested()) {
            return {};
        }
        if (const std::optional<Rank> rank = rankOf(tokens, documents[position])) {
            buckets[static_cast<size_t>(*rank)].append(position);
            if (best.size() >= limit) {
                break;
            }
        }
    }
    QList<std::pair<Document, Rank>> found;
    for (size_t rank = 0; rank < buckets.size(); ++rank) {
        for (const qsizetype position : buckets[rank]) {
            if (found.size() == limit) {
                return found;
            }
            found.append({documents[position], static_cast<Rank>(rank)});
        }
    }
    return found;
}

} // namespace jg
