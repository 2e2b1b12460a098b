/*
 * Turns journal entries into the rows a sidebar shows, grouped by month and day, newest first.
 * Each entry is first made into an info holding its row and its day and month starts, and infos of
 * unchanged entries are shared from one table to the next. A builder then either copies rows out
 * of the infos or records each day as a run of slots in a shared source, whose rows are made when
 * read. A source has to have its parts placed before such rows are read, and it keeps the infos
 * alive that the slots point into. The month titles are the one cache shared by the whole process,
 * behind a lock.
 */
#include "JournalGlimm/Sidebar/SidebarSections.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Search/ParallelChunks.h"
#include "JournalCore/Support/WordCount.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/L10n/WordCountText.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace jg {

namespace {

// Below twice this many entries, infos are made on one thread.
constexpr qsizetype minimumInfoChunk = 512;

// The stages in which an entry without a title is shown as "New entry" rather than by a title
// taken from its text or time.
bool isBeingMade(PipelineStage stage)
{
    return stage == PipelineStage::recorded || stage == PipelineStage::transcribing ||
           stage == PipelineStage::refining;
}

// The shown text is the tidy text unless blank, else the raw text: the same
// pair of texts gives the same shown text.
bool hasTheSameTexts(const Entry& a, const Entry& b)
{
    return a.transcript.tidy == b.transcript.tidy && a.transcript.raw == b.transcript.raw;
}

// The texts a passage is cut from, and the title, which holding the query
// word leaves a row without one.
bool hasTheSamePassageTexts(const Entry& a, const Entry& b)
{
    // Compares where the characters are held and how many there are, not the characters, so long
    // texts cost nothing to compare. Equal texts held apart count as different, which only makes
    // isSameRow build both rows and compare them.
    const auto same = [](const QString& x, const QString& y) {
        return x.constData() == y.constData() && x.size() == y.size();
    };
    return hasTheSameTexts(a, b) && same(a.title, b.title) &&
           a.summary.has_value() == b.summary.has_value() && (!a.summary || same(*a.summary, *b.summary));
}

// Counts UTF-8 text where it lies; only text held otherwise is turned into a QString first.
qsizetype wordsIn(const EntryText& text)
{
    return text.isUtf8() ? WordCount::countUtf8(text.utf8()) : WordCount::count(text.toString());
}

// The words of the entry's shown text, counted where the text is held. The
// shown text is the trimmed tidy text unless that is empty, else the raw
// text; trimming takes the very code points that separate words, so a tidy
// text is shown exactly when it has a word, and has as many as when trimmed.
qsizetype shownWords(const Entry& entry)
{
    if (entry.transcript.tidy) {
        // A tidy text of blanks alone has 0 words and falls through to the raw text, just as the
        // shown text does.
        if (const qsizetype words = wordsIn(*entry.transcript.tidy); words > 0) {
            return words;
        }
    }
    return wordsIn(entry.transcript.raw);
}

// Gives 0 for a voice entry, whose row shows a duration instead. That is why the previous info
// must also be of a typed entry before its count is taken over: a voice entry's info holds 0
// whatever its transcript says.
qsizetype wordsOf(const Entry& entry, const SidebarEntryInfo* previous)
{
    if (!entry.isTyped()) {
        return 0;
    }
    if (previous && previous->entry.isTyped() && hasTheSameTexts(previous->entry, entry)) {
        return previous->words;
    }
    return shownWords(entry);
}

// A strict order for sorting: later creation first, and among equal times the greater id first. Of
// "a" and "b" made at the same moment, "b" comes first.
bool isNewer(const SidebarEntryInfo* a, const SidebarEntryInfo* b)
{
    if (a->entry.createdAt != b->entry.createdAt) {
        return a->entry.createdAt > b->entry.createdAt;
    }
    return a->entry.id > b->entry.id;
}

} // namespace

