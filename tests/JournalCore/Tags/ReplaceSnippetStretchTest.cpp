// The replace preview over the search index cuts a snippet from the stretch
// of an entry's compact text around its match. Whatever form the text is held
// in and wherever the match lies, the plan must equal the one made from the
// whole texts without the index.
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Search/ParallelChunks.h"
#include "JournalCore/Tags/TextReplace.h"
#include "support/EntryStoreFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace jg {
namespace {

QString longAsciiText(int sentences)
{
    QString text;
    for (int n = 0; n < sentences; ++n) {
        text += QStringLiteral("We walked along the river to the old market, ");
        text += n % 9 == 8 ? QStringLiteral("and then\n\n") : QStringLiteral("and ");
    }
    return text;
}

struct StretchCase {
    const char* name;
    QString title;
    std::optional<QString> tidy;
    QString raw;
};

// Fields held as plain UTF-8, compressed UTF-8 and UTF-16, with matches at
// either end, deep inside, between line breaks, beside emoji and
// ideographs, and in the title alone.
QList<StretchCase> stretchCases()
{
    const QString longText = longAsciiText(120);
    return {
        {"a match at the very start", QStringLiteral("Morning"), QStringLiteral("The river was high."),
         QStringLiteral("the river")},
        {"a match at the very end", QStringLiteral("Evening"), QStringLiteral("We sat by the"), QString()},
        {"a match in a short text", QStringLiteral("Noon"), QStringLiteral("at the"), QStringLiteral("the")},
        {"matches between line breaks and tabs", QStringLiteral("Notes"),
         QStringLiteral("first\r\n\r\nthe\tsecond\n\n\nthe   third"), QStringLiteral("x")},
        {"a long text held compressed", QStringLiteral("Walk"), longText,
         QStringLiteral("Kopi pagi ") + longText},
        {"a match deep in a long text", QStringLiteral("Walk"),
         QString(longText).replace(QStringLiteral("the"), QStringLiteral("a")) + QStringLiteral(" the end"),
         QString()},
        {"a match in the title alone", QStringLiteral("Over the hills"), QStringLiteral("nothing here"),
         QStringLiteral("nor here")},
        {"emoji around a match", QStringLiteral("Fun"),
         QStringLiteral("\U0001F600\U0001F600\U0001F600the\U0001F600\U0001F600 the \U0001F1EE\U0001F1E9"),
         QStringLiteral("\U0001F469\u200D\U0001F4BB the \U0001F44D\U0001F3FD")},
        {"ideographs around a match", QStringLiteral("\u65E5\u8A18"),
         QStringLiteral("\u4ECA\u65E5\u306F the \u516C\u5712\u3092\u6563\u6B69\u3057\u307E\u3057\u305F"),
         QStringLiteral("\uFF76\uFF9E the\u3002")},
        {"no tidy text", QStringLiteral("Raw"), std::nullopt, QStringLiteral("only the raw text")},
    };
}

QList<Entry> stretchEntries()
{
    QList<Entry> entries;
    const QList<StretchCase> cases = stretchCases();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        Entry entry = EntryStoreFixtures::sampleEntry(
            QStringLiteral("2020-02-02_0000%1_stretch").arg(i, 2, 10, QChar(u'0')),
            QDateTime(QDate(2020, 2, 2), QTime(0, 0, int(i)), QTimeZone::utc()));
        entry.title = cases[i].title;
        entry.transcript.tidy = cases[i].tidy ? std::optional<EntryText>(*cases[i].tidy) : std::nullopt;
        entry.transcript.raw = cases[i].raw;
        entry.summary = std::nullopt;
        entry.pipeline.stage = PipelineStage::done;
        entries.append(entry);
    }
    return entries;
}

TEST(ReplaceSnippetStretchTest, ThePlanOverTheIndexCutsTheSnippetsOfTheWholeTextsAtEveryRadius)
{
    const QList<Entry> entries = stretchEntries();
    // The long texts are held compressed, so their snippets come from a
    // stretch of them.
    EXPECT_FALSE(entries[4].transcript.tidy->isUtf8());
    EXPECT_TRUE(entries[0].transcript.tidy->isUtf8());
    const ParallelChunks chunks(2);
    EntrySearch::Index index;
    index.update(entries, chunks);
    const QList<StretchCase> cases = stretchCases();
    for (const char* find : {"the", "The", "river", "the end", "e"}) {
        for (const bool matchCase : {false, true}) {
            for (const bool wholeWords : {false, true}) {
                for (const bool includeOriginal : {false, true}) {
                    const ReplaceQuery query(QString::fromUtf8(find), QStringLiteral("x"), matchCase,
                                             wholeWords, includeOriginal);
                    for (const qsizetype radius : {0, 1, 2, 3, 7, 48}) {
                        SCOPED_TRACE(std::string("'") + find + "' case " + std::to_string(matchCase) +
                                     " words " + std::to_string(wholeWords) + " original " +
                                     std::to_string(includeOriginal) + " radius " + std::to_string(radius));
                        const ReplacePlan whole = TextReplace::plan(query, entries, radius);
                        const ReplacePlan fromIndex = TextReplace::plan(query, entries, radius, &index);
                        ASSERT_EQ(fromIndex.items.size(), whole.items.size());
                        for (qsizetype i = 0; i < whole.items.size(); ++i) {
                            EXPECT_EQ(fromIndex.items[i], whole.items[i]) << whole.items[i].id.toStdString();
                        }
                    }
                }
            }
        }
    }
    // Every case meets a match of "the".
    const ReplacePlan plan = TextReplace::plan(
        ReplaceQuery(QStringLiteral("the"), QStringLiteral("x"), false, false, true), entries, 5, &index);
    EXPECT_EQ(plan.items.size(), cases.size());
}

} // namespace
} // namespace jg
