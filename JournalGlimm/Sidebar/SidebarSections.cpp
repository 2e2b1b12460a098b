#include "JournalGlimm/Sidebar/SidebarSections.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Support/WordCount.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/L10n/WordCountText.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace jg {

namespace {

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

qsizetype wordsOf(const Entry& entry, const SidebarEntryInfo* previous)
{
    if (!entry.isTyped()) {
        return 0;
    }
    if (previous && previous->entry.isTyped() && hasTheSameTexts(previous->entry, entry)) {
        return previous->words;
    }
    return WordCount::count(entry.displayText());
}

bool isNewer(const SidebarEntryInfo* a, const SidebarEntryInfo* b)
{
    if (a->entry.createdAt != b->entry.createdAt) {
        return a->entry.createdAt > b->entry.createdAt;
    }
    return a->entry.id > b->entry.id;
}

} // namespace

RowModel::RowModel(const Entry& entry, const QTimeZone& timeZone, const QString& localeId,
                   std::optional<qsizetype> words)
    : id(entry.id), isTyped(entry.isTyped()), client(entry.client), moodKey(entry.mood),
      stage(entry.pipeline.stage), status(EntryStatus::statusText(entry))
{
    // A title stored elsewhere may be as long as a text: the row shows its
    // start, as it would after eliding it.
    title = EntryID::cappedTitle(entry.title.trimmed());
    if (title.isEmpty()) {
        title = isBeingMade(stage) ? L10n::string(QStringLiteral("New entry"))
                                   : EntryID::fallbackTitle(entry, localeId, timeZone);
    }
    QString clock = TimeText::timeFormatter().format(entry.createdAt, timeZone);
    if (clock != title) {
        time = std::move(clock);
    }
    length = isTyped ? WordCountText::words(words ? *words : WordCount::count(entry.displayText()))
                     : DurationFormat::shortText(entry.duration);
}

SidebarEntryInfo::SidebarEntryInfo(const Entry& entry, const QTimeZone& timeZone, const QString& localeId,
                                   const SidebarEntryInfo* previous)
    : entry(entry), words(wordsOf(entry, previous)), row(entry, timeZone, localeId, words),
      day(SidebarMonth::dayStart(entry.createdAt, timeZone)),
      month(SidebarMonth::monthStart(entry.createdAt, timeZone)),
      moodFilterKey(MoodText::filterKey(entry.mood))
{
}

QHash<QString, SidebarEntryInfo> SidebarEntryInfo::build(const QList<Entry>& entries,
                                                         const QHash<QString, SidebarEntryInfo>& reusing,
                                                         const QTimeZone& timeZone, const QString& localeId)
{
    QHash<QString, SidebarEntryInfo> infos;
    infos.reserve(entries.size());
    for (const Entry& entry : entries) {
        const auto previous = reusing.constFind(entry.id);
        if (previous == reusing.cend()) {
            infos.insert(entry.id, SidebarEntryInfo(entry, timeZone, localeId));
        } else if (previous->entry == entry) {
            infos.insert(entry.id, *previous);
        } else {
            infos.insert(entry.id, SidebarEntryInfo(entry, timeZone, localeId, &*previous));
        }
    }
    return infos;
}

QDateTime SidebarMonth::dayStart(const QDateTime& date, const QTimeZone& timeZone)
{
    return date.toTimeZone(timeZone).date().startOfDay(timeZone).toUTC();
}

QDateTime SidebarMonth::monthStart(const QDateTime& date, const QTimeZone& timeZone)
{
    const QDate day = date.toTimeZone(timeZone).date();
    const QDateTime month = QDate(day.year(), day.month(), 1).startOfDay(timeZone);
    return month.isValid() ? month.toUTC() : day.startOfDay(timeZone).toUTC();
}

