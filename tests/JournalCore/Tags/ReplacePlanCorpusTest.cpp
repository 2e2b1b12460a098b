// The replace preview over whole generated journals: the plan that looks for
// hits in the search index's folded texts and judges them on each entry's own
// text, against the plain definition: every field put in Normalization Form C
// by ICU as a whole, lower-cased scalar by scalar, scanned at every offset,
// with character boundaries found over the whole text.
#include "bench/support/GeneratedLibrary.h"
#include "bench/support/MixedJournal.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Search/ParallelChunks.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalCore/Tags/TextReplace.h"
#include "support/EntryStoreFixtures.h"
#include "support/QtPrinters.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace jg {
namespace {

// Texts where folding and matching part ways: marks after a hit, text not in
// Normalization Form C, CR LF, conjoining jamo parted by a mark, half-width
// kana with sound marks, letters whose lower case is special, full-width
// letters, a lone surrogate.
QList<Entry> edgeEntries()
{
    const QStringList texts{
        QStringLiteral("the\u0301 the the\u0323m tHe"),
        QStringLiteral("the\u0332 the the\u0338m tHe"),
        QStringLiteral("cafe\u0301 caf\u00E9 CAFE\u0301 Caf\u00C9 e\u0301t\u00E9"),
        QStringLiteral("line\r\nthe end\r\n\r\nthe\r\n"),
        QStringLiteral("\u1100\u0301\u1161 \uAC00 \u1161 \u1100\u0301"),
        QStringLiteral("\u1100\u0301\u1161 \u1100\u1161 \uAC00 \u1161"),
        QStringLiteral("\uFF76\uFF9E\uFF72\uFF84\uFF9E \uFF76 \u30AB\u30EC\u30FC \uFF76\uFF9A\uFF70"),
        QStringLiteral("\u0130stanbul istanbul \u0131stanbul STRASSE stra\u00DFe STRA\u1E9EE"),
        QStringLiteral(
            "\u03A3\u03C3\u03C2 \u039F\u03B4\u03C5\u03C3\u03C3\u03B5\u03CD\u03C2 \u041A\u043E\u0444\u0435 "
            "\u043A\u043E\u0444\u0435"),
        QStringLiteral("\uFF54\uFF48\uFF45 the\uFF54\uFF48\uFF45 \uFB01ne fine"),
        QStringLiteral("aaa aaaa a\u0300a a_a cat's (cat) cat-food concat cat2"),
        QStringLiteral("\U0001F469\u200D\U0001F4BB the\U0001F44D\U0001F3FD \U0001F1E9\U0001F1EA the"),
        QStringLiteral("\u0600the \u0915\u093Fthe the\u093F \u01F0ob J\u030Cob"),
        QString(QStringLiteral("x the ")) + QChar(0xD800) + QStringLiteral("the ") + QChar(0xDC00) +
            QStringLiteral(" the"),
    };
    QList<Entry> entries;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        Entry entry = EntryStoreFixtures::sampleEntry(
            QStringLiteral("2019-01-01_0000%1_edgea").arg(i, 2, 10, QChar(u'0')),
            QDateTime(QDate(2019, 1, 1), QTime(0, 0, int(i)), QTimeZone::utc()));
        entry.title = i % 3 == 0 ? texts[i].left(12) : QStringLiteral("Edge");
        entry.transcript.raw = texts[i];
        entry.transcript.tidy = i % 2 == 0 ? std::optional<QString>(texts[i] + QStringLiteral(" the"))
                                           : std::optional<QString>(QStringLiteral("  "));
        entry.summary = texts[(i + 5) % texts.size()];
        entry.pipeline.stage = i == 7 ? PipelineStage::failed : PipelineStage::done;
        entries.append(entry);
    }
    return entries;
}

struct ReplaceCorpus {
    const char* name;
    QList<Entry> entries;
};

// Newest first, as the store lists them, the edge entries last.
const QList<ReplaceCorpus>& replaceCorpora()
{
    static const QList<ReplaceCorpus> all = [] {
        QList<Entry> generated;
        for (int i = 199; i >= 0; --i) {
            generated.append(bench::generatedEntry(i));
        }
        QList<Entry> mixed = bench::mixedJournal(300);
        generated.append(edgeEntries());
        mixed.append(edgeEntries());
        return QList<ReplaceCorpus>{{"lib", generated}, {"mix", mixed}};
    }();
    return all;
}

