// Ask's sources over whole generated journals: retrieval reading the search
// index the sidebar keeps (built in parallel chunks, then brought up to an
// edit of one entry) picks exactly the sources an index of its own would.
#include "bench/support/GeneratedLibrary.h"
#include "bench/support/MixedJournal.h"
#include "JournalCore/Ask/AskRetriever.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Search/ParallelChunks.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace jg {
namespace {

// A journal and the short name under which its failures are reported.
struct AskCorpus {
    const char* name;
    QList<Entry> entries;
};

// Both newest first, as the store lists them.
const QList<AskCorpus>& askCorpora()
{
    // Built on first use and then kept, as generating the journals is slow compared with copying
    // the lists.
    static const QList<AskCorpus> all = [] {
        QList<Entry> generated;
        // Counts down, so that the entry with the highest number comes first.
        for (int i = 599; i >= 0; --i) {
            generated.append(bench::generatedEntry(i));
        }
        return QList<AskCorpus>{{"lib", generated}, {"mix", bench::mixedJournal(500)}};
    }();
    return all;
}

const QStringList& askQuestions()
{
    // Plain words, accents, two widths of Japanese script, emoji, periods, and last a word that
    // the test adds to one entry by an edit.
    static const QStringList questions{QStringLiteral("what did I think about the river"),
                                       QStringLiteral("kopi susu"),
                                       QStringLiteral("Straße und Café"),
                                       QStringLiteral("カレー ｶﾚｰ"),
                                       QStringLiteral("when did I feel calm last month"),
                                       QStringLiteral("🍛 👍🏽"),
                                       QStringLiteral("plans this year"),
                                       QStringLiteral("xylophonist")};
    return questions;
}

TEST(AskSharedIndexCorpusTest, SourcesFromTheSharedIndexEqualThoseOfAnIndexOfItsOwn)
{
    const ParallelChunks chunks(4);
    for (const AskCorpus& corpus : askCorpora()) {
        EntrySearch::Index shared;
        shared.update(corpus.entries, chunks);
        // A copy, so the edit below leaves the corpus shared by later callers as it was.
        QList<Entry> journal = corpus.entries;
        // The reference holds while the list is neither resized nor copied; the changes below
        // touch the entry alone.
        Entry& edited = journal[3];
        edited.revision += 1;
        // The last question asks for this word. An index that missed the edit would not find it
        // here and could pick other sources than a fresh one.
        edited.transcript.tidy = edited.transcript.tidy.value_or(QString()) + QStringLiteral(" xylophonist");
        shared.update(journal, chunks);
        // Moods are their own keys here, and the clock stands at the newest entry so that periods
        // meet the journal.
        const AskRetriever atNewest{journal.first().createdAt, CalendarContext{QTimeZone::utc(), Qt::Monday},
                                    [](const std::optional<QString>& mood) {
                                        return mood;
                                    }};
        qsizetype questionsWithSources = 0;
        for (const QString& question : askQuestions()) {
            SCOPED_TRACE(std::string(corpus.name) + ": " + question.toStdString());
            const AskContext own = atNewest.retrieve(question, journal);
            // Compares whole contexts, not just the ids of their sources.
            EXPECT_EQ(atNewest.retrieve(question, journal, &shared), own);
            questionsWithSources += own.sources.isEmpty() ? 0 : 1;
        }
        // Guards against an empty comparison: each question must have found something in this
        // journal.
        EXPECT_EQ(questionsWithSources, askQuestions().size());
    }
}

} // namespace
} // namespace jg
