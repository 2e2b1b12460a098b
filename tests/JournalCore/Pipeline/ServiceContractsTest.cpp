/*
 * Two fake refiners record how they are called, and the tests read those records to check what the
 * inherited request forms of refine hand on from a RefineRequest. The fakes override the long
 * forms with separate arguments while the tests call the short ones, so a call runs from the base
 * class into an override and leaves a Call behind. The remaining tests cover the two result types:
 * how PartialRefinement joins its halves, and how Refinement is written to JSON, read back, and
 * refused when a required key is missing.
 */
#include "JournalCore/Pipeline/ServiceContracts.h"

#include "JournalCore/Entries/JSONCoding.h"

#include <gtest/gtest.h>

using namespace jg;

namespace {

// Remembers what reached each form, so the defaults can be checked for what
// they pass on.
struct Call {
    QString text;
    std::optional<QString> languageCode;
    QDateTime recordedAt;
    bool withCallback = false;
};

// The using-declaration keeps the inherited request form callable on this type; without it the
// override would hide the base overloads of the same name.
class PlainRefiner : public TextRefiner {
public:
    using TextRefiner::refine;
    Refinement refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                      const QDateTime& recordedAt, std::stop_token) override
    {
        calls.append({rawTranscript, languageCode, recordedAt, false});
        // Upper-casing makes the result differ from the input, so a test can tell that this return
        // value came back through the request form: "typed words" gives "TYPED WORDS".
        return Refinement{"Title",     rawTranscript.toUpper(), std::nullopt, {"tag"}, std::nullopt,
                          languageCode};
    }
    QList<Call> calls;
};

class StagedRefiner : public ProgressiveTextRefiner {
public:
    using ProgressiveTextRefiner::refine;
    Refinement refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                      const QDateTime& recordedAt, std::stop_token) override
    {
        calls.append({rawTranscript, languageCode, recordedAt, false});
        // If a progressive call landed here by mistake, the empty result and the false flag in its
        // Call would both show it.
        return {};
    }
    Refinement refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                      const QDateTime& recordedAt, const OnPartial& onPartial, std::stop_token) override
    {
        calls.append({rawTranscript, languageCode, recordedAt, true});
        // Reports once and synchronously, so the caller's list is filled before refine returns.
        onPartial(PartialRefinement{"Tidy.", "rest", 1, 2});
        return Refinement{"T", "Tidy. Rest.", std::nullopt, {}, std::nullopt, std::nullopt};
    }
    QList<Call> calls;
};

// The 123 milliseconds at the end make a time cut to whole seconds compare unequal.
const QDateTime recorded = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);

TEST(TextRefinerTest, RequestFormPassesTextLanguageAndTimeWhateverTheSource)
{
    for (const EntrySource source : EntrySources::allCases) {
        // A new refiner for each source keeps the expected number of calls at one.
        PlainRefiner refiner;
        const Refinement result = refiner.refine(RefineRequest{"typed words", source, "id", recorded}, {});
        ASSERT_EQ(refiner.calls.size(), 1);
        EXPECT_EQ(refiner.calls[0].text, "typed words");
        EXPECT_EQ(refiner.calls[0].languageCode, QString("id"));
        EXPECT_EQ(refiner.calls[0].recordedAt, recorded);
        EXPECT_EQ(result.tidy, "TYPED WORDS");
    }
}

TEST(TextRefinerTest, ProgressiveRequestFormForwardsTheCallbackThroughABaseReference)
{
    StagedRefiner staged;
    TextRefiner& held = staged;
    auto* progressive = dynamic_cast<ProgressiveTextRefiner*>(&held);
    ASSERT_NE(progressive, nullptr);

    QList<PartialRefinement> reported;
    const Refinement result =
        progressive->refine(RefineRequest{"raw", EntrySource::voice, std::nullopt, recorded},
                            [&](const PartialRefinement& partial) { reported.append(partial); }, {});

    ASSERT_EQ(staged.calls.size(), 1);
    EXPECT_TRUE(staged.calls[0].withCallback);
    EXPECT_EQ(staged.calls[0].languageCode, std::nullopt);
    EXPECT_EQ(staged.calls[0].recordedAt, recorded);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].completedParts, 1);
    EXPECT_EQ(result.tidy, "Tidy. Rest.");

    // A plain refiner is not mistaken for a progressive one.
    PlainRefiner plain;
    TextRefiner& plainHeld = plain;
    EXPECT_EQ(dynamic_cast<ProgressiveTextRefiner*>(&plainHeld), nullptr);
}

TEST(PartialRefinementTest, TextJoinsTheTrimmedPartsWithOneBlankLine)
{
    struct Case {
        const char* prefix;
        const char* remainder;
        const char* expected;
    };
    // Both sides are trimmed at their ends before joining, and the blank line appears when both
    // still hold text. A side of nothing but spaces, tabs or line breaks counts as empty, so "
    // Done part.\n" with " \n\t" gives "Done part." without a trailing separator.
    const Case cases[] = {
        {" Done part.\n", "rest of it ", "Done part.\n\nrest of it"},
        {" Done part.\n", "", "Done part."},
        {" Done part.\n", " \n\t", "Done part."},
        {"  \n", "rest of it ", "rest of it"},
        {" ", "\n", ""},
    };
    for (const Case& c : cases) {
        const PartialRefinement partial{c.prefix, c.remainder, 1, 3};
        EXPECT_EQ(partial.text(), QString(c.expected)) << c.prefix << "|" << c.remainder;
    }
}

TEST(RefinementTest, JsonLeavesOutAbsentFieldsAndReadsThemBackAbsent)
{
    const Refinement bare{"Title", "Tidy text", std::nullopt, {"work", "family"}, std::nullopt, std::nullopt};
    const QJsonObject written = bare.toJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and says nothing
    // about the order of the fields.
    EXPECT_EQ(written.keys(), (QStringList{"tags", "tidy", "title"}));
    EXPECT_EQ(Refinement::fromJson(written), bare);

    const Refinement full{"Title", "Tidy", "Short", {"a"}, "calm", "id"};
    EXPECT_EQ(full.toJson().keys(), (QStringList{"language", "mood", "summary", "tags", "tidy", "title"}));
    EXPECT_EQ(Refinement::fromJson(full.toJson()), full);

    // JSON null reads as absent, like a missing key.
    QJsonObject withNulls = written;
    withNulls.insert("summary", QJsonValue::Null);
    withNulls.insert("mood", QJsonValue::Null);
    EXPECT_EQ(Refinement::fromJson(withNulls), bare);
}

TEST(RefinementTest, ReadingWithoutARequiredKeyFails)
{
    const QJsonObject complete =
        Refinement{"T", "Tidy", std::nullopt, {}, std::nullopt, std::nullopt}.toJson();
    for (const char* key : {"title", "tidy", "tags"}) {
        // Each round starts from a new copy, so exactly one key is missing and the error can be
        // tied to it.
        QJsonObject missing = complete;
        missing.remove(key);
        try {
            Refinement::fromJson(missing);
            // Reached when reading succeeds despite the gap. An exception of another type is not
            // caught here and fails the test through the framework.
            ADD_FAILURE() << "read without " << key;
        } catch (const JSONCodingError& error) {
            EXPECT_EQ(error.code(), JSONCodingError::Code::keyNotFound) << key;
            EXPECT_EQ(error.codingPath(), QString(key));
        }
    }
}

} // namespace