std::optional<QList<SidebarSection>> SidebarBuilder::sections(const QList<const SidebarEntryInfo*>& infos,
                                                              QList<std::optional<QString>> snippets,
                                                              const QTimeZone& timeZone,
                                                              const QString& localeId, std::stop_token stop)
{
    // Positions into `infos` (and `snippets`), sorted only when needed.
    std::vector<qsizetype> order(static_cast<size_t>(infos.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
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
        made.append(*infos[position], passages ? std::move(passages[position]) : std::nullopt);
    }
    return std::move(made.sections());
}

SidebarBuilder::InOrderSections::InOrderSections(QTimeZone timeZone, QString localeId)
    : m_timeZone(std::move(timeZone)), m_localeId(std::move(localeId))
{
}

bool SidebarBuilder::InOrderSections::isNewerThanLast(const SidebarEntryInfo& info) const
{
    return m_last && info.entry.createdAt > m_last->entry.createdAt;
}

void SidebarBuilder::InOrderSections::append(const SidebarEntryInfo& info, std::optional<QString> snippet)
{
    if (m_sections.isEmpty() || m_sections.constLast().month != info.month) {
        m_sections.append(SidebarSection{
            info.month, MonthTitles::shared().title(info.month, m_timeZone, m_localeId), {}, 0});
    }
    SidebarSection& section = m_sections.last();
    if (section.days.isEmpty() || section.days.constLast().day != info.day) {
        section.days.append(SidebarDay{info.day, {}});
    }
    RowModel& row = section.days.last().rows.emplaceBack(info.row);
    row.snippet = std::move(snippet);
    ++section.count;
    m_last = &info;
}

bool SidebarBuilder::isNewestFirst(const QList<const SidebarEntryInfo*>& infos)
{
    for (qsizetype i = 1; i < infos.size(); ++i) {
        if (infos[i]->entry.createdAt > infos[i - 1]->entry.createdAt) {
            return false;
        }
    }
    return true;
}

QList<SidebarSection> SidebarBuilder::joined(QList<QList<SidebarSection>> parts)
{
    QList<SidebarSection> sections;
    for (QList<SidebarSection>& part : parts) {
        for (SidebarSection& section : part) {
            if (sections.isEmpty() || sections.constLast().month != section.month) {
                sections.append(std::move(section));
                continue;
            }
            SidebarSection& into = sections.last();
            into.count += section.count;
            for (SidebarDay& day : section.days) {
                if (!into.days.isEmpty() && into.days.constLast().day == day.day) {
                    into.days.last().rows.append(std::move(day.rows));
                } else {
                    into.days.append(std::move(day));
                }
            }
        }
    }
    return sections;
}

SidebarResult SidebarBuilder::unfiltered(const QList<Entry>& entries, const SidebarEntryInfos& infos,
                                         const QTimeZone& timeZone, const QString& localeId)
{
    QList<const SidebarEntryInfo*> shown;
    shown.reserve(entries.size());
    SidebarResult result;
    result.orderedIDs.reserve(entries.size());
    for (const Entry& entry : entries) {
        if (const auto info = infos.constFind(entry.id); info != infos.cend()) {
            shown.append(&*info);
            result.orderedIDs.append(entry.id);
        }
    }
    result.sections = sections(shown, {}, timeZone, localeId).value_or(QList<SidebarSection>());
    return result;
}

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
            const QList<RowModel>& rows = days.at(d).rows;
            for (qsizetype r = 0; r < rows.size(); ++r) {
                if (rows.at(r).id == info.entry.id) {
                    // Only the lists along the way to the row are copied.
                    QList<SidebarSection> replaced = sections;
                    replaced[s].days[d].rows[r] = info.row;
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
    static MonthTitles instance;
    return instance;
}

QString MonthTitles::title(const QDateTime& month, const QTimeZone& timeZone, const QString& localeId)
{
    const qint64 key = month.toMSecsSinceEpoch();
    {
        std::lock_guard lock(m_lock);
        if (const auto known = m_titles.constFind(key); known != m_titles.cend()) {
            return *known;
        }
    }
    QString made = MonthLabel::label(month, timeZone, localeId);
    std::lock_guard lock(m_lock);
    m_titles.insert(key, made);
    return made;
}

} // namespace jg
