/*
 * Checks how the choices of the filter menu are derived from a list of entries, and that a tag
 * filter tells tags apart by the same rules. Entries are built in memory by one helper and handed
 * to Options::make() along with a set of entry ids, so no model or window takes part. The results
 * are compared as whole ordered lists, which makes the order of the choices part of what is
 * checked.
 */
#include "JournalGlimm/Sidebar/SidebarFilterOptions.h"

#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/Sidebar/EntryFilter.h"
#include "support/EntryStoreFixtures.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using Options = SidebarFilterOptions;

// The serial number gives the entry both its id and its time: made(3) is "e3", three seconds after
// the base time. The defaults describe a voice entry without tags, mood or client.
Entry made(int serial, QStringList tags = {}, std::optional<QString> mood = std::nullopt,
           EntrySource source = EntrySource::voice, std::optional<QString> client = std::nullopt)
{
    Entry entry = EntryStoreFixtures::sampleEntry(QStringLiteral("e%1").arg(serial),
                                                  EntryStoreFixtures::march14(8).addSecs(serial));
    entry.tags = std::move(tags);
    entry.mood = std::move(mood);
    entry.source = source;
    entry.client = std::move(client);
    return entry;
}

// The same word in two encodings: é as one code point, and e followed by a combining accent.
// QString compares them as different, so treating them as one tag takes normalization.
const QString composedCafe = QStringLiteral("caf\u00E9");
const QString decomposedCafe = QStringLiteral("cafe\u0301");

} // namespace

TEST(SidebarFilterOptionsTest, AnEmptyJournalOffersBothKindsWithZeroAndNothingElse)
{
    const Options options = Options::make({}, {});
    EXPECT_EQ(options.sources, (QList<Options::Source>{{EntrySource::voice, 0}, {EntrySource::text, 0}}));
    EXPECT_TRUE(options.origins.isEmpty());
    EXPECT_TRUE(options.tags.isEmpty());
    EXPECT_TRUE(options.moods.isEmpty());
}

TEST(SidebarFilterOptionsTest, EachLiveEntryCountsOncePerTagMoodKindAndOrigin)
{
    // Has a tag, mood, kind and client that live entries use too. If it were counted, "work",
    // "happy", text and web would each be one higher.
    Entry deleted =
        made(9, {QStringLiteral("work")}, QStringLiteral("happy"), EntrySource::text, QStringLiteral("web"));
    deleted.deleted = true;
    // The first entry repeats "work", which still counts once, beside a separate "Work". The empty
    // tag of the third entry yields no choice.
    const QList<Entry> entries{
        made(1, {QStringLiteral("work"), QStringLiteral("work"), QStringLiteral("Work")},
             QStringLiteral(" Happy "), EntrySource::voice, QStringLiteral("web")),
        made(2, {composedCafe}, QStringLiteral("senang"), EntrySource::text, QStringLiteral("mcp")),
        made(3, {decomposedCafe, QString()}, QStringLiteral("rainy Day"), EntrySource::voice,
             QStringLiteral("mac")),
        made(4, {}, QStringLiteral("   "), EntrySource::voice, std::nullopt),
        made(5, {}, std::nullopt, EntrySource::voice, QStringLiteral("unknown")),
        deleted,
    };
    // The ids name e3 and e4. The client "mac" makes e3 an entry of another Mac, while e4 has no
    // client and counts as synced. The client "unknown" of e5 gives no origin, so five live
    // entries yield four origins.
    const Options options = Options::make(entries, {QStringLiteral("e3"), QStringLiteral("e4")});
    EXPECT_EQ(options.sources, (QList<Options::Source>{{EntrySource::voice, 4}, {EntrySource::text, 1}}));
    EXPECT_EQ(options.origins, (QList<Options::Origin>{{EntryOrigin::web, 1},
                                                       {EntryOrigin::agent, 1},
                                                       {EntryOrigin::otherMac, 1},
                                                       {EntryOrigin::synced, 1}}));
    // Composed and decomposed accents are one tag; letter case makes two.
    EXPECT_EQ(
        options.tags,
        (QList<Options::Tag>{{composedCafe, 2}, {QStringLiteral("Work"), 1}, {QStringLiteral("work"), 1}}));
    // A known mood in any case or language is one key; others their own
    // trimmed lower-case text; a blank mood is none.
    EXPECT_EQ(options.moods,
              (QList<Options::Mood>{{QStringLiteral("happy"), 2}, {QStringLiteral("rainy day"), 1}}));
}

TEST(SidebarFilterOptionsTest, OnlyTheEightMostUsedTagsAreListedTiesInCodePointOrder)
{
    QList<Entry> entries;
    // Nine names for eight places, so one has to drop out.
    const QStringList names{QStringLiteral("alpha"), QStringLiteral("Beta"),       QStringLiteral("gamma"),
                            QStringLiteral("delta"), QStringLiteral("\U0001F600"), QStringLiteral("\uFB01x"),
                            QStringLiteral("zeta"),  QStringLiteral("eta"),        QStringLiteral("theta")};
    int serial = 0;
    for (const QString& name : names) {
        entries.append(made(++serial, {name}));
    }
    // A second use lifts "theta" to 2 and to the top. The others tie at 1: "Beta" leads them
    // because capitals have lower code points, and the emoji, with the highest, is the ninth and
    // is cut. In UTF-16 order its surrogate 0xD83D would come before 0xFB01 and push out the other
    // name.
    entries.append(made(++serial, {QStringLiteral("theta")}));
    const Options options = Options::make(entries, {});
    QStringList listed;
    for (const Options::Tag& tag : options.tags) {
        listed.append(tag.name);
    }
    // U+FB01 sorts before U+1F600 by code point, though not in UTF-16.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("theta"), QStringLiteral("Beta"), QStringLiteral("alpha"),
                                   QStringLiteral("delta"), QStringLiteral("eta"), QStringLiteral("gamma"),
                                   QStringLiteral("zeta"), QStringLiteral("\uFB01x")}));
}

TEST(SidebarFilterOptionsTest, ATagFilterKeepsEntriesOfEitherSpelling)
{
    const EntryFilter filter = EntryFilter::tag(composedCafe);
    // The filter is made from the composed form, so the second round passes only if both sides are
    // normalized alike.
    for (const QString& spelling : {composedCafe, decomposedCafe}) {
        EXPECT_TRUE(filter.keeps(made(1, {spelling}), std::nullopt, {}));
    }
    // Normalizing does not strip accents, and letter case still matters, as it does in the counted
    // choices.
    EXPECT_FALSE(filter.keeps(made(1, {QStringLiteral("cafe")}), std::nullopt, {}));
    EXPECT_FALSE(
        EntryFilter::tag(QStringLiteral("work")).keeps(made(1, {QStringLiteral("Work")}), std::nullopt, {}));
}

} // namespace jg