// One field as the definition reads it, made once for every query.
struct DefinedField {
    std::u32string scalars;
    // Each scalar's default lower-case mapping standing alone, numbered by
    // `loweredNumber`.
    std::vector<int> lowered;
    // UTF-16 offset of each scalar, and of the end.
    std::vector<qsizetype> units;
    std::set<qsizetype> boundaries;
};

std::u32string loweredScalar(char32_t scalar)
{
    UChar source[2];
    int32_t length = 0;
    UBool failed = false;
    U16_APPEND(source, length, 2, UChar32(scalar), failed);
    if (failed) {
        return std::u32string(1, scalar);
    }
    UChar lower[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t lowerLength = u_strToLower(lower, 8, source, length, "", &status);
    std::u32string result;
    for (int32_t i = 0; i < lowerLength;) {
        UChar32 c = 0;
        U16_NEXT(lower, i, lowerLength, c);
        result.push_back(char32_t(c));
    }
    return result;
}

// A number per distinct lower-case mapping, so that the scans below compare
// numbers. Only the test's thread uses it.
int loweredNumber(char32_t scalar)
{
    static std::map<std::u32string, int> numbers;
    return numbers.emplace(loweredScalar(scalar), int(numbers.size())).first->second;
}

QString nfcOfWhole(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString normalized = icu::Normalizer2::getNFCInstance(status)->normalize(
        icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size())), status);
    return QString(reinterpret_cast<const QChar*>(normalized.getBuffer()), normalized.length());
}

DefinedField definedField(const QString& value)
{
    const QString normalized = nfcOfWhole(value);
    DefinedField field;
    field.scalars = TextReplace::scalars(normalized);
    qsizetype unit = 0;
    for (const char32_t scalar : field.scalars) {
        field.lowered.push_back(loweredNumber(scalar));
        field.units.push_back(unit);
        unit += scalar > 0xFFFF ? 2 : 1;
    }
    field.units.push_back(unit);
    // Over the text as the scalars spell it, a lone surrogate as U+FFFD.
    const QString spelled = QString::fromUcs4(field.scalars.data(), qsizetype(field.scalars.size()));
    for (const qsizetype start : TextUnits::characterStarts(spelled)) {
        field.boundaries.insert(start);
    }
    field.boundaries.insert(0);
    field.boundaries.insert(spelled.size());
    return field;
}

