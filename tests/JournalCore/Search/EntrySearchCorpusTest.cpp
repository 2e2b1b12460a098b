// Search over whole generated journals: the index's fast paths (documents
// folded in parallel chunks, byte search with boundaries checked only around
// a hit) against the plain definition, each entry's searchable text folded as
// one string and every hit's boundaries asked of the whole text.
#include "bench/support/MixedJournal.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Search/ParallelChunks.h"
#include "JournalCore/Search/SearchSnippet.h"
#include "JournalCore/Support/TextUnits.h"
#include "support/EntryStoreFixtures.h"
#include "support/GeneratedJournal.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace jg {
namespace {

struct Corpus {
    const char* name;
    QList<Entry> entries;
};

const QList<Corpus>& corpora()
{
    static const QList<Corpus> all{{"bilingual", GeneratedJournal::bilingualEntries(400, 3)},
                                   {"mixed", bench::mixedJournal(500)}};
    return all;
}

// Accents, width, case, emoji that join or carry a skin tone, flags, two
// words, a leading "#", single letters and misses.
const QStringList& corpusQueries()
{
    static const QStringList queries{QStringLiteral("kopi"),
                                     QStringLiteral("KOPI susu"),
                                     QStringLiteral("#kopi"),
                                     QStringLiteral("énak"),
                                     QStringLiteral("enak"),
                                     QStringLiteral("café"),
                                     QStringLiteral("cafe"),
                                     QStringLiteral("über"),
                                     QStringLiteral("uber"),
                                     QStringLiteral("straße"),
                                     QStringLiteral("strasse"),
                                     QStringLiteral("größe"),
                                     QStringLiteral("naïve"),
                                     QStringLiteral("カレー"),
                                     QStringLiteral("ｶﾚｰ"),
                                     QStringLiteral("ｶﾚ"),
                                     QStringLiteral("カ"),
                                     QStringLiteral("ガイド"),
                                     QStringLiteral("カイト"),
                                     QStringLiteral("ｶﾞｲﾄﾞ"),
                                     QStringLiteral("プリン"),
                                     QStringLiteral("ﾌﾘﾝ"),
                                     QStringLiteral("🍛"),
                                     QStringLiteral("👍"),
                                     QStringLiteral("👍🏽"),
                                     QStringLiteral("🇩🇪"),
                                     QStringLiteral("🇩"),
                                     QStringLiteral("👩"),
                                     QStringLiteral("💻"),
                                     QStringLiteral("👩‍💻"),
                                     QStringLiteral("。"),
                                     QStringLiteral("s"),
                                     QStringLiteral("1."),
                                     QStringLiteral("- ["),
                                     QStringLiteral("rina prioritas"),
                                     QStringLiteral("xylophonist"),
                                     QStringLiteral("カレー kopi"),
                                     QStringLiteral("ｺｰﾋｰ 😊")};
    return queries;
}

// The entries holding every token of the query, each searchable text folded
// whole and searched as UTF-16 with its boundaries judged over all of it.
QStringList definedMatches(const QList<Entry>& entries, const QList<QString>& foldedTexts,
                           const QString& query)
{
    const QStringList tokens = EntrySearch::tokenize(query);
    QStringList ids;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (std::all_of(tokens.begin(), tokens.end(),
                        [&](const QString& token) { return EntrySearch::occurs(token, foldedTexts[i]); })) {
            ids.append(entries[i].id);
        }
    }
    return ids;
}

TEST(EntrySearchCorpusTest, IndexAnswersEveryQueryAsFoldingEachEntryWholeDoes)
{
    const ParallelChunks chunks(4);
    for (const Corpus& corpus : corpora()) {
        QList<QString> foldedTexts;
        for (const Entry& entry : corpus.entries) {
            foldedTexts.append(EntrySearch::fold(EntrySearch::searchableText(entry)));
        }
        EntrySearch::Index index;
        index.update(corpus.entries, chunks);
        qsizetype queriesWithHits = 0;
        for (const QString& query : corpusQueries()) {
            SCOPED_TRACE(std::string(corpus.name) + ": " + query.toStdString());
            const QStringList expected = definedMatches(corpus.entries, foldedTexts, query);
            queriesWithHits += expected.isEmpty() ? 0 : 1;
            EXPECT_EQ(index.filter(query, chunks), expected);
            EXPECT_EQ(EntryStoreFixtures::idsOf(EntrySearch::filter(corpus.entries, query)), expected);
        }
        // The queries meet both hits and misses on each journal.
        EXPECT_GT(queriesWithHits, 8);
        EXPECT_LT(queriesWithHits, corpusQueries().size());
    }
}

