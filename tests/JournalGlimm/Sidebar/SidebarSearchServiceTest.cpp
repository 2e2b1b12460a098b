/*
 * Checks the sidebar's search service against small journals built in memory: which entries a
 * query and filter find, in what order, and with which passage of text. Each test wraps its
 * entries in a library that stamps them newest first, and turns that into requests carrying
 * entries, infos and a generation number. The service folds the entries into an index the first
 * time it meets a newer generation and answers later requests from it, so a test that edits
 * entries must also raise the generation. Other tests compare answers between core counts and
 * between typed and fresh searches, and cover stopped, submitted and abandoned requests.
 */
#include "JournalGlimm/Sidebar/SidebarSearchService.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>
#include <QThread>

namespace jg {
namespace {

// The trailing Z in the text makes the result a UTC time, so days and sections do not depend on
// the zone of the machine that runs the tests.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Newest first, an hour apart, as the store lists them.
QList<Entry> searchJournal(const QList<Entry>& given)
{
    // Works on a copy and overwrites dates, revision and stage, so whatever a test set there is
    // lost; text, tags, mood, source and client stay. The first entry gets 12:00, the second
    // 11:00, the third 10:00, so the order in which a test lists its entries is the order it
    // expects hits in.
    QList<Entry> entries = given;
    QDateTime createdAt = utc("2025-03-14T12:00:00.000Z");
    for (Entry& entry : entries) {
        entry.createdAt = createdAt;
        entry.updatedAt = createdAt;
        entry.revision = 1;
        entry.pipeline.stage = PipelineStage::done;
        createdAt = createdAt.addSecs(-3600);
    }
    return entries;
}

// Sets only what a search reads as text. Mood, source and client keep their defaults until a test
// changes them, and the dates come later from searchJournal.
Entry searchEntry(const QString& id, const QString& raw, const QStringList& tags = {},
                  const QString& title = {})
{
    Entry made;
    made.id = id;
    made.transcript.raw = raw;
    made.tags = tags;
    made.title = title;
    return made;
}

// A journal as the service receives it. The infos are a snapshot of the entries: a test that
// changes what a row shows has to build them again, and one that changes searched text has to
// raise the generation too.
struct SearchLibrary {
    // Must stay declared before the infos: members are initialised in this order, and the infos
    // are built from the entries already dated.
    QList<Entry> entries;
    SidebarEntryInfos infos;
    // Higher than the -1 a new service reports, so the first request always builds the index.
    qint64 generation = 1;

    explicit SearchLibrary(const QList<Entry>& given)
        : entries(searchJournal(given)),
          infos(SidebarEntryInfo::build(entries, {}, QTimeZone::utc(), "en_US"))
    {
    }

