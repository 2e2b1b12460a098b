/*
 * Checks the passage of an entry that is shown for a search query, and that each way of asking for
 * it gives the same answer. An entry is built from a table row, then the passage is taken from its
 * texts, from its folded text, or from the hit positions that the query's matcher wrote down. The
 * last two are shortcuts, so they are held against the plain search. No passage (nullopt) is a
 * result of its own, apart from an empty text.
 */
#include "JournalCore/Search/SearchSnippet.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <ostream>

namespace jg {
namespace {

// One row: the query, the fields of the entry and the passage expected from them. A tidy text of
// nullopt means that there is none, while a blank one is present and has to be skipped in favour
// of the raw text. The name is printed when the row fails.
struct SnippetCase {
    const char* name;
    QString query;
    QString title;
    QString raw;
    std::optional<QString> tidy;
    QStringList tags;
    std::optional<QString> summary;
    std::optional<QString> passage;
};

// Copies the row's texts into an entry with a fixed id. The query and the expected passage are not
// read, which lets a later test pass rows that leave them empty.
Entry entryOf(const SnippetCase& c)
{
    Entry entry;
    entry.id = QStringLiteral("2025-03-14_090000_aaa");
    entry.title = c.title;
    entry.transcript.raw = c.raw;
    entry.transcript.tidy = c.tidy;
    entry.tags = c.tags;
    entry.summary = c.summary;
    return entry;
}

TEST(SearchSnippetTest, PassagesFollowTheWordTheTitleAndTheTexts)
{
    const QString river =
        QStringLiteral("We walked along the river for an hour, then found a small warung that sold "
                       "kopi susu, and we sat there talking until the rain stopped.");
    const QString giant(48, u'a');
    // The limit is 50 characters, not counting the marks. A word of four or five letters gets a
    // lead of 15: "rung that sold " is 15 long, and with what follows the passage reaches 50. A
    // word of 48 letters leaves room for 2 more and gets no lead. Where the cut falls after
    // "harbours!! (", trimming brings 50 characters down to 46. Words are tried in order: "zebra"
    // is nowhere, so "kopi" decides, but a "zebra" in the title ends the search without a passage
    // although "kopi" is in the text.
    const SnippetCase cases[] = {
        {"hit near the start: no leading mark",
         "kopi",
         "",
         "Kopi in the morning with friends before the long walk to the harbour and back home again.",
         std::nullopt,
         {},
         std::nullopt,
         QStringLiteral("Kopi in the morning with friends before the long w…")},
        {"hit in the middle: both marks",
         "kopi",
         "",
         river,
         std::nullopt,
         {},
         std::nullopt,
         QStringLiteral("…rung that sold kopi susu, and we sat there talking…")},
        {"short text within the lead: whole, line feeds as spaces",
         "kopi",
         "",
         "Short note:\nkopi at nine.",
         std::nullopt,
         {},
         std::nullopt,
         QStringLiteral("Short note: kopi at nine.")},
        {"short text, hit further in: leading mark only",
         "kopi",
         "",
         "A short note that mentions the word kopi late.",
         std::nullopt,
         {},
         std::nullopt,
         QStringLiteral("…tions the word kopi late.")},
        {"a five-letter word starts 15 characters before the hit",
         "hotel",
         "",
         "Yesterday evening we finally tried the hotel bakery downtown, everyone liked it.",
         std::nullopt,
         {},
         std::nullopt,
         QStringLiteral("…ally tried the hotel bakery downtown, everyone lik…")},
        {"a word of 48 letters starts at the hit",
         giant,
         "",
         "Some words before the giant word " + giant + " and more words after it for length.",
         std::nullopt,
         {},
         std::nullopt,
         "…" + giant + " a…"},
        {"punctuation and blanks are trimmed where the text is cut",
         "kopi",
         "",
         "Kopi and toast, then a walk along the harbours!! (wall) watching the boats come in.",
         std::nullopt,
         {},
         std::nullopt,
         QStringLiteral("Kopi and toast, then a walk along the harbours…")},
        {"a title hit gives no passage",
         "kopi",
         "Morning kopi",
         "kopi again in the text",
         std::nullopt,
         {},
         std::nullopt,
         std::nullopt},
        {"a tag-only hit gives no passage",
         "kopi",
         "",
         "nothing here",
         std::nullopt,
         {"kopi"},
         std::nullopt,
         std::nullopt},
        {"words are tried in order",
         "zebra kopi",
         "",
         "only kopi here",
         std::nullopt,
         {},
         std::nullopt,
         QStringLiteral("only kopi here")},
        {"the title is asked for the word being tried",
         "zebra kopi",
         "A zebra",
         "only kopi here",
         std::nullopt,
         {},
         std::nullopt,
         std::nullopt},
        {"hashes are trimmed from both ends",
         "##kopi#",
         "",
         "only kopi here",
         std::nullopt,
         {},
         std::nullopt,
         QStringLiteral("only kopi here")},
        {"case and accents do not matter; the text shows as written",
         "CAFE",
         "",
         "We met at the Café Lumière.",
         std::nullopt,
         {},
         std::nullopt,
         QStringLiteral("We met at the Café Lumière.")},
        {"the tidy text is shown trimmed",
         "kopi",
         "",
         "raw kopi",
         QStringLiteral("  \n Kopi first.  \n "),
         {},
         std::nullopt,
         QStringLiteral("Kopi first.")},
        {"a blank tidy text falls back to the raw text",
         "kopi",
         "",
         "raw kopi",
         QStringLiteral(" \n "),
         {},
         std::nullopt,
         QStringLiteral("raw kopi")},
        {"then the raw text, then the summary",
         "kopi",
         "",
         "no word",
         QStringLiteral("tidy words"),
         {},
         QStringLiteral("summary kopi"),
         QStringLiteral("summary kopi")},
        {"a line break of two characters is one space",
         "kopi",
         "",
         "Line one\r\nkopi",
         std::nullopt,
         {},
         std::nullopt,
         QStringLiteral("Line one kopi")},
        {"only whole characters count",
         "\u0915",
         "",
         "\u0915\u093F only",
         std::nullopt,
         {},
         std::nullopt,
         std::nullopt},
        {"no words, no passage", " # ", "", "text", std::nullopt, {}, std::nullopt, std::nullopt},
    };
    for (const SnippetCase& c : cases) {
        const Entry entry = entryOf(c);
        const SearchSnippet snippet(c.query, 50);
        EXPECT_EQ(snippet.passage(entry), c.passage) << c.name;
        // Cut from the index's folded text, the passage is the same.
        const EntrySearch::Folded folded = EntrySearch::foldedSearchableText(entry);
        EXPECT_EQ(snippet.passage(entry, &folded), c.passage) << c.name << " (from the folded text)";
        // The static form takes the query as text and has to agree with the object built once per
        // query.
        EXPECT_EQ(SearchSnippet::passage(entry, c.query, 50), c.passage) << c.name;
    }
}

TEST(SearchSnippetTest, PassagesCountUserPerceivedCharacters)
{
    // Twenty emoji with skin tones before the hit: the lead of 15 characters
    // reaches back over 15 of them, not over 15 code units.
    const QString thumbs = QStringLiteral("👍🏽").repeated(20);
    Entry entry;
    entry.transcript.raw = thumbs + QStringLiteral(" kopi ") + thumbs + thumbs;
    const auto passage = SearchSnippet::passage(entry, QStringLiteral("kopi"), 50);
    ASSERT_TRUE(passage);
    // The lead of 15 is 14 thumbs and the blank before the word. With " kopi " that makes 20
    // characters, which leaves 30 thumbs of the 40 that follow.
    EXPECT_EQ(*passage, "…" + QStringLiteral("👍🏽").repeated(14) + " kopi " +
                            QStringLiteral("👍🏽").repeated(30) + "…");
}

// Passages placed at the hits the matcher found are the passages a search
// of the texts finds: hits in every field, after text that folded to other
// lengths, and queries whose words are not their tokens.
TEST(SearchSnippetTest, PassagesPlacedAtTheMatchersHitsAreThoseOfASearch)
{
    // The accented letters stand before the hits. Ş takes two bytes in UTF-8 and a plain s takes
    // one, so a position in the folded text is not the same position in the original and has to be
    // mapped back.
    const QString long_ = QStringLiteral("Şişli'de öğle yemeği, then a long walk past the harbour and "
                                         "the old market where we bought kopi and bread for later.");
    // The rows are in the field order of SnippetCase: name, query, title, raw, tidy, tags,
    // summary, passage. They cover a tidy text whose leading blanks are trimmed away, a word found
    // in the title or in a tag, a query in full-width letters, and "work#", which is in the tag as
    // written while the text has only "work".
    const struct {
        const char* query;
        Entry entry;
    } cases[] = {
        {"kopi", entryOf({"", {}, {}, long_, {}, {}, {}, {}})},
        {"KOPI harbour", entryOf({"", {}, {}, long_, QStringLiteral("  \n ") + long_, {}, {}, {}})},
        {"harbour",
         entryOf({"", {}, {}, QStringLiteral("raw harbour"), QStringLiteral("tidy only"), {}, {}, {}})},
        {"kopi", entryOf({"", {}, QStringLiteral("Kopi"), long_, {}, {}, {}, {}})},
        {"work",
         entryOf({"", {}, {}, QStringLiteral("nothing"), {}, {"work"}, QStringLiteral("work later"), {}})},
        {"work cafe",
         entryOf({"", {}, {}, QStringLiteral("at the Café"), {}, {"work"}, QStringLiteral("none"), {}})},
        {"work#", entryOf({"", {}, {}, QStringLiteral("we work hard"), {}, {"work#"}, {}, {}})},
        {"ｋｏｐｉ", entryOf({"", {}, {}, long_, {}, {}, QStringLiteral("kopi twice"), {}})},
        {"ogle", entryOf({"", {}, {}, long_, {}, {}, {}, {}})},
        {"a b c d e", entryOf({"", {}, {}, QStringLiteral("e d c b a"), {}, {}, {}, {}})},
    };
    for (const auto& c : cases) {
        const QString query = QString::fromUtf8(c.query);
        const EntrySearch::Folded folded = EntrySearch::foldedSearchableText(c.entry);
        const EntrySearch::Query tokens(query);
        // Room for four hits. The last row has five words, so the passage must also come out right
        // when the query has more words than the array has places.
        qsizetype hits[4] = {};
        // The hits mean something only if the entry matches the query, so a row that does not
        // match stops the test before they are used.
        ASSERT_TRUE(tokens.holdsBytesOf(folded, hits, 4)) << c.query;
        // The expected side searches the texts anew and knows nothing of the hits. The tokens go
        // in with the hits because the words of the query and its tokens can differ.
        EXPECT_EQ(SearchSnippet(query, 50).passage(c.entry, folded, tokens.tokens(), hits, 4),
                  SearchSnippet::passage(c.entry, query, 50))
            << c.query;
    }
}

} // namespace
} // namespace jg