RowModel::RowModel(const Entry& entry, const QTimeZone& timeZone, const QString& localeId, QString clock,
                   std::optional<qsizetype> words)
    : id(entry.id), isTyped(entry.isTyped()), client(entry.client), moodKey(entry.mood),
      stage(entry.pipeline.stage), status(EntryStatus::statusText(entry))
{
    // A title stored elsewhere, or the words of a text without spaces, may
    // be as long as a text: the row shows its start, as it would after
    // eliding it.
    title = entry.title.trimmed();
    // Tested after trimming, so a title of blanks counts as none.
    if (title.isEmpty()) {
        title = isBeingMade(stage) ? L10n::string(QStringLiteral("New entry"))
                                   : EntryID::fallbackTitle(entry, localeId, timeZone);
    }
    title = EntryID::cappedTitle(title);
    // An untitled entry without text may get its clock time as its title. The time then stays
    // absent, so the row does not show it twice.
    if (clock != title) {
        time = std::move(clock);
    }
    // The info's constructor hands in the words it has already settled; without them the whole
    // text is read here.
    length = isTyped ? WordCountText::words(words ? *words : shownWords(entry))
                     : DurationFormat::shortText(entry.duration);
}

SidebarEntryInfo::SidebarEntryInfo(const Entry& entry, const QTimeZone& timeZone, const QString& localeId,
                                   const SidebarEntryInfo* previous)
    : SidebarEntryInfo(entry, SidebarEntryTimes(timeZone), localeId, previous)
{
}

// Lets a caller making many infos work out their times with one SidebarEntryTimes instead of
// setting one up for each entry.
SidebarEntryInfo::SidebarEntryInfo(const Entry& entry, const SidebarEntryTimes& times,
                                   const QString& localeId, const SidebarEntryInfo* previous)
    : SidebarEntryInfo(entry, times.timeZone(), localeId, previous, times.of(entry.createdAt))
{
}

// Members are initialized in the order they are declared, so `words` must stay declared before
// `row`, which is built from it. The clock, day and month are moved out of `times` one by one,
// each of them once.
SidebarEntryInfo::SidebarEntryInfo(const Entry& entry, const QTimeZone& timeZone, const QString& localeId,
                                   const SidebarEntryInfo* previous, SidebarEntryTimes::Times times)
    : entry(entry), words(wordsOf(entry, previous)),
      row(entry, timeZone, localeId, std::move(times.clock), words), day(std::move(times.day)),
      month(std::move(times.month)), moodFilterKey(MoodText::filterKey(entry.mood))
{
}

SidebarEntryInfos SidebarEntryInfo::build(const QList<Entry>& entries, const SidebarEntryInfos& reusing,
                                          const QTimeZone& timeZone, const QString& localeId)
{
    if (reusing.isEmpty()) {
        return madeAnew(entries, timeZone, localeId);
    }
    // A list read again mostly keeps its infos: sharing them while each is
    // at hand beats handing them between threads.
    const SidebarEntryTimes times(timeZone);
    SidebarEntryInfos infos;
    infos.reserve(entries.size());
    for (const Entry& entry : entries) {
        const auto previous = reusing.constFind(entry.id);
        // Three cases: an id not seen before gets a new info, an equal entry shares the old one,
        // and a changed entry gets a new info that may take over the old word count. Lookups go to
        // `reusing`, not to the table being filled, so a repeated id is compared with the old info
        // each time and the last insert wins.
        if (previous == reusing.cend()) {
            infos.insert(entry.id, SidebarEntryInfo(entry, times, localeId));
        } else if (previous->entry == entry) {
            // This overload shares the pointer, so neither the entry nor its row is copied.
            infos.insert(entry.id, previous);
        } else {
            infos.insert(entry.id, SidebarEntryInfo(entry, times, localeId, &*previous));
        }
    }
    return infos;
}

SidebarEntryInfos SidebarEntryInfos::withEqualEntries(const QList<Entry>& entries) const
{
    SidebarEntryInfos infos;
    infos.reserve(size());
    for (const Entry& entry : entries) {
        const auto info = m_table.constFind(entry.id);
        if (info == m_table.cend()) {
            continue;
        }
        // Infos in a table are const and may be shared with other tables, so the entry is swapped
        // in a copy. The row, words and dates carry over unchanged, which holds only because the
        // new entry equals the old one.
        auto copy = std::make_shared<SidebarEntryInfo>(**info);
        copy->entry = entry;
        infos.m_table.insert(entry.id, std::move(copy));
    }
    return infos;
}