    // Copies the library's present state into the request, so later edits to the library do not
    // reach a request already made.
    SidebarRequest request(const QString& query, std::optional<EntryFilter> filter = std::nullopt,
                           const QSet<QString>& remoteFirst = {}) const
    {
        SidebarRequest made;
        made.entries = entries;
        made.infos = infos;
        made.generation = generation;
        made.query = query;
        made.filter = std::move(filter);
        made.timeZone = QTimeZone::utc();
        made.localeId = QStringLiteral("en_US");
        made.remoteFirst = remoteFirst;
        return made;
    }
};

// A missing answer becomes a list with a marker no entry uses as its id. An expected empty list
// therefore passes only when the service did answer and found no hits.
QStringList idsOf(const std::optional<SidebarResult>& result)
{
    return result ? result->orderedIDs.toList() : QStringList{QStringLiteral("<nothing>")};
}

// Flattens sections and days into one list in display order, which also reads every row that is
// made only on demand.
QList<RowModel> rowsOf(const SidebarResult& result)
{
    QList<RowModel> rows;
    for (const SidebarSection& section : result.sections) {
        for (const SidebarDay& day : section.days) {
            rows.append(day.rows);
        }
    }
    return rows;
}

// Built once, on first use, and shared by several tests; it is const so that none of them can
// change what another finds.
const SearchLibrary& everyday()
{
    static const SearchLibrary library({
        searchEntry("work", "plain day", {"work"}),
        searchEntry("homework", "finished my homework early"),
        searchEntry("accented", "espresso at the café"),
        searchEntry("plain", "a cafe without accents"),
        searchEntry("letters", "abc letters"),
        searchEntry("garden", "morning light", {}, QStringLiteral("Garden")),
        searchEntry("capital", "nothing", {"Work"}),
        searchEntry("thumbs", "great 👍🏽 news"),
        searchEntry("wide", "ＡＢＣ in full width"),
    });
    return library;
}

// Every word of the query has to be found, but each may be in a different field: "garden morning"
// takes one word from the title and the other from the text. The expected ids follow the library's
// order, newest first, not how well an entry matches.
TEST(SidebarSearchServiceTest, FindsEveryWordInAnyFieldOrderAndForm)
{
    SidebarSearchService service(2);
    const struct {
        const char16_t* query;
        QStringList ids;
    } cases[] = {
        {u"#Work", {"work", "homework", "capital"}}, // a tag, inside a word, any case
        {u"garden morning", {"garden"}},             // title and text, either order
        {u"morning garden", {"garden"}},
        {u"cafe", {"accented", "plain"}},
        {u"café", {"accented", "plain"}},
        {u"ＡＢＣ", {"letters", "wide"}},
        {u"abc", {"letters", "wide"}},
        {u"👍", {"thumbs"}}, // bytes of the folded text, inside a character or not
        {u"work plain", {"work"}},
        {u"zebra", {}},
    };
    // One service answers all the cases. The generation stays the same, so only the first request
    // builds the index, and each later query also follows on from another one.
    for (const auto& c : cases) {
        const QString query = QString::fromUtf16(c.query);
        const std::optional<SidebarResult> result = service.results(everyday().request(query));
        ASSERT_TRUE(result) << query.toStdString();
        EXPECT_EQ(result->orderedIDs, c.ids) << query.toStdString();
        EXPECT_TRUE(result->filtered);
        EXPECT_EQ(result->query, query);
    }
}

// Spaces and "#" signs alone leave no word to look for, so nothing is ruled out. The answer still
// counts as filtered, and no row has a passage because there is no word to show.
TEST(SidebarSearchServiceTest, AQueryWithoutTokensListsEveryEntryWithoutPassages)
{
    SidebarSearchService service(1);
    QStringList all;
    for (const Entry& e : everyday().entries) {
        all.append(e.id);
    }
    for (const char* query : {"   ", "###", " # ## "}) {
        const std::optional<SidebarResult> result = service.results(everyday().request(query));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->orderedIDs, all) << query;
        EXPECT_TRUE(result->filtered);
        for (const RowModel& row : rowsOf(*result)) {
            EXPECT_EQ(row.snippet, std::nullopt) << row.id.toStdString();
        }
    }
}

// A passage shows where the word is found with case and accents ignored;
// width and parts of a character do not count there.
TEST(SidebarSearchServiceTest, HitsCarryTheirPassageUnlessTheTitleShowsTheWord)
{
    SidebarSearchService service(1);
    const struct {
        const char16_t* query;
        QHash<QString, std::optional<QString>> snippets;
    } cases[] = {
        {u"morning", {{"garden", QStringLiteral("morning light")}}},
        {u"garden", {{"garden", std::nullopt}}},
        {u"abc", {{"letters", QStringLiteral("abc letters")}, {"wide", std::nullopt}}},
        {u"ＡＢＣ", {{"letters", std::nullopt}, {"wide", QStringLiteral("ＡＢＣ in full width")}}},
        {u"👍", {{"thumbs", std::nullopt}}},
        {u"👍🏽", {{"thumbs", QStringLiteral("great 👍🏽 news")}}},
    };
    for (const auto& c : cases) {
        const QString query = QString::fromUtf16(c.query);
        const std::optional<SidebarResult> result = service.results(everyday().request(query));
        ASSERT_TRUE(result) << query.toStdString();
        // Keyed by id, so the comparison ignores order but still fails on a hit too many or too
        // few. For "abc" both "letters" and "wide" must be there, the second without a passage:
        // the index matches its full-width letters, the passage search does not.
        QHash<QString, std::optional<QString>> snippets;
        for (const RowModel& row : rowsOf(*result)) {
            snippets.insert(row.id, row.snippet);
        }
        EXPECT_EQ(snippets, c.snippets) << query.toStdString();
    }
}

// A filter and a query must both hold. "good day" alone matches "happy" and "own"; the mood filter
// leaves the first and the tag filter the second.
TEST(SidebarSearchServiceTest, TheFilterNarrowsTheHits)
{
    Entry happy = searchEntry("happy", "a good day");
    // The spaces and the capital are deliberate: the filter compares against the key derived from
    // the mood, so "happy" finds this entry and the text as written does not.
    happy.mood = QStringLiteral(" Happy ");
    Entry typed = searchEntry("typed", "written by hand");
    typed.source = EntrySource::text;
    Entry web = searchEntry("web", "from the browser");
    web.client = QStringLiteral("web");
    Entry otherMachine = searchEntry("other", "from the other computer");
    otherMachine.client = QStringLiteral("mac");
    Entry own = searchEntry("own", "written here, a good day", {"Work"});
    // The same client as the entry from the other computer, so the client alone cannot tell them
    // apart; only the set of remote ids below does.
    own.client = QStringLiteral("mac");
    const SearchLibrary library(
        {happy, typed, web, otherMachine, own, searchEntry("tagged", "day", {"work"})});
    // "web" is listed here as well, yet the cases expect it under the web origin and not under the
    // other computer: its client decides first.
    const QSet<QString> remoteFirst{"other", "web"};

    SidebarSearchService service(1);
    const struct {
        const char* query;
        EntryFilter filter;
        QStringList ids;
    } cases[] = {
        {"", {EntryFilter::Tag{"work"}}, {"tagged"}},
        {"", {EntryFilter::Tag{"Work"}}, {"own"}}, // tags compare exactly
        {"", {EntryFilter::Tag{"wor"}}, {}},
        {"", {EntryFilter::Mood{"happy"}}, {"happy"}}, // by the mood's filter key
        {"", {EntryFilter::Mood{" Happy "}}, {}},
        {"", {EntryFilter::Source{EntrySource::text}}, {"typed"}},
        {"", {EntryFilter::Origin{EntryOrigin::otherMac}}, {"other"}},
        {"", {EntryFilter::Origin{EntryOrigin::web}}, {"web"}},
        {"good day", {EntryFilter::Mood{"happy"}}, {"happy"}},
        {"good day", {EntryFilter::Tag{"Work"}}, {"own"}},
        {"browser", {EntryFilter::Source{EntrySource::text}}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(service.results(library.request(c.query, c.filter, remoteFirst))), c.ids) << c.query;
    }
}

// An empty library gives an answer with no sections, which differs from no answer at all; the
// query is still handed back.
TEST(SidebarSearchServiceTest, AnEmptyLibraryAnswersWithAnEmptyFilteredResult)
{
    SidebarSearchService service(2);
    const SearchLibrary empty({});
    const std::optional<SidebarResult> result = service.results(empty.request("kopi"));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->sections.isEmpty());
    EXPECT_TRUE(result->orderedIDs.isEmpty());
    EXPECT_TRUE(result->filtered);
    EXPECT_EQ(result->query, QStringLiteral("kopi"));
}

