#include "bench/support/MixedJournal.h"
#include "JournalGlimm/Sidebar/SidebarListModel.h"
#include "JournalGlimm/Sidebar/SidebarSearchService.h"
#include "support/GeneratedJournal.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace jg {
namespace {

const QString onDemandLocale = QStringLiteral("en_US");

struct OnDemandJournal {
    const char* name;
    QList<Entry> entries;
    SidebarEntryInfos infos;
};

OnDemandJournal onDemandJournal(const char* name, QList<Entry> entries)
{
    SidebarEntryInfos infos = SidebarEntryInfo::build(entries, {}, QTimeZone::utc(), onDemandLocale);
    return {name, std::move(entries), std::move(infos)};
}

// Both corpora, newest first as the store lists them; the mixed one also
// with every third entry moved months ahead, so that hits are sorted as a
// whole rather than placed in order, and the bilingual one also with a few
// entries whose creation time could not be read.
const QList<OnDemandJournal>& onDemandJournals()
{
    static const QList<OnDemandJournal> journals = [] {
        QList<Entry> shuffled = bench::mixedJournal(700);
        for (qsizetype i = 0; i < shuffled.size(); i += 3) {
            shuffled[i].createdAt = shuffled[i].createdAt.addDays(75);
        }
        QList<Entry> undated = GeneratedJournal::bilingualEntries(700);
        for (qsizetype i = 40; i < undated.size(); i += 97) {
            undated[i].createdAt = QDateTime();
        }
        return QList<OnDemandJournal>{
            onDemandJournal("bilingual", GeneratedJournal::bilingualEntries(700)),
            onDemandJournal("mixed", bench::mixedJournal(700)),
            onDemandJournal("mixed out of order", shuffled),
            onDemandJournal("bilingual with undated entries", undated),
        };
    }();
    return journals;
}

SidebarRequest onDemandRequest(const OnDemandJournal& journal, const QString& query,
                               std::optional<EntryFilter> filter = std::nullopt)
{
    SidebarRequest request;
    request.entries = journal.entries;
    request.infos = journal.infos;
    request.generation = 1;
    request.query = query;
    request.filter = std::move(filter);
    request.timeZone = QTimeZone::utc();
    request.localeId = onDemandLocale;
    return request;
}

// The answer with every row built in full, as a list of the whole journal
// is built: each hit found by folding its entry afresh, its row copied with
// its passage cut from the entry's own texts.
SidebarResult fullyBuilt(const OnDemandJournal& journal, const SidebarRequest& request)
{
    const SearchSnippet snippet(request.query, 50);
    const bool hasQuery = EntrySearch::Query(request.query).hasTokens();
    QList<const SidebarEntryInfo*> infos;
    QList<std::optional<QString>> passages;
    SidebarResult result;
    for (const Entry& hit : EntrySearch::filter(journal.entries, request.query)) {
        const SidebarEntryInfo& info = *journal.infos.constFind(hit.id);
        if (request.filter && !request.filter->keeps(hit, info.moodFilterKey, request.remoteFirst)) {
            continue;
        }
        infos.append(&info);
        passages.append(hasQuery ? snippet.passage(hit) : std::nullopt);
        result.orderedIDs.append(hit.id);
    }
    result.sections = *SidebarBuilder::sections(infos, passages, request.timeZone, request.localeId);
    result.filtered = true;
    result.query = request.query;
    return result;
}

bool hasRowsMadeOnDemand(const QList<SidebarSection>& sections)
{
    return std::all_of(sections.begin(), sections.end(), [](const SidebarSection& section) {
        return std::all_of(section.days.begin(), section.days.end(),
                           [](const SidebarDay& day) { return day.rows.isMadeOnDemand(); });
    });
}

// What the list shows for the sections: every line and what a screen reader
// hears for it.
QStringList shownLines(const QList<SidebarSection>& sections, const QSet<QString>& remoteFirst = {})
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-06-01T00:00:00Z"), Qt::ISODate);
    SidebarListModel model;
    model.apply({sections, true, {}, remoteFirst, now, QTimeZone::utc()});
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        const SidebarListItem& line = model.item(row);
        shown.append(line.row.title + QStringLiteral(" | ") + line.row.snippet.value_or(QString()) +
                     QStringLiteral(" | ") + model.accessibleText(line));
    }
    return shown;
}