bool isDefinedWordCharacter(char32_t scalar)
{
    const int8_t type = u_charType(UChar32(scalar));
    return scalar == U'_' || type == U_UPPERCASE_LETTER || type == U_LOWERCASE_LETTER ||
           type == U_TITLECASE_LETTER || type == U_MODIFIER_LETTER || type == U_OTHER_LETTER ||
           type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The matches of the definition: every offset in order, the next one tried
// after a match at its end.
QList<TextReplace::ScalarRange> definedMatches(const ReplaceQuery& query, const DefinedField& field)
{
    const std::u32string find = TextReplace::scalars(nfcOfWhole(query.find));
    std::vector<int> loweredFind;
    for (const char32_t scalar : find) {
        loweredFind.push_back(loweredNumber(scalar));
    }
    const auto m = find.size();
    const auto n = field.scalars.size();
    QList<TextReplace::ScalarRange> found;
    if (m == 0 || m > n) {
        return found;
    }
    for (size_t i = 0; i + m <= n;) {
        bool equal = true;
        for (size_t k = 0; k < m && equal; ++k) {
            equal =
                query.matchCase ? field.scalars[i + k] == find[k] : field.lowered[i + k] == loweredFind[k];
        }
        const bool touchesWord =
            query.wholeWords && ((i > 0 && isDefinedWordCharacter(field.scalars[i - 1])) ||
                                 (i + m < n && isDefinedWordCharacter(field.scalars[i + m])));
        if (equal && !touchesWord && field.boundaries.count(field.units[i]) > 0 &&
            field.boundaries.count(field.units[i + m]) > 0) {
            found.append({qsizetype(i), qsizetype(i + m)});
            i += m;
        } else {
            ++i;
        }
    }
    return found;
}

// The definition's fields of every entry, by entry id and field.
using DefinedFields = QHash<QString, QHash<int, DefinedField>>;

DefinedFields definedFields(const QList<Entry>& entries)
{
    DefinedFields fields;
    for (const Entry& entry : entries) {
        for (const ReplaceField field :
             {ReplaceField::title, ReplaceField::tidy, ReplaceField::raw, ReplaceField::summary}) {
            const std::optional<QString> value = ReplaceFields::value(field, entry);
            if (value && !value->isEmpty()) {
                fields[entry.id].insert(int(field), definedField(*value));
            }
        }
    }
    return fields;
}

ReplacePlan definedPlan(const ReplaceQuery& query, const QList<Entry>& entries, const DefinedFields& fields)
{
    ReplacePlan plan{query, {}};
    for (const Entry& entry : entries) {
        if (entry.deleted ||
            (entry.pipeline.stage != PipelineStage::done && entry.pipeline.stage != PipelineStage::failed)) {
            continue;
        }
        const QHash<int, DefinedField> entryFields = fields.value(entry.id);
        ReplaceCounts counts;
        QHash<int, TextReplace::ScalarRange> first;
        for (const ReplaceField field : ReplaceFields::searched(query, entry)) {
            const auto defined = entryFields.constFind(int(field));
            if (defined == entryFields.constEnd()) {
                continue;
            }
            const QList<TextReplace::ScalarRange> found = definedMatches(query, *defined);
            if (!found.isEmpty()) {
                counts.insert(field, found.size());
                first.insert(int(field), found.front());
            }
        }
        if (counts.isEmpty()) {
            continue;
        }
        std::optional<ReplaceSnippet> snippet;
        for (const ReplaceField field :
             {ReplaceField::tidy, ReplaceField::raw, ReplaceField::summary, ReplaceField::title}) {
            if (first.contains(int(field))) {
                snippet = TextReplace::snippet(field, entryFields.constFind(int(field))->scalars,
                                               first[int(field)], 48);
                break;
            }
        }
        plan.items.append({entry.id, entry.createdAt, entry.displayTitle(), entry.isTyped(),
                           ReplaceFields::rawIsVisibleText(entry), counts, snippet});
    }
    std::stable_sort(plan.items.begin(), plan.items.end(), [](const auto& a, const auto& b) {
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id;
    });
    return plan;
}

struct Finding {
    const char* find;
    bool matchCase = false;
    bool wholeWords = false;
};

// Common words, case, whole words, accents composed and not, letters with
// special lower cases, other scripts, width, emoji, spaces, line breaks and
// misses; each with and without the raw transcript.
const QList<Finding>& findings()
{
    static const QList<Finding> all{
        {"the"},
        {"the", false, true},
        {"The", true},
        {"THE", true, true},
        {"a"},
        {"aa"},
        {"aa", false, true},
        {"cat", false, true},
        {" "},
        {"e"},
        {"caf\u00E9"},
        {"cafe\u0301", true},
        {"\u00C9", true},
        {"stra\u00DFe"},
        {"strasse"},
        {"\u00DF"},
        {"\u0130"},
        {"i"},
        {"\u03C3"},
        {"\u03C2"},
        {"\u043A\u043E\u0444\u0435", false, true},
        {"kopi"},
        {"rina prioritas"},
        {"\u1161"},
        {"\uFF76"},
        {"\u30AB\u30EC\u30FC"},
        {"\uFF76\uFF9E"},
        {"\U0001F44D"},
        {"\U0001F1E9"},
        {"\r"},
        {"\n"},
        {"\r\n"},
        {"-"},
        {"'s", false, true},
        {"\u01F0"},
        {"j"},
        {"\uFB01"},
        {"fi"},
        {"th"},
        {"- ["},
        {"xylophonist"},
        {"\u0301"},
        {"e "},
        {"\u2026"},
    };
    return all;
}

TEST(ReplacePlanCorpusTest, PlanOverTheSharedIndexEqualsTheDefinitionOnBothJournals)
{
    const ParallelChunks chunks(4);
    for (const ReplaceCorpus& corpus : replaceCorpora()) {
        const DefinedFields fields = definedFields(corpus.entries);
        EntrySearch::Index index;
        index.update(corpus.entries, chunks);
        qsizetype plansWithItems = 0;
        for (const Finding& finding : findings()) {
            for (const bool includeOriginal : {false, true}) {
                const ReplaceQuery query(QString::fromUtf8(finding.find), QStringLiteral("x"),
                                         finding.matchCase, finding.wholeWords, includeOriginal);
                SCOPED_TRACE(std::string(corpus.name) + ": '" + finding.find + "' case " +
                             std::to_string(finding.matchCase) + " words " +
                             std::to_string(finding.wholeWords) + " original " +
                             std::to_string(includeOriginal));
                const ReplacePlan expected = definedPlan(query, corpus.entries, fields);
                plansWithItems += expected.items.isEmpty() ? 0 : 1;
                EXPECT_EQ(TextReplace::plan(query, corpus.entries, 48, &index), expected);
                EXPECT_EQ(TextReplace::plan(query, corpus.entries, 48), expected);
            }
        }
        // The table meets both hits and misses on each journal.
        EXPECT_GT(plansWithItems, findings().size());
        EXPECT_LT(plansWithItems, 2 * findings().size());
    }
}

TEST(ReplacePlanCorpusTest, EntriesTheIndexHoldsInAnOlderFormAreFoldedForThePlanAlone)
{
    const ParallelChunks chunks(4);
    const QList<Entry>& listed = replaceCorpora()[1].entries;
    EntrySearch::Index index;
    index.update(listed, chunks);
    // Edited since the index was brought up to date, one new entry, one gone,
    // and the rest in another order.
    QList<Entry> journal = listed.mid(1);
    std::reverse(journal.begin(), journal.end());
    journal[5].revision += 1;
    journal[5].transcript.tidy = QStringLiteral("The the THE");
    journal[9].revision += 1;
    journal[9].title = QStringLiteral("the\u0301 end");
    Entry added = journal[20];
    added.id = QStringLiteral("2030-01-01_000000_added");
    added.summary = QStringLiteral("the new one");
    journal.append(added);
    const DefinedFields fields = definedFields(journal);
    for (const Finding& finding : findings()) {
        const ReplaceQuery query(QString::fromUtf8(finding.find), QString(), finding.matchCase,
                                 finding.wholeWords, true);
        SCOPED_TRACE(finding.find);
        EXPECT_EQ(TextReplace::plan(query, journal, 48, &index), definedPlan(query, journal, fields));
    }
}

TEST(ReplacePlanCorpusTest, APlanOverACurrentIndexFoldsNoEntry)
{
    const ParallelChunks chunks(4);
    for (const ReplaceCorpus& corpus : replaceCorpora()) {
        SCOPED_TRACE(corpus.name);
        EntrySearch::Index index;
        index.update(corpus.entries, chunks);
        const std::uint64_t folded = EntrySearch::foldedEntryCount();
        const ReplacePlan plan = TextReplace::plan(
            ReplaceQuery(QStringLiteral("the"), QString(), false, false, true), corpus.entries, 48, &index);
        EXPECT_EQ(EntrySearch::foldedEntryCount(), folded);
        EXPECT_GT(plan.totalMatches(), 1000);
    }
}

// A journal long enough to be planned in several runs lists its items as one
// run would: newest first, equal times by id, whether the entries come in
// that order or not, and whether nearly every entry matches or only some.
TEST(ReplacePlanCorpusTest, APlanMadeInSeveralRunsListsItsItemsAsOneRunWould)
{
    QList<Entry> everyEntryMatches;
    for (int i = 1299; i >= 0; --i) {
        everyEntryMatches.append(bench::generatedEntry(i));
    }
    QList<Entry> someMatch = bench::mixedJournal(1300);
    for (QList<Entry> journal : {everyEntryMatches, someMatch}) {
        for (const bool shuffled : {false, true}) {
            if (shuffled) {
                std::mt19937 random(7);
                std::shuffle(journal.begin(), journal.end(), random);
            }
            const ReplaceQuery query(QStringLiteral("the"), QStringLiteral("a"), false, false, true);
            QList<ReplacePlan::Item> expected;
            for (const Entry& entry : std::as_const(journal)) {
                expected.append(TextReplace::plan(query, {entry}, 48).items);
            }
            std::stable_sort(expected.begin(), expected.end(),
                             [](const ReplacePlan::Item& a, const ReplacePlan::Item& b) {
                                 return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id;
                             });
            SCOPED_TRACE(testing::Message() << expected.size() << " items, shuffled " << shuffled);
            ASSERT_GT(expected.size(), 100);
            EXPECT_EQ(TextReplace::plan(query, journal, 48).items, expected);
        }
    }
}

} // namespace
} // namespace jg