// The index is replaced only when a request or a prepare call brings a higher generation than the
// one it holds.
TEST(SidebarSearchServiceTest, TheIndexFollowsOnlyNewerGenerationsAndKeepsTheFirstOfRepeatedIds)
{
    SidebarSearchService service(2);
    EXPECT_EQ(service.indexedGeneration(), -1);

    // Two entries share the id "a". Only the first is indexed, so "first" finds it and "second"
    // finds nothing.
    SearchLibrary library(
        {searchEntry("a", "first text"), searchEntry("b", "other text"), searchEntry("a", "second text")});
    library.generation = 0;
    EXPECT_EQ(idsOf(service.results(library.request("first"))), QStringList{"a"});
    EXPECT_EQ(idsOf(service.results(library.request("second"))), QStringList{});
    EXPECT_EQ(service.indexedGeneration(), 0);

    // Jumps from 0 to 5 without a search: generations need to rise, not to follow one another.
    service.prepare(library.entries, 5);
    EXPECT_EQ(service.indexedGeneration(), 5);
    // An older or equal generation leaves the index as it is, even with other entries.
    SearchLibrary changed({searchEntry("c", "kopi text")});
    // The index still holds "a" and "b", neither of which contains "kopi". An empty answer
    // therefore shows that the entry "c" of the request was not indexed; at generation 6 it is
    // found.
    for (const qint64 generation : {4, 5}) {
        changed.generation = generation;
        EXPECT_EQ(idsOf(service.results(changed.request("kopi"))), QStringList{}) << generation;
        EXPECT_EQ(service.indexedGeneration(), 5);
    }
    changed.generation = 6;
    EXPECT_EQ(idsOf(service.results(changed.request("kopi"))), QStringList{"c"});
    EXPECT_EQ(service.indexedGeneration(), 6);
}

