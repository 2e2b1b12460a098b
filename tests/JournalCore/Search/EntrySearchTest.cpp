#include "JournalCore/Search/EntrySearch.h"

#include "JournalCore/Search/ParallelChunks.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <ostream>
#include <QRandomGenerator>

namespace jg {
namespace {

using EntrySearch::Index;

QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

Entry makeEntry(const QString& id, const QString& title, const QString& raw,
                const std::optional<QString>& tidy = std::nullopt, const QStringList& tags = {},
                const std::optional<QString>& summary = std::nullopt)
{
    Entry entry;
    entry.id = id;
    entry.createdAt = utc("2024-05-01T10:00:00.000Z");
    entry.updatedAt = entry.createdAt;
    entry.revision = 1;
    entry.title = title;
    entry.transcript.raw = raw;
    entry.transcript.tidy = tidy;
    entry.tags = tags;
    entry.summary = summary;
    return entry;
}

QStringList idsOf(const QList<Entry>& entries)
{
    QStringList ids;
    for (const Entry& entry : entries) {
        ids.append(entry.id);
    }
    return ids;
}

// A small journal in several scripts; ids are short for readable expectations.
QList<Entry> journal()
{
    return {
        makeEntry("a", "Café morning", "we sat in the cafe", std::nullopt, {"work", "trip"}),
        makeEntry("b", "", "ＡＢＣ full width", QStringLiteral("Tidy ABC text"), {},
                  QStringLiteral("summary words")),
        makeEntry("c", "Καφές", "ένα ποτήρι νερό", std::nullopt, {"ελλάδα"}),
        makeEntry("d", "Привет", "мир и кафе 👍🏽 cafe", std::nullopt, {"#work"}),
        makeEntry("e", "Straße", "naïve résumé", std::nullopt, {}, QStringLiteral("price: 5 € – “ok”")),
    };
}

TEST(EntrySearchTest, TokensAreFoldedSplitAndStrippedOfLeadingHashes)
{
    const struct {
        const char16_t* query;
        QStringList tokens;
    } cases[] = {
        {u"  #Work   trip ", {"work", "trip"}},
        {u"# ## \t\n #", {}},
        {u"", {}},
        {u"Café ＡＢＣ\u2028Ünïcödé", {"cafe", "abc", "unicode"}},
        {u"a#b ##c# work work", {"a#b", "c#", "work", "work"}},
        {u"ΚΑΦΈΣ\u3000Привет", {"καφεσ", "привет"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntrySearch::tokenize(QString::fromUtf16(c.query)), c.tokens)
            << QString::fromUtf16(c.query).toStdString();
    }
}

TEST(EntrySearchTest, FoldingIgnoresCaseAccentsAndWidth)
{
    EXPECT_EQ(EntrySearch::fold(u"Café"), QStringLiteral("cafe"));
    EXPECT_EQ(EntrySearch::fold(u"Cafe\u0301"), QStringLiteral("cafe"));
    EXPECT_EQ(EntrySearch::fold(u"ＡＢＣ１２３"), QStringLiteral("abc123"));
    EXPECT_EQ(EntrySearch::fold(u"ｶﾀｶﾅ"), EntrySearch::fold(u"カタカナ"));
    EXPECT_EQ(EntrySearch::fold(u"İstanbul"), QStringLiteral("istanbul"));
    EXPECT_EQ(EntrySearch::fold(u"ΚΑΦΈΣ"), EntrySearch::fold(u"καφές"));
    EXPECT_EQ(EntrySearch::fold(u"Plain ASCII 42!"), QStringLiteral("plain ascii 42!"));
    // Marks that follow an ASCII base, in the middle of ASCII text.
    EXPECT_EQ(EntrySearch::fold(u"The NAI\u0308VE A\u030Angstro\u0308m, Ｚürich ß"),
              QStringLiteral("the naive angstrom, zurich ss"));
    // Marks in runs, at either end, after other scripts and beyond the
    // basic plane are all dropped; what lies between them is kept whole.
    EXPECT_EQ(EntrySearch::fold(u"\u0301\u0327éçñ\u0301\u0301xÿ\u0308"), QStringLiteral("ecnxy"));
    EXPECT_EQ(EntrySearch::fold(u"ガイド\u3099カ\U0001D167ﾞ語👍🏽"),
              QStringLiteral("カイトカ語👍🏽"));
}

TEST(EntrySearchTest, TheShortcutsFoldEveryTextAsTheNormalisersDo)
{
    const QString texts[] = {
        QStringLiteral("Plain ASCII, MIXED case: 42 #Work\r\n"),
        QStringLiteral("Café CAFÉ café Ærøskøbing Straße İstanbul ŉ ǰ ǅ ſ µ ÿ Ÿ"),
        QStringLiteral("e\u0301 and a\u0308: decomposed accents, É\u0301 and Ç\u0327"),
        QStringLiteral("カレー and ｶﾚｰ, ｶﾞｷﾞ, ＦＵＬＬ ｗｉｄｔｈ"),
        QStringLiteral("日本語の日記、今日は晴れ。Café ｶﾞ"),
        QStringLiteral("emoji 😀👍🏽 👨‍👩‍👧 🇮🇩 and ☕"),
        QStringLiteral("Ελληνικά ΣΊΣΥΦΟΣ and кириллица ЁЖ"),
        QString(),
    };
    for (const QString& text : texts) {
        EXPECT_EQ(EntrySearch::fold(text), EntrySearch::foldByNormalizers(text)) << text.toStdString();
        EXPECT_EQ(EntrySearch::foldToUtf8(text), EntrySearch::foldByNormalizers(text).toUtf8())
            << text.toStdString();
    }
    // Every character below the combining marks, alone and beside the others,
    // and mixed with marks, wide and narrow forms, Greek and emoji that send a
    // run back to the normalisers.
    QString all;
    for (char16_t unit = 1; unit < 0x300; ++unit) {
        const QString alone(1, QChar(unit));
        ASSERT_EQ(EntrySearch::fold(alone), EntrySearch::foldByNormalizers(alone)) << int(unit);
        ASSERT_EQ(EntrySearch::foldToUtf8(alone), EntrySearch::foldByNormalizers(alone).toUtf8())
            << int(unit);
        all += QChar(unit);
    }
    EXPECT_EQ(EntrySearch::fold(all), EntrySearch::foldByNormalizers(all));
    EXPECT_EQ(EntrySearch::foldToUtf8(all), EntrySearch::foldByNormalizers(all).toUtf8());
    const char16_t* const others[] = {u"\u0301", u"\u0308", u"\u0327", u"\u0345",
                                      u"\u03a3", u"\u03c2", u"\uff76", u"\uff9e",
                                      u"\uff21", u"\u30ab", u"\u1e9e", u"\U0001F44D\U0001F3FD"};
    QRandomGenerator random(150);
    for (int round = 0; round < 200; ++round) {
        QString mixed;
        for (int i = 0; i < 40; ++i) {
            if (round % 2 == 1 && random.bounded(6) == 0) {
                mixed += QStringView(others[random.bounded(int(std::size(others)))]);
            } else {
                mixed += QChar(char16_t(1 + random.bounded(0x2FF)));
            }
        }
        ASSERT_EQ(EntrySearch::fold(mixed), EntrySearch::foldByNormalizers(mixed)) << mixed.toStdString();
        ASSERT_EQ(EntrySearch::foldToUtf8(mixed), EntrySearch::foldByNormalizers(mixed).toUtf8())
            << mixed.toStdString();
    }
}

TEST(EntrySearchTest, SearchableTextJoinsTheFivePiecesWithLineBreaks)
{
    const Entry entry = makeEntry("a", "T", "raw", QStringLiteral("tidy"), {"x", "y"}, QStringLiteral("s"));
    EXPECT_EQ(EntrySearch::searchableText(entry), QStringLiteral("T\ntidy\nraw\nx y\ns"));
    EXPECT_EQ(EntrySearch::searchableText(makeEntry("b", "T", "raw")), QStringLiteral("T\n\nraw\n\n"));
}

TEST(EntrySearchTest, FilterMatchesEveryTokenOnFoldedText)
{
    const QList<Entry> entries = journal();
    const struct {
        const char16_t* query;
        QStringList ids;
    } cases[] = {
        {u"cafe", {"a", "d"}},  // Café in a title, cafe in raw text
        {u"CAFÉ sat", {"a"}},   // every token must occur
        {u"abc", {"b"}},        // full-width letters in raw, ASCII in tidy
        {u"ａｂｃ", {"b"}},     // a full-width query
        {u"work trip", {"a"}},  // two tags, each token on its own
        {u"worktrip", {}},      // never across two tags
        {u"#work", {"a", "d"}}, // the tag's "#" is dropped on both sides
        {u"summary", {"b"}},    // the summary is searchable
        {u"καφες", {"c"}},      // Greek, accent folded
        {u"ΕΛΛΆΔΑ", {"c"}},
        {u"кафе мир", {"d"}},
        {u"naive resume", {"e"}},
        {u"€", {"e"}},
        {u"👍🏽", {"d"}},
        {u"👍", {}}, // a part of a character is not a match
        {u"   ", {"a", "b", "c", "d", "e"}},
    };
    for (const auto& c : cases) {
        const QString query = QString::fromUtf16(c.query);
        EXPECT_EQ(idsOf(EntrySearch::filter(entries, query)), c.ids) << query.toStdString();
        EXPECT_EQ(Index(entries).filter(query), c.ids) << query.toStdString();
        EXPECT_EQ(idsOf(Index(entries).filter(entries, query)), c.ids) << query.toStdString();
    }
}

TEST(EntrySearchTest, EntryWithoutTidyTextAndSummaryIsFoundByItsRawText)
{
    const QList<Entry> entries{makeEntry("a", "", "only raw words")};
    EXPECT_EQ(idsOf(EntrySearch::filter(entries, "RAW")), QStringList{"a"});
}

TEST(EntrySearchTest, TokensMatchWholeCharactersOnly)
{
    // Devanagari KA followed by the vowel sign I is one character; the bare KA
    // is not found inside it, but is found standing alone.
    EXPECT_FALSE(EntrySearch::occurs(u"\u0915", u"\u0915\u093F"));
    EXPECT_TRUE(EntrySearch::occurs(u"\u0915", u"\u0915\u093F \u0915"));
    EXPECT_TRUE(EntrySearch::occurs(u"\u0915\u093F", u"x\u0915\u093Fy"));
    EXPECT_FALSE(EntrySearch::occurs(u"\n", u"a\r\nb"));
    EXPECT_TRUE(EntrySearch::occurs(u"", u"anything"));
}

TEST(EntrySearchTest, HitsNextToOtherCharactersMustBeWholeCharacters)
{
    // Entries with emoji and other scripts are searched bytewise too; a hit is
    // checked only where it touches a character that is not ASCII.
    const struct {
        const char16_t* text;
        const char16_t* query;
        bool found;
    } cases[] = {
        {u"👍🏽kopi", u"kopi", true},          // after a skin tone
        {u"kopi👍", u"kopi", true},                 // before an emoji
        {u"a\u200Db kopi", u"a", false},           // a joiner holds a and b together
        {u"a\u200Db kopi a", u"a", true},          // but the second a stands alone
        {u"\u0915\u093F \u0915", u"\u0915", true}, // Devanagari ka alone, after ki
        {u"\u0915\u093F", u"\u0915", false},       // ka inside ki
        {u"x\u0E01\u0E33 y", u"\u0E01", false},    // Thai ko kai with sara am
        {u"👍🏽 👍", u"👍", true},            // the bare thumb at the end
        {u"🇫🇷🇩🇪", u"🇷🇩", false},                   // across two flags
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString query = QString::fromUtf16(c.query);
        const Index index({makeEntry("a", "", text)});
        EXPECT_EQ(index.filter(query), c.found ? QStringList{"a"} : QStringList{}) << text.toStdString();
        EXPECT_EQ(EntrySearch::occurs(EntrySearch::tokenize(query).value(0), EntrySearch::fold(text)),
                  c.found)
            << text.toStdString();
    }
}

TEST(EntrySearchTest, LocateFindsTheOriginalCharactersOfAFoldedHit)
{
    const QString longPlain = QString(u'x').repeated(254) + QStringLiteral("kopi");
    const struct {
        QString text;
        const char16_t* token;
        std::optional<std::pair<qsizetype, qsizetype>> range;
    } cases[] = {
        {QStringLiteral("We met at the Café Lumière"), u"cafe", std::pair{14, 4}},
        {QStringLiteral("Cafe\u0301 ok"), u"cafe", std::pair{0, 5}}, // the accent belongs to the hit
        {QStringLiteral("ＡＢＣ full"), u"abc", std::pair{0, 3}},
        {QStringLiteral("Straße"), u"ss", std::pair{4, 1}},
        {QStringLiteral("👍🏽 Kopi"), u"kopi", std::pair{5, 4}},
        {QStringLiteral("\u0915\u093F"), u"\u0915", std::nullopt},
        {QStringLiteral("no hit here"), u"kopi", std::nullopt},
        {QString(), u"kopi", std::nullopt},
        // Hits beyond and across the first stretch that is folded.
        {longPlain, u"kopi", std::pair{254, 4}},
        {QString(u'é').repeated(300) + QStringLiteral(" KOPI"), u"kopi", std::pair{301, 4}},
        {QString(u'x').repeated(255) + QStringLiteral("e\u0301 e"), u"e", std::pair{255, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntrySearch::locate(QString::fromUtf16(c.token), c.text), c.range) << c.text.toStdString();
    }
}

TEST(EntrySearchTest, FieldsOfTheFoldedTextAreSearchedOnTheirOwn)
{
    using EntrySearch::SearchField;
    const Entry entry = makeEntry("a", "Kopi title", "raw café words", QStringLiteral("Tidy kopi"), {"kopi"},
                                  QStringLiteral("summary"));
    const EntrySearch::Folded folded = EntrySearch::foldedSearchableText(entry);
    EXPECT_EQ(folded.text, EntrySearch::fold(EntrySearch::searchableText(entry)).toUtf8());
    const struct {
        SearchField field;
        const char* token;
        bool found;
        std::optional<qsizetype> offset;
    } cases[] = {
        {SearchField::title, "kopi", true, 0},
        {SearchField::tidy, "kopi", true, 5},
        {SearchField::raw, "words", true, 9},         // counted on from the run "fé"
        {SearchField::raw, "fe", true, std::nullopt}, // inside the run: needs the raw text
        {SearchField::raw, "kopi", false, std::nullopt},
        {SearchField::tags, "kopi", true, 0},
        {SearchField::summary, "kopi", false, std::nullopt},
        {SearchField::tags, "kopi\nsummary", false, std::nullopt}, // never across fields
    };
    for (const auto& c : cases) {
        const EntrySearch::FieldHit hit = EntrySearch::findInField(folded, c.field, QByteArrayView(c.token));
        EXPECT_EQ(hit.found, c.found) << c.token;
        EXPECT_EQ(hit.offset, c.offset) << c.token;
    }
}

TEST(EntrySearchTest, FieldHitsMapBackToTheTextAsLocateFindsThem)
{
    // Hits before, inside and after runs that folded as a whole, runs that
    // fold to more or fewer characters, and texts longer than a stretch.
    const QStringList texts{
        "Kopi énak sekali, kopi lagi",
        "Straße und STRASSE",
        "e\u0301cole ecole école",
        "👍🏽 kopi ☕ kopi",
        "ＡＢＣ abc Ａbc",
        "Καλημέρα κόσμε kopi",
        "İstanbul istanbul",
        "\u0301kopi",
        QString(u'é').repeated(300) + " KOPI énak",
        "crème brûlée\r\nkopi",
        "tidak ada hit di sini",
    };
    const QStringList tokens{"kopi", "enak",     "e", "ss",           "strasse", "ecole", "abc", "κοσμε",
                             "☕",    "istanbul", "i", "creme brulee", "brulee",  "hit",   "lee"};
    for (const QString& text : texts) {
        const Entry entry = makeEntry("a", "", text);
        const EntrySearch::Folded folded = EntrySearch::foldedSearchableText(entry);
        for (const QString& token : tokens) {
            const auto located = EntrySearch::locate(token, text);
            const EntrySearch::FieldHit hit =
                EntrySearch::findInField(folded, EntrySearch::SearchField::raw, token.toUtf8(), text);
            EXPECT_EQ(hit.found, located.has_value()) << text.toStdString() << " / " << token.toStdString();
            EXPECT_EQ(hit.offset, located ? std::optional(located->first) : std::nullopt)
                << text.toStdString() << " / " << token.toStdString();
        }
    }
}

TEST(EntrySearchTest, TextsFullOfATokensRarestByteAreSearchedToTheEnd)
{
    // "kopi" is looked for by its "p"; here "p" is everywhere, so the search
    // changes its way of scanning part-way through. The hit is put before,
    // near and long after that change, across the two ways, and nowhere.
    const QString filler = QStringLiteral("pa pe pi po pu ");
    QList<Entry> entries;
    QStringList expected;
    for (const int repeats : {0, 1, 2, 3, 5, 8, 40, 400}) {
        for (const QString& hit : {QStringLiteral("kopi"), QStringLiteral("kop"), QStringLiteral("k opi")}) {
            const QString text = filler.repeated(repeats) + hit + u' ' + filler.repeated(3);
            const QString id = QStringLiteral("%1-%2").arg(repeats).arg(hit);
            entries.append(makeEntry(id, "", text));
            if (hit == QStringLiteral("kopi")) {
                expected.append(id);
            }
        }
    }
    const Index index(entries);
    EXPECT_EQ(index.filter("kopi"), expected);
    for (const Entry& entry : entries) {
        const EntrySearch::Folded folded = EntrySearch::foldedSearchableText(entry);
        const auto located = EntrySearch::locate(QStringLiteral("kopi"), entry.transcript.raw.toString());
        EXPECT_EQ(EntrySearch::findInField(folded, EntrySearch::SearchField::raw, "kopi").offset,
                  located ? std::optional(located->first) : std::nullopt)
            << entry.id.toStdString();
    }
}

TEST(EntrySearchTest, FannedOutMatchingKeepsTheOrderOfTheDocuments)
{
    QList<Entry> entries;
    for (int i = 0; i < 1500; ++i) {
        entries.append(makeEntry(QString::number(i), "", i % 3 == 0 ? QStringLiteral("kopi 👍 pagi") : "teh"));
    }
    const Index index(entries);
    const ParallelChunks fourCores(4);
    const QStringList serial = index.filter("KOPI");
    EXPECT_EQ(serial.size(), 500);
    EXPECT_EQ(index.filter("KOPI", fourCores), serial);
    EXPECT_EQ(index.filter("", fourCores), index.ids());
    const QList<qsizetype> positions = index.matchingPositions("kopi", fourCores);
    ASSERT_EQ(positions.size(), 500);
    EXPECT_EQ(index.ids()[positions[1]], QStringLiteral("3"));
    EXPECT_EQ(index.matchingPositions(" # ", fourCores).size(), 1500);
}

TEST(EntrySearchTest, PlainTextsAreThoseAByteSearchCanHandle)
{
    const struct {
        const char16_t* text;
        bool plain;
    } cases[] = {
        {u"price: 5 € – “ok”", true},
        {u"plain ascii", true},
        {u"", true},
        {u"¡hola! ¿qué? «x» ±5 ½", false}, // é lies outside the plain ranges
        {u"¡hola! ¿que? «x» ±5 ½ ₹ ‰ ⁞", true},
        {u"soft\u00ADhyphen", false},
        {u"καφες", false},
        {u"привет", false},
        {u"thumbs 👍", false},
        {u"\u205F", false},
        {u"\u20C1", false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(EntrySearch::Folded::isPlainText(QStringView(text)), c.plain) << text.toStdString();
        EXPECT_EQ(EntrySearch::Folded::isPlainText(QByteArrayView(text.toUtf8())), c.plain)
            << text.toStdString();
    }
    // Malformed UTF-8 (cut short, a stray continuation, overlong forms of
    // plain code points) decodes to replacement characters, which are not plain.
    for (const char* malformed : {"\xC2", "a\x80", "\xE2\x82", "\xC1\xA1", "\xE0\x82\xA0", "\xED\xA0\x80"}) {
        EXPECT_FALSE(EntrySearch::Folded::isPlainText(QByteArrayView(malformed))) << malformed;
    }
}

TEST(EntrySearchTest, ByteSearchAndCharacterSearchAgreeOnEveryPairOfTextAndToken)
{
    const QStringList texts{"Morning café, price 5 €", "Καλημέρα κόσμε coffee", "plain words only",
                            "кафе 👍🏽 cafe",  "tab\tand “quotes”",     "e\u0301cole ecole"};
    const QStringList queries{"cafe",     "κοσμε", "coffee", "words", "€",    "“quotes”",
                              "👍🏽", "ecole", "e",      "x",     "only", "ОНЛИ"};
    QList<Entry> entries;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        entries.append(makeEntry(QString::number(i), "", texts[i]));
    }
    const Index index(entries);
    for (const QString& query : queries) {
        QStringList expected;
        for (const Entry& entry : entries) {
            const QString folded = EntrySearch::fold(EntrySearch::searchableText(entry));
            if (EntrySearch::occurs(EntrySearch::tokenize(query).value(0), folded)) {
                expected.append(entry.id);
            }
        }
        EXPECT_EQ(index.filter(query), expected) << query.toStdString();
    }
}

TEST(EntrySearchTest, GroupByDayPutsNewestDaysAndEntriesFirst)
{
    Entry lateEvening = makeEntry("2024-05-01_235900_aaa", "", "");
    lateEvening.createdAt = utc("2024-05-01T23:59:00.000Z");
    Entry sameInstantLow = makeEntry("2024-05-02_000100_aaa", "", "");
    sameInstantLow.createdAt = utc("2024-05-02T00:01:00.000Z");
    Entry sameInstantHigh = sameInstantLow;
    sameInstantHigh.id = "2024-05-02_000100_zzz";
    Entry laterThatDay = makeEntry("2024-05-02_120000_bbb", "", "");
    laterThatDay.createdAt = utc("2024-05-02T12:00:00.000Z");

    const auto groups = EntrySearch::groupByDay({lateEvening, sameInstantLow, laterThatDay, sameInstantHigh},
                                                QTimeZone::utc());
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].day, utc("2024-05-02T00:00:00.000Z"));
    EXPECT_EQ(idsOf(groups[0].entries),
              (QStringList{"2024-05-02_120000_bbb", "2024-05-02_000100_zzz", "2024-05-02_000100_aaa"}));
    EXPECT_EQ(groups[1].day, utc("2024-05-01T00:00:00.000Z"));
    EXPECT_EQ(idsOf(groups[1].entries), QStringList{"2024-05-01_235900_aaa"});

    // Two hours east the late-evening entry already belongs to the next day.
    const auto east = EntrySearch::groupByDay({lateEvening, sameInstantLow}, QTimeZone(2 * 3600));
    ASSERT_EQ(east.size(), 1);
    EXPECT_EQ(east[0].day, utc("2024-05-01T22:00:00.000Z"));
    EXPECT_TRUE(EntrySearch::groupByDay({}, QTimeZone::utc()).isEmpty());
}

TEST(EntrySearchTest, PassageCutsAroundTheHitOnWordBoundaries)
{
    //                          0    5    10   15   20   25   30   35
    const QString forty = QStringLiteral("abcd efgh ijkl mnop qrst uvwx yzab cdef!");
    ASSERT_EQ(forty.size(), 40);
    const struct {
        QString text;
        qsizetype hitStart;
        qsizetype hitLength;
        int maxChars;
        QString passage;
    } cases[] = {
        // Window 19..26 (" qrst uv") loses its leading blank and the word cut at its end.
        {forty, 20, 4, 10, QStringLiteral("…qrst…")},
        {forty, 20, 4, 2, QStringLiteral("ab")},
        {forty, 20, 4, 1, QStringLiteral("a")},
        {forty, 20, 4, 0, QString()},
        {forty, 20, 4, 40, forty},
        // At the start: no leading ellipsis; the end is cut back to the last blank.
        {forty, 0, 4, 16, QStringLiteral("abcd efgh…")},
        // At the end the window slides back (to "yzab cdef!"), then starts at the word of the hit.
        {forty, 35, 5, 12, QStringLiteral("…cdef!")},
        // A hit longer than the budget: no blank may be dropped, the window is cut as it is.
        {forty, 5, 30, 8, QStringLiteral("…efgh i…")},
        // Without a blank in the window the words are cut where the window is.
        {QStringLiteral("abcdefghijklmnopqrstuvwxyz"), 10, 2, 8, QStringLiteral("…jklmno…")},
        {QStringLiteral("  several   blanks\n\nand\r\nbreaks  "), 0, 0, 100,
         QStringLiteral("several blanks and breaks")},
    };
    for (const auto& c : cases) {
        const QString cut = EntrySearch::passage(c.text, c.hitStart, c.hitLength, c.maxChars);
        EXPECT_EQ(cut, c.passage) << c.maxChars << " " << c.hitStart;
        EXPECT_LE(cut.size(), std::max(0, c.maxChars));
    }
}

TEST(EntrySearchTest, PassageCountsUserPerceivedCharacters)
{
    // Twelve characters, each an e with a combining accent: 24 code units.
    const QString accents = QString(QStringLiteral("e\u0301")).repeated(12);
    EXPECT_EQ(EntrySearch::passage(accents, 0, 0, 12), accents);
    EXPECT_EQ(EntrySearch::passage(accents, 0, 0, 2), QStringLiteral("e\u0301e\u0301"));

    const QString text = QStringLiteral("👍🏽👍🏽 one two three");
    // The hit is the word "two", after two four-unit characters and " one ".
    EXPECT_EQ(EntrySearch::passage(text, 13, 3, 8), QStringLiteral("…two…"));
    EXPECT_EQ(EntrySearch::passage(text, 0, 4, 5), QStringLiteral("👍🏽👍🏽…"));
}

TEST(EntrySearchTest, IndexFoldsOnlyChangedEntries)
{
    QList<Entry> entries = journal();
    Index index;
    const std::uint64_t before = EntrySearch::foldedEntryCount();
    EXPECT_EQ(index.update(entries), 5);
    EXPECT_EQ(EntrySearch::foldedEntryCount() - before, 5u);

    EXPECT_EQ(index.update(entries), 0);
    EXPECT_EQ(index.filter("cafe"), (QStringList{"a", "d"}));
    EXPECT_EQ(idsOf(index.filter(entries, "cafe")), (QStringList{"a", "d"}));
    EXPECT_EQ(EntrySearch::foldedEntryCount() - before, 5u) << "reused documents must not be folded again";

    entries[0].mood = QStringLiteral("calm");
    entries[0].language = QStringLiteral("en");
    EXPECT_EQ(index.update(entries), 0);
    entries[1].title = QStringLiteral("New title");
    EXPECT_EQ(index.update(entries), 1);
    entries[2].revision += 1;
    EXPECT_EQ(index.update(entries), 1);
    entries[3].summary = QString(); // absent and empty are different sources
    entries[4].tags = {"b", "a"};
    EXPECT_EQ(index.update(entries), 2);
    EXPECT_EQ(EntrySearch::foldedEntryCount() - before, 9u);
    // Documents replaced where they stand are searched by their new texts.
    EXPECT_EQ(index.filter("new title"), (QStringList{entries[1].id}));
    EXPECT_EQ(index.ids().size(), entries.size());
}

TEST(EntrySearchTest, IndexKeepsTheFirstOfRepeatedIdsAndDropsMissingOnes)
{
    const Entry first = makeEntry("x", "first", "alpha");
    const Entry second = makeEntry("x", "second", "beta");
    Index index({first, makeEntry("y", "", "gamma"), second});
    EXPECT_EQ(index.ids(), (QStringList{"x", "y"}));
    EXPECT_EQ(index.filter("alpha"), QStringList{"x"});
    EXPECT_TRUE(index.filter("beta").isEmpty());

    EXPECT_EQ(index.update({makeEntry("y", "", "gamma")}), 0);
    EXPECT_EQ(index.count(), 1);
    EXPECT_FALSE(index.contains("x"));
    EXPECT_TRUE(index.contains("y"));
    EXPECT_TRUE(index.filter("alpha").isEmpty());
    EXPECT_EQ(index.filter(" # "), QStringList{"y"});

    index.update({});
    EXPECT_TRUE(index.isEmpty());
    EXPECT_EQ(index.count(), 0);
}

TEST(EntrySearchTest, IndexFilterMatchesUnindexedAndChangedEntriesOnTheirCurrentText)
{
    QList<Entry> entries = journal();
    const Index index(entries);
    entries[0].title = QStringLiteral("Rainy day");
    entries[0].revision += 1;
    entries.append(makeEntry("new", "", "a rainy walk"));

    const std::uint64_t before = EntrySearch::foldedEntryCount();
    EXPECT_EQ(idsOf(index.filter(entries, "RAINY")), (QStringList{"a", "new"}));
    EXPECT_EQ(EntrySearch::foldedEntryCount() - before, 2u) << "only the two stale entries are folded";
    // Nothing was stored: the id-only filter still answers from the last update.
    EXPECT_EQ(index.filter("rainy"), QStringList{});
    EXPECT_EQ(index.filter("morning"), QStringList{"a"});
    EXPECT_FALSE(index.contains("new"));

    EXPECT_EQ(index.filter(entries, ""), entries);
    EXPECT_EQ(index.filter("\t"), index.ids());
}

TEST(EntrySearchTest, IndexCopiesAreIndependent)
{
    Index original(journal());
    Index copy = original;
    copy.update({makeEntry("z", "", "zebra")});
    EXPECT_EQ(original.count(), 5);
    EXPECT_TRUE(original.filter("zebra").isEmpty());
    EXPECT_EQ(copy.ids(), QStringList{"z"});
}

TEST(EntrySearchTest, SnippetShowsTheEarliestHitInTheTextAsWritten)
{
    const QString tidy =
        QStringLiteral("  We met at the Café Lumière near the old harbour and talked for hours.  ");
    QList<Entry> entries{
        makeEntry("tidy", "", "raw fallback text", tidy, {}, QStringLiteral("A coffee summary.")),
        makeEntry("blank", "", "Only the raw words speak here.", QStringLiteral(" \n ")),
        makeEntry("summary", "", "Nothing relevant in the body of this entry at all.", std::nullopt, {},
                  QStringLiteral("The keyword hides in the summary.")),
        makeEntry("empty", "Title only", " \n"),
    };
    const Index index(entries);

    EXPECT_EQ(index.snippet("tidy", "cafe", 100), tidy.trimmed());
    EXPECT_EQ(index.snippet("tidy", "LUMIERE", 24), QStringLiteral("…Lumière near the…"));
    // The earliest hit wins, whichever token found it.
    EXPECT_EQ(index.snippet("tidy", "hours cafe", 16), QStringLiteral("…Café…"));
    EXPECT_EQ(index.snippet("blank", "words", 100), QStringLiteral("Only the raw words speak here."));
    EXPECT_EQ(index.snippet("summary", "keyword", 100), QStringLiteral("The keyword hides in the summary."));
    // Nothing hit: the start of the first candidate.
    EXPECT_EQ(index.snippet("summary", "zebra", 20), QStringLiteral("Nothing relevant…"));
    EXPECT_EQ(index.snippet("summary", "", 20), QStringLiteral("Nothing relevant…"));
    EXPECT_EQ(index.snippet("summary", "zebra", 2), QStringLiteral("No"));

    EXPECT_EQ(index.snippet("missing", "cafe", 100), std::nullopt);
    EXPECT_EQ(index.snippet("tidy", "cafe", 0), std::nullopt);
    EXPECT_EQ(index.snippet("empty", "title", 100), std::nullopt);
}

TEST(EntrySearchTest, SnippetIsCutFromTheTextOfTheLastUpdate)
{
    Entry entry = makeEntry("a", "", "The old words of the entry.");
    Index index({entry});
    entry.transcript.raw = QStringLiteral("Completely new words.");
    EXPECT_EQ(index.snippet("a", "old", 100), QStringLiteral("The old words of the entry."));
    index.update({entry});
    EXPECT_EQ(index.snippet("a", "old", 100), QStringLiteral("Completely new words."));
}

} // namespace
} // namespace jg