TEST(EntrySearchCorpusTest, MixedJournalHoldsHitsThatAreNotWholeCharacters)
{
    // Byte hits inside a flag pair, before a skin tone or a joiner: the
    // definition must reject some, or the table above proves little.
    const QList<Entry>& entries = corpora()[1].entries;
    qsizetype byteHits = 0;
    qsizetype wholeHits = 0;
    for (const Entry& entry : entries) {
        const QString folded = EntrySearch::fold(EntrySearch::searchableText(entry));
        for (const QString& token : {QStringLiteral("👍"), QStringLiteral("🇩"), QStringLiteral("👩")}) {
            byteHits += folded.contains(token) ? 1 : 0;
            wholeHits += EntrySearch::occurs(token, folded) ? 1 : 0;
        }
    }
    EXPECT_GT(byteHits, wholeHits);
}

TEST(EntrySearchCorpusTest, IndexBuiltInChunksHoldsWhatTheSerialBuildHolds)
{
    const ParallelChunks chunks(4);
    for (const Corpus& corpus : corpora()) {
        SCOPED_TRACE(corpus.name);
        // A journal with a repeated id, then the same ids with some entries
        // edited where they stand, then a reordered journal with one entry gone.
        QList<Entry> entries = corpus.entries;
        entries.insert(7, entries[3]);
        entries[7].title = QStringLiteral("the first of repeated ids wins");
        QList<Entry> edited = corpus.entries;
        for (qsizetype i = 0; i < edited.size(); i += 37) {
            edited[i].revision += 1;
            edited[i].transcript.raw += QStringLiteral(" ｶﾚｰ again");
        }
        QList<Entry> reordered = edited;
        std::reverse(reordered.begin(), reordered.end());
        reordered.removeAt(5);

        EntrySearch::Index serial;
        EntrySearch::Index inChunks;
        for (const QList<Entry>& given : {entries, corpus.entries, edited, reordered}) {
            const std::uint64_t before = EntrySearch::foldedEntryCount();
            const qsizetype foldedSerially = serial.update(given);
            const std::uint64_t serialFolds = EntrySearch::foldedEntryCount() - before;
            const qsizetype foldedInChunks = inChunks.update(given, chunks);
            EXPECT_EQ(foldedInChunks, foldedSerially);
            EXPECT_EQ(EntrySearch::foldedEntryCount() - before - serialFolds, serialFolds);
            ASSERT_EQ(inChunks.ids(), serial.ids());
            for (qsizetype i = 0; i < serial.count(); ++i) {
                ASSERT_EQ(inChunks.folded(i), serial.folded(i)) << serial.ids()[i].toStdString();
            }
        }
    }
}

TEST(EntrySearchCorpusTest, PassagesFromTheIndexAreThoseOfSearchingTheTexts)
{
    // Where a hit lies in a stretch of other scripts (some of its characters
    // of several code points), the index maps it back to the text through
    // the stretch; that must land where searching the text itself lands.
    const QList<Entry>& entries = corpora()[1].entries;
    const EntrySearch::Index index(entries);
    qsizetype passages = 0;
    for (const QString& query : {QStringLiteral("カレー"), QStringLiteral("ｶﾌｪ"), QStringLiteral("ｺｰﾋｰ"),
                                 QStringLiteral("🍛"), QStringLiteral("strasse"), QStringLiteral("énak"),
                                 QStringLiteral("ｶﾞｲﾄﾞ"), QStringLiteral("ﾃﾞｻﾞｰﾄ"), QStringLiteral("ﾌﾟﾘﾝ"),
                                 QStringLiteral("👍🏽"), QStringLiteral("🇩🇪")}) {
        const SearchSnippet snippet(query, 40);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const std::optional<QString> fromIndex = snippet.passage(entries[i], &index.folded(i));
            EXPECT_EQ(fromIndex, snippet.passage(entries[i])) << query.toStdString() << " in " << i;
            passages += fromIndex ? 1 : 0;
        }
    }
    EXPECT_GT(passages, 50);
}

TEST(EntrySearchCorpusTest, KanaAndIdeographsStandAloneAndFoldToOneCharacterOfThreeBytes)
{
    // What lets a hit among them be placed without asking the character
    // rules: each is a character of its own next to any other, and its fold
    // is one code point of three bytes.
    const std::pair<char32_t, char32_t> ranges[] = {
        {0x3001, 0x3002}, {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x30FC, 0x30FC}, {0x4E00, 0x9FFF}};
    for (const auto& [first, last] : ranges) {
        for (char32_t c = first; c <= last; ++c) {
            const QString character = QString::fromUcs4(&c, 1);
            const QString folded = EntrySearch::fold(character);
            ASSERT_EQ(folded.toUtf8().size(), 3) << std::hex << unsigned(c);
            ASSERT_EQ(folded.toUcs4().size(), 1) << std::hex << unsigned(c);
            for (const QString& text :
                 {u'a' + character + u'\n', QStringLiteral("あ") + character + QStringLiteral("語")}) {
                ASSERT_TRUE(TextUnits::isCharacterBoundary(text, 1)) << std::hex << unsigned(c);
                ASSERT_TRUE(TextUnits::isCharacterBoundary(text, 2)) << std::hex << unsigned(c);
            }
        }
    }
}

} // namespace
} // namespace jg
