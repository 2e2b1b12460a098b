// Which version of an entry's words the page shows, whether it offers the
// switch to the raw text, and how many words it counts.
#include "JournalGlimm/EntryPage/DisplayTextCache.h"

#include "JournalCore/Entries/Entry.h"

#include <gtest/gtest.h>
#include <optional>

namespace jg {

namespace {

Entry withTexts(const QString& raw, const std::optional<QString>& tidy)
{
    Entry entry;
    entry.transcript.raw = raw;
    entry.transcript.tidy = tidy;
    return entry;
}

} // namespace

TEST(DisplayTextCacheTest, ShowsTheTidyTextAndOffersTheSwitchOnlyWhenTheVersionsReadDifferently)
{
    struct Case {
        const char* name;
        QString raw;
        std::optional<QString> tidy;
        QString text;
        bool differs;
    };
    const Case cases[] = {
        {"tidy padded with spaces", "Hi", " Hi ", "Hi", false},
        {"tidy padded with line breaks", "Hi\n", "\nHi\n\n", "Hi", false},
        {"blank tidy falls back to the raw text", " Raw words ", " \n ", " Raw words ", false},
        {"no tidy text", "Raw words", std::nullopt, "Raw words", false},
        {"empty raw text", "", "Typed later", "Typed later", false},
        {"a tidied version", "so um hi", "Hi.", "Hi.", true},
    };
    for (const Case& each : cases) {
        DisplayTextCache cache;
        cache.update(withTexts(each.raw, each.tidy));
        EXPECT_EQ(cache.text(), each.text) << each.name;
        EXPECT_EQ(cache.tidyDiffersFromRaw(), each.differs) << each.name;
    }
}

TEST(DisplayTextCacheTest, CountsRunsBetweenWhiteSpaceAndRecountsOnlyAfterTheTextChanged)
{
    DisplayTextCache cache;
    Entry entry = withTexts(QStringLiteral("a  b\nc"), std::nullopt);
    cache.update(entry);
    EXPECT_EQ(cache.wordCount(), 3);

    // A new title or stage is no new text.
    entry.title = QStringLiteral("Title");
    entry.pipeline.stage = PipelineStage::failed;
    cache.update(entry);
    EXPECT_EQ(cache.wordCount(), 3);

    entry.transcript.tidy = QStringLiteral("  ");
    cache.update(entry);
    EXPECT_EQ(cache.wordCount(), 3) << "a blank tidy text shows the raw text";
    entry.transcript.tidy = QStringLiteral("one");
    cache.update(entry);
    EXPECT_EQ(cache.wordCount(), 1);
    cache.update(withTexts(QString(), std::nullopt));
    EXPECT_EQ(cache.wordCount(), 0);
}

} // namespace jg