// Folding an entry's text is the costly step, so the test counts it: none for a keystroke, one for
// one edited entry.
TEST(SidebarSearchServiceTest, KeystrokesReuseTheIndexAndAnEditRefoldsOneEntry)
{
    SidebarSearchService service(2);
    SearchLibrary library(
        {searchEntry("a", "kopi pagi"), searchEntry("b", "teh sore"), searchEntry("c", "kopi susu")});
    service.prepare(library.entries, library.generation);
    ASSERT_EQ(service.indexedGeneration(), library.generation);

    // Read after prepare has folded the three entries. The counter belongs to EntrySearch and not
    // to this service, so only differences from this value mean anything.
    const std::uint64_t before = EntrySearch::foldedEntryCount();
    for (const char* query : {"k", "ko", "kop", "kopi"}) {
        EXPECT_EQ(idsOf(service.results(library.request(query))), (QStringList{"a", "c"})) << query;
    }
    EXPECT_EQ(EntrySearch::foldedEntryCount(), before);

    library.entries[1].transcript.raw = QStringLiteral("kopi sore");
    // The revision rises with the text and the generation rises below. The higher generation makes
    // the service look at the entries again, and the unchanged revisions of "a" and "c" go with
    // their not being folded again.
    library.entries[1].revision += 1;
    library.infos = SidebarEntryInfo::build(library.entries, library.infos, QTimeZone::utc(), "en_US");
    library.generation += 1;
    EXPECT_EQ(idsOf(service.results(library.request("kopi"))), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(EntrySearch::foldedEntryCount() - before, 1u);
}

// A keystroke that refines the last query looks only among its hits; every
// answer must still be that of a fresh search, whether the next query
// refines the last one or not, the filter changed or the index did.
TEST(SidebarSearchServiceTest, KeystrokesThatRefineTheLastQueryAnswerAsAFreshSearch)
{
    // Enough entries that the hits are matched on two cores.
    QList<Entry> given{
        searchEntry("accented", QStringLiteral("espresso at the Café"), {"work"}),
        searchEntry("plain", QStringLiteral("a CAFE without accents")),
        searchEntry("caffeine", QStringLiteral("too much caffeine")),
        searchEntry("letter", QStringLiteral("\u0915 alone")),
        searchEntry("mark", QStringLiteral("\u0915\u093F with its sign")),
    };
    // Even numbers read "cafés" and odd ones "cafe walk number 1", "cafe walk number 3" and so on,
    // so "cafes" keeps one half, "walk" the other, and "cafe" both.
    for (int i = 0; i < 700; ++i) {
        given.append(
            searchEntry(QStringLiteral("filler%1").arg(i),
                        i % 2 ? QStringLiteral("cafe walk number %1").arg(i) : QStringLiteral("caf\u00E9s")));
    }
    const SearchLibrary first(given);
    SearchLibrary second(given + QList<Entry>{searchEntry("new", QStringLiteral("a new cafe"))});
    // Without a higher generation the service would keep the index of the first library and never
    // see the added entry.
    second.generation = 2;
    // Only "accented" has this tag. "ca" under the filter has that one hit, while the unfiltered
    // "caf" after it has 703: a search among the previous hits alone would lose the other 702.
    const EntryFilter work = EntryFilter::tag(QStringLiteral("work"));

    // Points to its library instead of copying it, so both libraries must outlive the sequences.
    struct Keystroke {
        const SearchLibrary* library;
        const char16_t* query;
        std::optional<EntryFilter> filter;
    };
    const std::vector<std::vector<Keystroke>> sequences{
        // Typing, accents and case folded away, then a second word.
        {{&first, u"c"},
         {&first, u"ca"},
         {&first, u"CAF"},
         {&first, u"café"},
         {&first, u"cafe w"},
         {&first, u"cafe walk 1"}},
        // A token that shrinks, a deleted character, a word taken back.
        {{&first, u"cafes"},
         {&first, u"cafe"},
         {&first, u"cafx"},
         {&first, u"caf"},
         {&first, u"caf walk"},
         {&first, u"caf"}},
        // A changed filter between keystrokes, both ways.
        {{&first, u"ca", work}, {&first, u"caf"}, {&first, u"cafe", work}, {&first, u"cafe e", work}},
        // A new generation between keystrokes.
        {{&first, u"ca"}, {&second, u"caf"}, {&second, u"cafe"}},
        // A longer token whose start is not a whole character of it.
        {{&first, u"\u0915"}, {&first, u"\u0915\u093F"}},
        // Tokens reordered and a leading "#".
        {{&first, u"walk cafe"}, {&first, u"cafe walk"}, {&first, u"#caf"}, {&first, u"#cafe"}},
    };
    for (const auto& sequence : sequences) {
        // One service for the whole sequence, since the last query and its hits are what it has to
        // remember. The service it is compared with is made anew for every keystroke and has
        // nothing to refine.
        SidebarSearchService typing(2);
        for (const Keystroke& keystroke : sequence) {
            const QString query = QString::fromUtf16(keystroke.query);
            const SidebarRequest request = keystroke.library->request(query, keystroke.filter);
            std::optional<SidebarResult> typed = typing.results(request);
            std::optional<SidebarResult> fresh = SidebarSearchService(2).results(request);
            ASSERT_TRUE(typed && fresh) << query.toStdString();
            // Timings differ from run to run and take part in the comparison of results, so they
            // are cleared on both sides first.
            typed->matchMilliseconds = fresh->matchMilliseconds = 0;
            typed->totalMilliseconds = fresh->totalMilliseconds = 0;
            EXPECT_EQ(*typed, *fresh) << query.toStdString();
        }
    }
}

TEST(SidebarSearchServiceTest, FannedOutAnswersEqualOneCoreAnswersInEitherOrder)
{
    // Enough entries for four cores; rows, passages and sections made apart
    // must join into the one-core answer, also when the entries are not
    // newest first and the rows are sorted as a whole: out of order within
    // each core's share, or in order within each share but not across them.
    QList<Entry> given;
    // Two thirds of the texts contain "kopi" and the rest "sore", while every seventh entry is
    // titled "Kopi". Entry 0 is thus a hit for "kopi" through its title alone, entry 1 through its
    // text and entry 7 through both, which mixes rows with and without a passage.
    for (int i = 0; i < 1200; ++i) {
        given.append(searchEntry(QString::number(i),
                                 i % 3 != 0 ? QStringLiteral("pagi ini kopi énak sekali") : "teh sore", {},
                                 i % 7 == 0 ? QStringLiteral("Kopi") : QString()));
    }
    SearchLibrary newestFirst(given);
    SearchLibrary outOfOrder(given);
    // Moves entries 0, 5, 10 and so on 40 days ahead, so entry 5 becomes newer than entries 1 to 4
    // before it and the disorder runs all through the list.
    for (qsizetype i = 0; i < outOfOrder.entries.size(); i += 5) {
        outOfOrder.entries[i].createdAt = outOfOrder.entries[i].createdAt.addDays(40);
    }
    // Rows and their dates come from the infos, which have to be made again after the dates moved.
    // The library below changes only the order of its entries and can keep its infos, as these are
    // looked up by id.
    outOfOrder.infos = SidebarEntryInfo::build(outOfOrder.entries, {}, QTimeZone::utc(), "en_US");
    SearchLibrary oldestHalfFirst(given);
    // Entries 600 to 1199 now stand before 0 to 599. Each half is still newest first, and only the
    // step from one to the other goes back to a newer date.
    oldestHalfFirst.entries = oldestHalfFirst.entries.sliced(600) + oldestHalfFirst.entries.first(600);
    for (const SearchLibrary* library : {&newestFirst, &outOfOrder, &oldestHalfFirst}) {
        // New services for each library: all three carry generation 1, so a service kept from the
        // last one would go on answering from its index.
        SidebarSearchService fourCores(4);
        SidebarSearchService oneCore(1);
        for (const char* query : {"kopi", "enak", "sore", "", "xylophonist"}) {
            std::optional<SidebarResult> many = fourCores.results(library->request(query));
            std::optional<SidebarResult> one = oneCore.results(library->request(query));
            ASSERT_TRUE(many && one);
            many->matchMilliseconds = one->matchMilliseconds = 0;
            many->totalMilliseconds = one->totalMilliseconds = 0;
            EXPECT_EQ(*many, *one) << query;
            // Passages handed between rows and the sort stay with their rows.
            for (const RowModel& row : rowsOf(*many)) {
                // The row's id leads back to its entry, and the passage is cut again from that
                // entry's own text. Equal answers from both services would not show a passage that
                // had moved to the wrong row in both.
                const Entry& hit = *std::find_if(library->entries.begin(), library->entries.end(),
                                                 [&](const Entry& e) { return e.id == row.id; });
                ASSERT_EQ(row.snippet, SearchSnippet::passage(hit, QString::fromUtf8(query), 50)) << query;
            }
        }
    }
}

// The index decides which entries are hits, and the infos sent with the request decide what their
// rows show.
TEST(SidebarSearchServiceTest, RowsComeFromTheInfosOfEachRequest)
{
    SidebarSearchService service(2);
    SearchLibrary library({searchEntry("a", "kopi pagi"), searchEntry("b", "teh")});
    const std::optional<SidebarResult> first = service.results(library.request("kopi"));
    ASSERT_TRUE(first);
    // The same entries and generation with infos made afresh: the rows follow them.
    Entry renamed = library.entries[0];
    // Only the copy is renamed. The library's entries and generation stay as they were, so the
    // index is not touched and "kopi" still finds "a" by its text.
    renamed.title = QStringLiteral("Renamed");
    library.infos = SidebarEntryInfo::build({renamed, library.entries[1]}, {}, QTimeZone::utc(), "en_US");
    const std::optional<SidebarResult> second = service.results(library.request("kopi"));
    ASSERT_TRUE(second);
    ASSERT_EQ(rowsOf(*second).size(), 1);
    // The earlier answer keeps its title, taken from the text because the entry has none, although
    // the library's infos have been replaced since.
    EXPECT_EQ(rowsOf(*first).first().title, QStringLiteral("kopi pagi"));
    EXPECT_EQ(rowsOf(*second).first().title, QStringLiteral("Renamed"));
    // A hit without an info is left out of the answer; the request as a whole still succeeds.
    library.infos.remove("a");
    EXPECT_EQ(idsOf(service.results(library.request("kopi"))), QStringList{});
}

// The stop is requested before the call, so the outcome does not depend on timing. The index is
// brought to generation 7 all the same, and the next request can use it.
TEST(SidebarSearchServiceTest, AStoppedRequestReturnsNothingButLeavesTheIndexUpToDate)
{
    SidebarSearchService service(2);
    SearchLibrary library({searchEntry("a", "kopi")});
    library.generation = 7;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(service.results(library.request("kopi"), stop.get_token()), std::nullopt);
    EXPECT_EQ(service.indexedGeneration(), 7);
}

TEST(SidebarSearchServiceTest, SubmittedRequestsAnswerOnTheThreadThatMadeTheService)
{
    SidebarSearchService service(2);
    const SearchLibrary& library = everyday();
    std::optional<SidebarResult> answered;
    QThread* answeredOn = nullptr;
    // Needed beside the result, which is empty both before the callback runs and after it has run
    // with nothing.
    bool stoppedAnswered = false;
    std::optional<SidebarResult> stoppedResult;

    std::stop_source stopped;
    stopped.request_stop();
    service.submit(std::make_shared<const SidebarRequest>(library.request("cafe")), stopped.get_token(),
                   [&](std::optional<SidebarResult> result) {
                       stoppedResult = std::move(result);
                       stoppedAnswered = true;
                   });
    // An empty stop token can never be stopped, so this request runs to its end.
    service.submit(std::make_shared<const SidebarRequest>(library.request("cafe")), {},
                   [&](std::optional<SidebarResult> result) {
                       answered = std::move(result);
                       answeredOn = QThread::currentThread();
                   });
    // Waiting runs this thread's event loop, through which the answers arrive; blocking the thread
    // instead would hold them back. After 30 seconds the test fails, before the missing answer is
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.has_value(); }, 30000));
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_EQ(answered->orderedIDs, (QStringList{"accented", "plain"}));
    // Requests run in order, so the stopped one has answered before.
    EXPECT_TRUE(stoppedAnswered);
    EXPECT_EQ(stoppedResult, std::nullopt);
}

// Destroying the service drops its open requests, and their callbacks must not run afterwards
// either.
TEST(SidebarSearchServiceTest, RequestsStillQueuedWhenTheServiceGoesEndUnanswered)
{
    // Declared outside the block because the callbacks refer to it and it is read after the
    // service has gone.
    bool answered = false;
    {
        SidebarSearchService service(1);
        // Nothing in the block runs the event loop, so even a request that finishes early cannot
        // deliver its answer before the service is destroyed.
        for (int i = 0; i < 20; ++i) {
            service.submit(std::make_shared<const SidebarRequest>(everyday().request("cafe")), {},
                           [&](std::optional<SidebarResult>) { answered = true; });
        }
    }
    // Gives an answer that was already posted to this thread its chance to arrive; without this
    // the check below would pass even if one were still waiting.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace jg
