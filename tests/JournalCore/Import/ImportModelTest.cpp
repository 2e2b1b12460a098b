/*
 * Checks the plain values that describe an import, without a library or an export on disk. Values
 * are built by hand and compared with literal text, so a changed word, separator or plural fails
 * here. The tests follow the values through their use: names of formats and problem kinds, items
 * and their media, the plan made beforehand, the report made afterwards, and the errors that end
 * an import. They share no state and can run in any order.
 */
#include "JournalCore/Import/ImportModel.h"

#include <gtest/gtest.h>
#include <QSet>

namespace jg {

namespace {

using Kind = ImportProblem::Kind;

// Names are checked in both directions, and near misses must give no value rather than a guess.
TEST(ImportModelTest, FormatsAndKindsAreBuiltFromTheirExactCaseNames)
{
    // For both formats the provider is the raw name in lower case, and the key prefix equals the
    // provider. Since they differ by case alone, the two must not be mixed up in stored data.
    const struct {
        ImportFormat format;
        const char* raw;
        const char* displayName;
        const char* provider;
    } formats[] = {
        {ImportFormat::dayOne, "dayOne", "Day One", "dayone"},
        {ImportFormat::appleJournal, "appleJournal", "Apple Journal", "applejournal"},
    };
    for (const auto& row : formats) {
        EXPECT_EQ(ImportFormats::rawValue(row.format), row.raw);
        EXPECT_EQ(ImportFormats::fromRawValue(row.raw), row.format);
        EXPECT_EQ(ImportFormats::displayName(row.format), row.displayName);
        EXPECT_EQ(ImportFormats::provider(row.format), row.provider);
        EXPECT_EQ(ImportFormats::keyPrefix(row.format), row.provider);
    }
    // Going there and back over all kinds fails if two kinds share a name or one cannot be read
    // again, without repeating the names here.
    for (const ImportProblemKind kind : ImportProblemKinds::allCases) {
        EXPECT_EQ(ImportProblemKinds::fromRawValue(ImportProblemKinds::rawValue(kind)), kind);
    }
    EXPECT_EQ(ImportProblemKinds::rawValue(Kind::missingPhoto), "missingPhoto");
    // "dayone" is a valid provider but no raw value. Case and a leading space count as well.
    for (const char* other : {"DayOne", "dayone", " dayOne", ""}) {
        EXPECT_EQ(ImportFormats::fromRawValue(other), std::nullopt) << other;
    }
    for (const char* other : {"MissingPhoto", "missingphoto", "missingPhoto "}) {
        EXPECT_EQ(ImportProblemKinds::fromRawValue(other), std::nullopt) << other;
    }
}

TEST(ImportModelTest, ProblemMessagesPlaceTheDetailAndPrefixTheItem)
{
    // Each row gets the same detail, so the expected text shows where the kind puts it. An empty
    // entry leaves it out.
    const struct {
        Kind kind;
        const char* message;
    } cases[] = {
        {Kind::missingPhoto, "photo not in the export (IMG_1.jpg)"},
        {Kind::missingAudio, "recording not in the export (IMG_1.jpg); imported as written"},
        {Kind::unsupportedMedia, "not imported: IMG_1.jpg"},
        {Kind::extraAudio, "only the first recording was kept (IMG_1.jpg more)"},
        {Kind::emptyEntry, "empty, skipped"},
        {Kind::unreadableEntry, "could not be read, skipped (IMG_1.jpg)"},
        {Kind::noMedia, "no media folders next to the JSON file: IMG_1.jpg not imported"},
        {Kind::photoFailed, "photo could not be added (IMG_1.jpg)"},
        {Kind::entryFailed, "could not be imported (IMG_1.jpg)"},
        {Kind::indexNotSaved,
         "the import index could not be saved (IMG_1.jpg); importing again may duplicate entries"},
        {Kind::indexUnreadable,
         "the import index could not be read (IMG_1.jpg); entries imported before may be imported again"},
    };
    // A kind added without a row here fails at once instead of going untested.
    ASSERT_EQ(std::size(cases), std::size(ImportProblemKinds::allCases));
    for (const auto& c : cases) {
        // Without an item the message stands alone; with one, the same message follows the item
        // and a colon.
        const ImportProblem whole{c.kind, QString(), QStringLiteral("IMG_1.jpg")};
        EXPECT_EQ(whole.message(), c.message);
        ImportProblem ofItem = whole;
        ofItem.item = QStringLiteral("2024-05-01 Walk");
        EXPECT_EQ(ofItem.message(), QStringLiteral("2024-05-01 Walk: ") + c.message);
    }

    // The count goes into the text, so 2 and "video" become "2 videos", while the number and the
    // bare word are also kept in fields of their own.
    const ImportProblem unsupported =
        ImportProblem::unsupported(2, QStringLiteral("video"), "2024-05-01 Walk");
    EXPECT_EQ(unsupported,
              (ImportProblem{Kind::unsupportedMedia, "2024-05-01 Walk", "2 videos", 2, "video"}));
    EXPECT_EQ(unsupported.message(), "2024-05-01 Walk: not imported: 2 videos");
}

TEST(ImportModelTest, ProblemsHashConsistentlyWithEquality)
{
    const ImportProblem photo{Kind::missingPhoto, "2024-05-01 Walk", "a.jpg"};
    ImportProblem otherCount = ImportProblem::unsupported(1, "video", "x");
    // Copied and changed by hand, so the detail text stays the same and the count alone makes the
    // two differ.
    ImportProblem sameDetailOtherCount = otherCount;
    sameDetailOtherCount.count = 2;
    // Four values go in and the copy of the first folds into it, which leaves 3.
    const QSet<ImportProblem> problems{photo, ImportProblem(photo), otherCount, sameDetailOtherCount};
    EXPECT_EQ(problems.size(), 3);
    // Equal values must hash alike under the same seed, or a QSet would keep both.
    EXPECT_EQ(qHash(photo, 7), qHash(ImportProblem(photo), 7));
}

TEST(ImportModelTest, OnlyFoundMediaMakeVoiceItemsAndAvailablePhotos)
{
    ImportItem item;
    // The export names a recording but no file was found. Such an item counts as written until the
    // url is set.
    item.audio = ImportMedia{QStringLiteral("rec.m4a"), std::nullopt};
    EXPECT_FALSE(item.isVoice());
    item.audio->url = QStringLiteral("/export/audios/rec.m4a");
    EXPECT_TRUE(item.isVoice());

    const ImportMedia first{"1.jpg", QStringLiteral("/export/1.jpg")};
    const ImportMedia third{"3.jpg", QStringLiteral("/export/3.jpg")};
    // The gap is in the middle, so the result shows both that it is dropped and that the order of
    // the others stays.
    item.photos = {first, ImportMedia{"2.jpg", std::nullopt}, third};
    EXPECT_EQ(item.availablePhotos(), (QList<ImportMedia>{first, third}));
}

TEST(ImportModelTest, ItemsCompareTimesByInstantAndZonesById)
{
    ImportItem berlin;
    berlin.createdAt = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);
    berlin.timeZone = QTimeZone("Europe/Berlin");
    ImportItem same = berlin;
    // The same instant on another clock: 10:00 UTC is 19:00 in Tokyo.
    same.createdAt = berlin.createdAt.toTimeZone(QTimeZone("Asia/Tokyo"));
    same.timeZone = QTimeZone("Europe/Berlin");
    EXPECT_EQ(berlin, same);
    // Paris keeps Berlin's offsets all year, but it is another zone.
    same.timeZone = QTimeZone("Europe/Paris");
    EXPECT_NE(berlin, same);
}

TEST(ImportModelTest, PlanSummariesCountEntriesPhotosAndWhatWasImportedBefore)
{
    // The transcribed count is set but does not show in the summary.
    ImportPlan example{ImportFormat::dayOne};
    example.entries = 12;
    example.textEntries = 10;
    example.voiceEntries = 2;
    example.photos = 5;
    example.transcribedVoiceEntries = 2;
    example.alreadyImported = 3;
    // One of each gives "1 entry" and "1 photo", while 0 takes the plural. The part about earlier
    // imports is left out when there were none.
    ImportPlan singular{ImportFormat::appleJournal};
    singular.entries = 1;
    singular.textEntries = 1;
    singular.photos = 1;

    EXPECT_EQ(ImportPlan{ImportFormat::appleJournal}.summary(), "0 entries: 0 written, 0 voice · 0 photos");
    EXPECT_EQ(example.summary(), "12 entries: 10 written, 2 voice · 5 photos · 3 already imported");
    EXPECT_EQ(singular.summary(), "1 entry: 1 written, 0 voice · 1 photo");
}

TEST(ImportModelTest, ReportSummariesFollowTheCreatedCount)
{
    // A cancelled run changes the opening words even when nothing was created.
    ImportReport stopped{ImportFormat::dayOne};
    stopped.cancelled = true;
    EXPECT_EQ(stopped.summary(), "Stopped after 0 entries: 0 written, 0 voice · 0 photos");

    ImportReport failing{ImportFormat::dayOne};
    // created() is the number of these ids, 3 here, and not a counter kept beside them.
    failing.createdIDs = {"2024-05-01_100000_abcde", "2024-05-02_100000_abcde", "2024-05-03_100000_abcde"};
    failing.textEntries = 2;
    failing.voiceEntries = 1;
    failing.photos = 4;
    failing.failed = 2;
    EXPECT_EQ(failing.created(), 3);
    EXPECT_EQ(failing.summary(), "Imported 3 entries: 2 written, 1 voice · 4 photos · 2 failed");

    // The entry word follows the ids created, not the written and voice counts.
    ImportReport everything{ImportFormat::appleJournal};
    everything.createdIDs = {"2024-05-01_100000_abcde"};
    // Does not fit the single id on purpose: "1 entry" next to "2 written" shows which number the
    // word follows.
    everything.textEntries = 2;
    everything.photos = 1;
    everything.alreadyImported = 1;
    everything.failed = 1;
    EXPECT_EQ(everything.summary(),
              "Imported 1 entry: 2 written, 0 voice · 1 photo · 1 already imported · 1 failed");
}

TEST(ImportModelTest, PlansAndReportsCompareEveryField)
{
    ImportPlan plan{ImportFormat::dayOne};
    ImportPlan withProblem = plan;
    withProblem.problems.append(ImportProblem{Kind::emptyEntry, "2024-05-01"});
    EXPECT_NE(plan, withProblem);
    EXPECT_NE(plan, ImportPlan{ImportFormat::appleJournal});

    ImportReport report{ImportFormat::dayOne};
    // A copy with one field changed must no longer be equal, so that a field left out of the
    // comparison is noticed.
    ImportReport withNewest = report;
    withNewest.newestID = QStringLiteral("2024-05-01_100000_abcde");
    EXPECT_NE(report, withNewest);
    EXPECT_EQ(report, ImportReport{ImportFormat::dayOne});
}

TEST(ImportModelTest, ErrorsDescribeThemselvesAndKeepAStableCode)
{
    // The code stays the same for both formats when no entries are found, but the advice in the
    // description differs.
    const struct {
        ImportError error;
        const char* code;
        const char* description;
    } cases[] = {
        {ImportError::notFound("/tmp/export"), "notFound", "Not found: /tmp/export"},
        {ImportError::unsupportedFile("notes.txt"), "unsupportedFile",
         "Not an export this importer can read: notes.txt"},
        {ImportError::unzipFailed("truncated"), "unzipFailed", "Could not unpack the zip file: truncated"},
        {ImportError::noEntries(ImportFormat::dayOne), "noEntries",
         "No Day One entries found. Choose the JSON export (a .zip or .json file) from Day One \u25B8 "
         "Export."},
        {ImportError::noEntries(ImportFormat::appleJournal), "noEntries",
         "No Apple Journal entries found. Choose the exported folder (or its .zip) with the Entries folder "
         "inside."},
        {ImportError::unreadable("bad JSON"), "unreadable", "The export could not be read: bad JSON"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.codeName(), c.code);
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.description));
        // what() must give the same text in UTF-8, including the arrow, which is not ASCII.
        EXPECT_STREQ(c.error.what(), c.description);
    }
    // Equality takes in the case, its text and its format: the same "a" under another case is
    // another error.
    EXPECT_EQ(ImportError::notFound("a"), ImportError::notFound("a"));
    EXPECT_NE(ImportError::notFound("a"), ImportError::notFound("b"));
    EXPECT_NE(ImportError::notFound("a"), ImportError::unreadable("a"));
    EXPECT_NE(ImportError::noEntries(ImportFormat::dayOne),
              ImportError::noEntries(ImportFormat::appleJournal));
}

} // namespace

} // namespace jg