TEST(SidebarRowsOnDemandTest, RowsMadeWhenReadEqualRowsBuiltInFullForEveryKindOfQuery)
{
    // First letter, common word, two words, a miss, accent-free, full- and
    // half-width katakana, an emoji, a query the title alone holds, and
    // filters with and without a query.
    const struct {
        const char* query;
        std::optional<EntryFilter> filter;
    } cases[] = {
        {"s", std::nullopt},
        {"kopi", std::nullopt},
        {"kopi susu", std::nullopt},
        {"xylophonist", std::nullopt},
        {"uber", std::nullopt},
        {"enak", std::nullopt},
        {"カレー", std::nullopt},
        {"ｶﾚｰ", std::nullopt},
        {"🍛", std::nullopt},
        {"ma", EntryFilter::source(EntrySource::text)},
        {"", EntryFilter::source(EntrySource::text)},
    };
    for (const OnDemandJournal& journal : onDemandJournals()) {
        SidebarSearchService service(3);
        for (const auto& c : cases) {
            const QString query = QString::fromUtf8(c.query);
            const SidebarRequest request = onDemandRequest(journal, query, c.filter);
            std::optional<SidebarResult> answer = service.results(request);
            ASSERT_TRUE(answer) << journal.name << " " << c.query;
            answer->matchMilliseconds = answer->totalMilliseconds = 0;
            const SidebarResult expected = fullyBuilt(journal, request);
            const std::string label = std::string(journal.name) + " '" + c.query + "'";
            EXPECT_TRUE(hasRowsMadeOnDemand(answer->sections)) << label;
            EXPECT_EQ(answer->orderedIDs, expected.orderedIDs) << label;
            EXPECT_EQ(*answer, expected) << label;
            EXPECT_EQ(shownLines(answer->sections), shownLines(expected.sections)) << label;
        }
    }
}

TEST(SidebarRowsOnDemandTest, RowsStayTheAnswersOwnAfterTheJournalAndTheIndexMoveOn)
{
    const OnDemandJournal& journal = onDemandJournals().first();
    SidebarSearchService service(2);
    const SidebarRequest request = onDemandRequest(journal, QStringLiteral("kopi"));
    std::optional<SidebarResult> before = service.results(request);
    ASSERT_TRUE(before);
    const SidebarResult expected = fullyBuilt(journal, request);

    // A newer journal with the newest hit retitled and its text rewritten:
    // the index folds it again and the infos are made anew.
    OnDemandJournal changed = journal;
    Entry& edited = *std::find_if(changed.entries.begin(), changed.entries.end(),
                                  [&](const Entry& entry) { return entry.id == before->orderedIDs.first(); });
    edited.title = QStringLiteral("Retitled");
    edited.transcript.raw = QStringLiteral("segelas kopi di sore hari");
    edited.transcript.tidy.reset();
    edited.revision += 1;
    changed.infos = SidebarEntryInfo::build(changed.entries, changed.infos, QTimeZone::utc(), onDemandLocale);
    SidebarRequest newer = onDemandRequest(changed, QStringLiteral("kopi"));
    newer.generation = 2;
    std::optional<SidebarResult> after = service.results(newer);
    ASSERT_TRUE(after);

    before->matchMilliseconds = before->totalMilliseconds = 0;
    after->matchMilliseconds = after->totalMilliseconds = 0;
    EXPECT_EQ(*before, expected);
    EXPECT_NE(before->sections, after->sections);
    const RowModel retitled = after->sections.first().days.first().rows.first();
    EXPECT_EQ(retitled.title, QStringLiteral("Retitled"));
    EXPECT_EQ(retitled.snippet, QStringLiteral("segelas kopi di sore hari"));

    // Asked again with the same journal, the answer shows the same rows.
    std::optional<SidebarResult> again = service.results(newer);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sections, after->sections);
}

TEST(SidebarRowsOnDemandTest, TheListFindsEveryEntryBeforeMakingItsRowAndReportsLinesThatChanged)
{
    const OnDemandJournal& journal = onDemandJournals().first();
    SidebarSearchService service(2);
    const std::optional<SidebarResult> hits = service.results(onDemandRequest(journal, QStringLiteral("s")));
    ASSERT_TRUE(hits);
    const QDateTime now = journal.entries.first().createdAt;
    SidebarListModel model;
    model.apply({hits->sections, true, {}, {}, now, QTimeZone::utc()});
    ASSERT_GT(model.rowCount(), 700);

    // Lines are found by id before any row is made, so a selection and the
    // keyboard reach every entry of the list.
    const QString last = hits->orderedIDs.last();
    const std::optional<int> lastRow = model.rowOf(last);
    ASSERT_TRUE(lastRow);
    EXPECT_EQ(model.item(*lastRow).row.id, last);
    EXPECT_FALSE(model.item(*lastRow).row.title.isEmpty());

    // The same hits with one entry's mood changed: that line alone changed.
    OnDemandJournal changed = journal;
    const qsizetype at = 5;
    changed.entries[at].mood = QStringLiteral("tenang");
    changed.entries[at].revision += 1;
    changed.infos = SidebarEntryInfo::build(changed.entries, changed.infos, QTimeZone::utc(), onDemandLocale);
    SidebarRequest request = onDemandRequest(changed, QStringLiteral("s"));
    request.generation = 2;
    const std::optional<SidebarResult> moodChanged = service.results(request);
    ASSERT_TRUE(moodChanged);
    const SidebarListModel::Changes changes =
        model.apply({moodChanged->sections, true, {}, {}, now, QTimeZone::utc()});
    EXPECT_EQ(changes, (SidebarListModel::Changes{0, 0, 1}));
    EXPECT_EQ(model.item(*model.rowOf(changed.entries[at].id)).row.moodKey, QStringLiteral("tenang"));
}

} // namespace
} // namespace jg