SidebarEntryInfos SidebarEntryInfo::madeAnew(const QList<Entry>& entries, const QTimeZone& timeZone,
                                             const QString& localeId)
{
    // A first load makes every info, counting the words of every typed
    // text: that is done on every core, in chunks of the list, each info in
    // memory of its own. This thread then only files them by id; of repeated
    // ids the later entry's info is kept.
    std::vector<std::shared_ptr<const SidebarEntryInfo>> made(static_cast<size_t>(entries.size()));
    static const ParallelChunks chunks;
    chunks.map<bool>(entries.size(), minimumInfoChunk, [&](qsizetype from, qsizetype to) {
        // One per chunk, so the threads do not share it.
        const SidebarEntryTimes times(timeZone);
        for (qsizetype at = from; at < to; ++at) {
            made[static_cast<size_t>(at)] =
                std::make_shared<const SidebarEntryInfo>(entries.at(at), times, localeId);
        }
        // The infos went into `made`, so there is nothing for the map to collect.
        return QList<bool>();
    });
    SidebarEntryInfos infos;
    infos.m_table.reserve(entries.size());
    for (qsizetype at = 0; at < entries.size(); ++at) {
        // Goes through the list in order, so a repeated id overwrites the earlier info, as build
        // promises.
        infos.m_table.insert(entries.at(at).id, std::move(made[static_cast<size_t>(at)]));
    }
    return infos;
}

// Returns a copy of the whole info, its entry and row included; constFind gives access without
// copying.
SidebarEntryInfo SidebarEntryInfos::operator[](const QString& id) const
{
    const auto held = m_table.constFind(id);
    return held == m_table.cend() ? SidebarEntryInfo() : **held;
}

void SidebarEntryInfos::insert(const QString& id, SidebarEntryInfo info)
{
    m_table.insert(id, std::make_shared<const SidebarEntryInfo>(std::move(info)));
}

QDateTime SidebarMonth::dayStart(const QDateTime& date, const QTimeZone& timeZone)
{
    // The date must be moved into the zone before its day is taken. For 23:30 UTC on 31 March in a
    // zone two hours ahead, the local day is 1 April, which starts at 22:00 UTC on 31 March.
    return date.toTimeZone(timeZone).date().startOfDay(timeZone).toUTC();
}

QDateTime SidebarMonth::monthStart(const QDateTime& date, const QTimeZone& timeZone)
{
    const QDate day = date.toTimeZone(timeZone).date();
    const QDateTime month = QDate(day.year(), day.month(), 1).startOfDay(timeZone);
    // A zone that skipped a whole calendar day has no start for it, and startOfDay is then
    // invalid. The date's own day does exist, so its start stands in.
    return month.isValid() ? month.toUTC() : day.startOfDay(timeZone).toUTC();
}

void SidebarRowSource::addPart(qsizetype key, QList<SidebarRowSlot> rowSlots)
{
    // Read before the part is added, since it is the count of slots so far. Parts of 3, 2 and 4
    // slots start at 0, 3 and 5.
    const qsizetype start = slotCount();
    parts.push_back(Part{key, start, std::move(rowSlots)});
}

const SidebarRowSlot& SidebarRowSource::slotAt(qsizetype position) const
{
    // A handful of parts, one per core: a scan beats a search.
    auto part = parts.cbegin();
    // The position must be below slotCount(), as nothing else ends the scan. Empty parts are
    // stepped over: with parts of 3, 0 and 2 slots, position 3 passes the first two and gives the
    // first slot of the third.
    while (position >= part->start + part->rowSlots.size()) {
        ++part;
    }
    return part->rowSlots.at(position - part->start);
}

const SidebarRowSlot& SidebarRowSource::slotAt(qsizetype key, qsizetype at) const
{
    auto part = parts.cbegin();
    // The key must belong to a part already placed.
    while (part->key != key) {
        ++part;
    }
    // A run may reach past its first part. With parts of 3 and 2 slots, `at` 4 from the first
    // part's key becomes 1 in the second.
    while (at >= part->rowSlots.size()) {
        at -= part->rowSlots.size();
        ++part;
    }
    return part->rowSlots.at(at);
}

qsizetype SidebarRowSource::positionOf(qsizetype key, qsizetype at) const
{
    auto part = parts.cbegin();
    while (part->key != key) {
        ++part;
    }
    // Part starts are running totals, so `at` may equal or exceed the part's own size.
    // SidebarRows::append relies on this to ask for the position just after a run.
    return part->start + at;
}

// Leaves exactly one part, even when there was none, so parts.front() is good afterwards. A single
// part keeps its key, while joined ones get key 0. Rows that name the old keys no longer find
// their slots after a join, so joining comes before rows are handed out.
QList<SidebarRowSlot>& SidebarRowSource::joinedSlots()
{
    if (parts.size() != 1) {
        QList<SidebarRowSlot> joined;
        joined.reserve(slotCount());
        for (Part& part : parts) {
            joined.append(std::move(part.rowSlots));
        }
        // Cleared first so that addPart places the joined slots at start 0.
        parts.clear();
        addPart(0, std::move(joined));
    }
    return parts.front().rowSlots;
}

RowModel SidebarRows::at(qsizetype position) const
{
    if (!m_source) {
        return m_made.at(position);
    }
    const SidebarRowSlot& slot = slotAt(position);
    RowModel row = slot.info->row;
    if (m_source->snippet) {
        // The hits the matcher noted place the passage when the folded text
        // it searched is the entry's own.
        const SearchSnippet& snippet = *m_source->snippet;
        // Without folded text of this very entry the noted hits would point into another version
        // of it, so the passage is then found from the entry alone.
        row.snippet = slot.folded ? snippet.passage(slot.info->entry, *slot.folded, m_source->tokens,
                                                    slot.firstHits.data(), SidebarRowSlot::hitSlots)
                                  : snippet.passage(slot.info->entry);
    }
    return row;
}

const QString& SidebarRows::idAt(qsizetype position) const
{
    return m_source ? slotAt(position).info->entry.id : m_made.at(position).id;
}

const SidebarRowSlot& SidebarRows::slotAt(qsizetype position) const
{
    Q_ASSERT(position >= 0 && position < m_count);
    // m_from counts from the start of part m_key, not from the start of the source.
    return m_source->slotAt(m_key, m_from + position);
}

qsizetype SidebarOrderedIDs::size() const
{
    return m_source ? m_source->slotCount() : m_listed.size();
}

const QString& SidebarOrderedIDs::at(qsizetype position) const
{
    return m_source ? m_source->slotAt(position).info->entry.id : m_listed.at(position);
}

// Scans the slots in order and reads every info up to the match, so its cost grows with the
// position. With repeated ids the first position is given.
qsizetype SidebarOrderedIDs::indexOf(const QString& id) const
{
    if (!m_source) {
        return m_listed.indexOf(id);
    }
    for (const SidebarRowSource::Part& part : m_source->parts) {
        for (qsizetype at = 0; at < part.rowSlots.size(); ++at) {
            if (part.rowSlots[at].info->entry.id == id) {
                return part.start + at;
            }
        }
    }
    return -1;
}

void SidebarOrderedIDs::append(const QString& id)
{
    if (m_source) {
        m_listed = toList();
        m_source.reset();
    }
    m_listed.append(id);
}

QStringList SidebarOrderedIDs::toList() const
{
    if (!m_source) {
        return m_listed;
    }
    QStringList ids;
    ids.reserve(size());
    for (const QString& id : *this) {
        ids.append(id);
    }
    return ids;
}

bool SidebarOrderedIDs::operator==(const SidebarOrderedIDs& other) const
{
    // The sizes must be compared first: this form of std::equal reads as many items from `other`
    // as there are here.
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

bool SidebarOrderedIDs::operator==(const QStringList& other) const
{
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

void SidebarRows::append(RowModel row)
{
    // A run of slots cannot hold a row made elsewhere, so one such row turns the whole day into
    // made rows.
    makeAll();
    m_made.append(std::move(row));
}

void SidebarRows::append(SidebarRows&& rows)
{
    // Taking `rows` over whole keeps its source, so an empty day can become a run of slots.
    if (isEmpty()) {
        *this = std::move(rows);
        return;
    }
    // Joins two runs when the second begins where the first ends. With part A at 0 holding 3 slots
    // and part B at 3, a run of 2 from A's slot 1 ends at 3, where B's slot 0 lies. The count
    // grows and the key stays A's, as slotAt walks on into B. Both parts must be placed by now.
    if (m_source && m_source == rows.m_source &&
        m_source->positionOf(m_key, m_from + m_count) == m_source->positionOf(rows.m_key, rows.m_from)) {
        m_count += rows.m_count;
        return;
    }
    makeAll();
    rows.makeAll();
    m_made.append(std::move(rows.m_made));
}

void SidebarRows::replace(qsizetype position, RowModel row)
{
    makeAll();
    m_made[position] = std::move(row);
}

QList<RowModel> SidebarRows::toList() const
{
    if (!m_source) {
        return m_made;
    }
    QList<RowModel> rows;
    rows.reserve(m_count);
    for (qsizetype position = 0; position < m_count; ++position) {
        rows.append(at(position));
    }
    return rows;
}

void SidebarRows::makeAll()
{
    if (m_source) {
        // The rows must be made while the source is still set, since toList reads through it. Once
        // it is gone, size() and at() go by m_made.
        m_made = toList();
        m_source.reset();
        m_key = m_from = m_count = 0;
    }
}

// Two made rows are compared directly. Two slots can be found equal from their infos, but are
// never found unequal that way: anything unsettled falls through to making both rows and comparing
// them.
bool SidebarRows::isSameRow(const SidebarRows& a, qsizetype atA, const SidebarRows& b, qsizetype atB)
{
    if (!a.m_source && !b.m_source) {
        return a.m_made.at(atA) == b.m_made.at(atB);
    }
    if (a.m_source && b.m_source) {
        const SidebarRowSlot& x = a.slotAt(atA);
        const SidebarRowSlot& y = b.slotAt(atB);
        const SidebarRowSource& sourceX = *a.m_source;
        const SidebarRowSource& sourceY = *b.m_source;
        // The rows held in infos carry no passage, so passages are judged apart: neither source
        // cuts them, or both do for the same query from the same texts.
        const bool samePassages =
            (!sourceX.snippet && !sourceY.snippet) ||
            (sourceX.snippet && sourceY.snippet && sourceX.query == sourceY.query &&
             (x.info == y.info || hasTheSamePassageTexts(x.info->entry, y.info->entry)));
        if (samePassages && (x.info == y.info || x.info->row == y.info->row)) {
            return true;
        }
    }
    return a.at(atA) == b.at(atB);
}

bool SidebarRows::operator==(const SidebarRows& other) const
{
    if (size() != other.size()) {
        return false;
    }
    for (qsizetype position = 0; position < size(); ++position) {
        if (!isSameRow(*this, position, other, position)) {
            return false;
        }
    }
    return true;
}

std::optional<QList<SidebarSection>> SidebarBuilder::sections(const QList<const SidebarEntryInfo*>& infos,
                                                              QList<std::optional<QString>> snippets,
                                                              const QTimeZone& timeZone,
                                                              const QString& localeId, std::stop_token stop)
{
    // Positions into `infos` (and `snippets`), sorted only when needed.
    std::vector<qsizetype> order(static_cast<size_t>(infos.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Infos already newest first keep their order, so entries of equal time are not put in id
    // order unless a sort is needed anyway.
    if (!SidebarBuilder::isNewestFirst(infos)) {
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return isNewer(infos[a], infos[b]); });
    }
    // Moved into the rows rather than copied: a search makes one per hit.
    std::optional<QString>* passages = snippets.isEmpty() ? nullptr : snippets.data();
    InOrderSections made(timeZone, localeId);
    for (size_t i = 0; i < order.size(); ++i) {
        if (i % 512 == 511 && stop.stop_requested()) {
            return std::nullopt;
        }
        const qsizetype position = order[i];
        // Passages are found by the info's position in the input, not by `i`, since the two differ
        // after a sort. Each position occurs once in `order`, so no passage is moved out twice.
        made.append(*infos[position], passages ? std::move(passages[position]) : std::nullopt);
    }
    return std::move(made.sections());
}

std::optional<QList<SidebarSection>> SidebarBuilder::sections(std::shared_ptr<SidebarRowSource> source,
                                                              const QTimeZone& timeZone,
                                                              const QString& localeId, std::stop_token stop)
{
    // Changes the source, so it must not yet be shared with rows or readers.
    QList<SidebarRowSlot>& rowSlots = source->joinedSlots();
    bool newestFirst = true;
    for (qsizetype i = 1; newestFirst && i < rowSlots.size(); ++i) {
        // Equal times do not break the order, and the loop ends at the first slot newer than the
        // one before it.
        newestFirst = !(rowSlots[i].info->entry.createdAt > rowSlots[i - 1].info->entry.createdAt);
    }
    if (!newestFirst) {
        // The slots themselves are sorted, because each day's rows are named only by where they
        // lie in the source.
        std::stable_sort(
            rowSlots.begin(), rowSlots.end(),
            [](const SidebarRowSlot& a, const SidebarRowSlot& b) { return isNewer(a.info, b.info); });
    }
    DayRuns runs;
    for (qsizetype i = 0; i < rowSlots.size(); ++i) {
        // First true at i = 511 and then at 1023, so the token is not read for every row.
        if (i % 512 == 511 && stop.stop_requested()) {
            return std::nullopt;
        }
        runs.append(*rowSlots[i].info, std::nullopt);
    }
    // joinedSlots keeps the key of a single part, so the key is read back rather than taken to be
    // 0.
    return runs.sections(source, source->parts.front().key, timeZone, localeId);
}

SidebarBuilder::InOrderSections::InOrderSections(QTimeZone timeZone, QString localeId)
    : m_timeZone(std::move(timeZone)), m_localeId(std::move(localeId))
{
}

// Looks only at the last section and its last day. Infos must come newest first: one out of order
// would open a second section for a month already there.
void SidebarBuilder::InOrderSections::append(const SidebarEntryInfo& info, std::optional<QString> snippet)
{
    RowModel row = info.row;
    row.snippet = std::move(snippet);
    if (m_sections.isEmpty() || m_sections.constLast().month != info.month) {
        m_sections.append(SidebarSection{
            info.month, MonthTitles::shared().title(info.month, m_timeZone, m_localeId), {}, 0});
    }
    SidebarSection& section = m_sections.last();
    if (section.days.isEmpty() || section.days.constLast().day != info.day) {
        section.days.append(SidebarDay{info.day, {}});
    }
    ++section.count;
    section.days.last().rows.append(std::move(row));
}

std::optional<SidebarRowPlace> SidebarRowPlace::of(const SidebarEntryInfo& info)
{
    // An invalid time has no instant to compare, so such a row gets no place and is grouped by its
    // dates instead.
    if (!info.entry.createdAt.isValid() || !info.day.isValid() || !info.month.isValid()) {
        return std::nullopt;
    }
    return SidebarRowPlace{info.entry.createdAt.toMSecsSinceEpoch(), info.day.toMSecsSinceEpoch(),
                           info.month.toMSecsSinceEpoch()};
}

bool SidebarBuilder::DayRuns::isNewerThanLast(const SidebarEntryInfo& info,
                                              const std::optional<SidebarRowPlace>& place) const
{
    // Valid times compare as their instants do.
    if (place && m_lastPlace) {
        return place->createdAt > m_lastPlace->createdAt;
    }
    // False before the first append, when there is nothing to be newer than.
    return m_last && info.entry.createdAt > m_last->entry.createdAt;
}

bool SidebarBuilder::DayRuns::isSameDay(const Run& run, const SidebarEntryInfo& info,
                                        const std::optional<SidebarRowPlace>& place)
{
    // The numbers are used only when both sides have them; otherwise both are compared by the
    // dates in their infos.
    if (place && run.place) {
        return place->month == run.place->month && place->day == run.place->day;
    }
    return info.month == run.info->month && info.day == run.info->day;
}

// Three rows of 2 March followed by one of 1 March give runs of 3 and 1. The runs and m_last keep
// the info's address, so it must outlive this object.
void SidebarBuilder::DayRuns::append(const SidebarEntryInfo& info,
                                     const std::optional<SidebarRowPlace>& place)
{
    if (m_runs.isEmpty() || !isSameDay(m_runs.constLast(), info, place)) {
        m_runs.append(Run{&info, place, 0});
    }
    ++m_runs.last().count;
    ++m_rows;
    m_last = &info;
    m_lastPlace = place;
}

// The answer only sets how much room to reserve, so stopping early at a run without a place costs
// at most a later allocation. The run at `at` itself is always counted.
qsizetype SidebarBuilder::DayRuns::daysOfMonthFrom(qsizetype at) const
{
    const std::optional<SidebarRowPlace>& first = m_runs.at(at).place;
    if (!first) {
        return 1;
    }
    qsizetype end = at + 1;
    while (end < m_runs.size() && m_runs.at(end).place && m_runs.at(end).place->month == first->month) {
        ++end;
    }
    return end - at;
}

QList<SidebarSection> SidebarBuilder::DayRuns::sections(const std::shared_ptr<const SidebarRowSource>& source,
                                                        qsizetype key, const QTimeZone& timeZone,
                                                        const QString& localeId) const
{
    QList<SidebarSection> sections;
    // The month of the last section, when known as a number.
    std::optional<qint64> lastMonth;
    // Where the next run begins in the part, the sum of the counts so far: runs of 3, 1 and 2
    // begin at 0, 3 and 4.
    qsizetype from = 0;
    for (qsizetype at = 0; at < m_runs.size(); ++at) {
        const Run& run = m_runs.at(at);
        // A run whose place is known makes its day and month from it, so the
        // infos, each in memory of its own, are read only at a month's start.
        // Both are instants in UTC, as the infos hold them.
        const bool isNewMonth =
            sections.isEmpty() || !run.place || !lastMonth || *lastMonth != run.place->month;
        if (isNewMonth) {
            const QDateTime& month = run.info->month;
            if (sections.isEmpty() || sections.constLast().month != month) {
                sections.append(
                    SidebarSection{month, MonthTitles::shared().title(month, timeZone, localeId), {}, 0});
                sections.last().days.reserve(daysOfMonthFrom(at));
            }
        }
        // Forgotten after a run without a place, so that the next run is checked against the
        // section's month and not against an older number.
        lastMonth = run.place ? std::optional(run.place->month) : std::nullopt;
        SidebarSection& section = sections.last();
        const QDateTime day =
            run.place ? QDateTime::fromMSecsSinceEpoch(run.place->day, Qt::UTC) : run.info->day;
        section.days.append(SidebarDay{day, SidebarRows(source, key, from, run.count)});
        section.count += run.count;
        from += run.count;
    }
    return sections;
}

// Only the last section here and the first of `later` can share a month, and only their touching
// days a day, since both lists are newest first and `later` holds the older rows.
void SidebarBuilder::appendSections(QList<SidebarSection>& sections, QList<SidebarSection> later)
{
    if (later.isEmpty()) {
        return;
    }
    qsizetype from = 0;
    if (!sections.isEmpty() && sections.constLast().month == later.constFirst().month) {
        SidebarSection& month = sections.last();
        QList<SidebarDay>& days = later.first().days;
        qsizetype day = 0;
        if (!month.days.isEmpty() && !days.isEmpty() && month.days.constLast().day == days.constFirst().day) {
            // Keeps the joined day as slots when its two runs touch in one source; otherwise the
            // rows are made here.
            month.days.last().rows.append(std::move(days.first().rows));
            day = 1;
        }
        // `day` is 1 when the first day was merged above, so that day is not counted again.
        month.days.reserve(month.days.size() + days.size() - day);
        for (; day < days.size(); ++day) {
            month.days.append(std::move(days[day]));
        }
        // The days have been moved out by now, but the count is a plain number and still holds. A
        // month of 5 rows joined by 4 more shows 9.
        month.count += later.constFirst().count;
        from = 1;
    }
    sections.reserve(sections.size() + later.size() - from);
    for (; from < later.size(); ++from) {
        sections.append(std::move(later[from]));
    }
}

bool SidebarBuilder::isNewestFirst(const QList<const SidebarEntryInfo*>& infos)
{
    // Comparing neighbours is enough for the whole list; an empty list or a single info is in
    // order.
    for (qsizetype i = 1; i < infos.size(); ++i) {
        if (infos[i]->entry.createdAt > infos[i - 1]->entry.createdAt) {
            return false;
        }
    }
    return true;
}

SidebarResult SidebarBuilder::unfiltered(const QList<Entry>& entries, const SidebarEntryInfos& infos,
                                         const QTimeZone& timeZone, const QString& localeId)
{
    // The rows are made when shown, from the infos the source holds: a
    // library's first sidebar copies no row.
    auto source = std::make_shared<SidebarRowSource>();
    // Shares the infos rather than copying them. The slots below point into these same infos,
    // which the source now keeps alive for as long as rows refer to it.
    source->infos = infos;
    QList<SidebarRowSlot> rowSlots;
    rowSlots.reserve(entries.size());
    QStringList ids;
    ids.reserve(entries.size());
    for (const Entry& entry : entries) {
        if (const auto info = infos.constFind(entry.id); info != infos.cend()) {
            rowSlots.append(SidebarRowSlot{&*info, nullptr, {}});
            ids.append(entry.id);
        }
    }
    SidebarResult result;
    // The ids keep the entries' order, even if the slots are sorted when the sections are made.
    result.orderedIDs = std::move(ids);
    if (rowSlots.isEmpty()) {
        return result;
    }
    source->addPart(0, std::move(rowSlots));
    // No stop token is passed, so the sections are always made and value_or merely unwraps them.
    result.sections = sections(std::move(source), timeZone, localeId).value_or(QList<SidebarSection>());
    return result;
}

// Goes to the info's month, then its day, then its id. Once the month or day is found, a miss
// further in ends the search, so an entry whose day has changed gives nothing and the caller has
// to build the sections again.
std::optional<QList<SidebarSection>> SidebarBuilder::withRowReplaced(const QList<SidebarSection>& sections,
                                                                     const SidebarEntryInfo& info)
{
    for (qsizetype s = 0; s < sections.size(); ++s) {
        if (sections.at(s).month != info.month) {
            continue;
        }
        const QList<SidebarDay>& days = sections.at(s).days;
        for (qsizetype d = 0; d < days.size(); ++d) {
            if (days.at(d).day != info.day) {
                continue;
            }
            const SidebarRows& rows = days.at(d).rows;
            for (qsizetype r = 0; r < rows.size(); ++r) {
                if (rows.idAt(r) == info.entry.id) {
                    // Only the lists along the way to the row are copied.
                    QList<SidebarSection> replaced = sections;
                    // Indexing the non-const copy detaches just this section, day and row list.
                    // The day's rows are all made if they were slots, while the other days stay as
                    // they were.
                    replaced[s].days[d].rows.replace(r, info.row);
                    return replaced;
                }
            }
            return std::nullopt;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

MonthTitles& MonthTitles::shared()
{
    // Made on first use, which C++ guards when several threads come at once.
    static MonthTitles instance;
    return instance;
}

QString MonthTitles::title(const QDateTime& month, const QTimeZone& timeZone, const QString& localeId)
{
    const qint64 key = month.toMSecsSinceEpoch();
    {
        // Held for the lookup alone and released at the end of this block, so a slow format does
        // not hold up threads asking for other months.
        std::lock_guard lock(m_lock);
        if (const auto known = m_titles.constFind(key); known != m_titles.cend()) {
            return *known;
        }
    }
    QString made = MonthLabel::label(month, timeZone, localeId);
    std::lock_guard lock(m_lock);
    // If another thread formatted the same month meanwhile, this replaces its entry.
    m_titles.insert(key, made);
    return made;
}

} // namespace jg
