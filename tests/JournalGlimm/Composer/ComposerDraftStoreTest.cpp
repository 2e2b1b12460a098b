/*
 * Checks how the composer's unsaved text is kept on disk: the exact bytes of the file, what a load
 * makes of good and bad files, and how an older plain-text file gives way to the JSON one. The
 * fixture puts a store on a temporary library folder, and the tests compare the store's answers
 * with the files themselves. Saves are queued, so a test calls load() or flush(), or destroys the
 * store, before it looks at what a save wrote. The failure test at the end builds its own store
 * over a disk with limited room.
 */
#include "JournalGlimm/Composer/ComposerDraftStore.h"

#include "JournalCore/Files/DurableFile.h"
#include "support/FillingDisk.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {

namespace {

// A whole second, so it comes back from a save unchanged and can be compared with the loaded date
// directly.
const QDateTime noonUTC(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc());

// A missing file and an empty one both give an empty array, so a match with non-empty bytes also
// proves that the file is there.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folder first, because the store itself creates nothing before a save. A failed
// ASSERT leaves only this helper; the calling test runs on.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class ComposerDraftStoreTest : public ::testing::Test {
protected:
    QTemporaryDir library;
    // Declared after the folder it lives in, so it is destroyed first and a save still queued
    // lands while the folder exists.
    ComposerDraftStore store{library.path()};
};

} // namespace

TEST_F(ComposerDraftStoreTest, WritesCompactSortedJSONWithWholeSecondUTCDates)
{
    // The zone row is worked out as 19:00:05 at 7 * 3600 s east of UTC, which is 12:00:05Z. The
    // fraction row loses its 750 ms on the way to disk, so the loaded date is noonUTC and not the
    // date that was passed in.
    const struct {
        const char* name;
        QString text;
        std::optional<QDateTime> date;
        QByteArray file;
        std::optional<QDateTime> loadedDate;
    } cases[] = {
        {"no date", QStringLiteral("Hi"), std::nullopt, R"({"text":"Hi"})", std::nullopt},
        {"fraction dropped", QStringLiteral("Hi"), noonUTC.addMSecs(750),
         R"({"date":"2025-03-14T12:00:00Z","text":"Hi"})", noonUTC},
        {"local time written in UTC", QStringLiteral("Hi"),
         QDateTime(QDate(2025, 3, 14), QTime(19, 0, 5), QTimeZone(7 * 3600)),
         R"({"date":"2025-03-14T12:00:05Z","text":"Hi"})", noonUTC.addSecs(5)},
        {"kept exactly as typed", QStringLiteral("  one\n\ttwo \u00e9/ "), std::nullopt,
         "{\"text\":\"  one\\n\\ttwo \xc3\xa9/ \"}", std::nullopt},
        {"empty text", QString(), std::nullopt, R"({"text":""})", std::nullopt},
    };
    for (const auto& c : cases) {
        // The rows share one store, so the undated row after the dated ones also shows that no
        // date is carried over from the save before.
        store.save(c.text, c.date);
        // The load comes before the look at the file: it waits for the queued save, which
        // contents() does not.
        const std::optional<ComposerDraftStore::Saved> loaded = store.load();
        EXPECT_EQ(contents(store.url()), c.file) << c.name;
        ASSERT_TRUE(loaded.has_value()) << c.name;
        EXPECT_EQ(loaded->text, c.text) << c.name;
        EXPECT_EQ(loaded->date, c.loadedDate) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(DurableFile::backupURL(store.url()))) << "no backup copy is kept";
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    EXPECT_EQ(QDir(QFileInfo(store.url()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("composer.json")})
        << "no temporary file is left";
}

TEST_F(ComposerDraftStoreTest, ALoadRightAfterSavesSeesTheLastOneWithTheFilesTime)
{
    EXPECT_FALSE(store.exists());
    EXPECT_EQ(store.load(), std::nullopt);
    store.flush();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(store.url()).path()))
        << "nothing touches the disk before a save";

    // The saves are queued with no wait between them; the load has to answer with "draft 20" and
    // not with one that happened to be on disk.
    for (int i = 1; i <= 20; ++i) {
        store.save(QStringLiteral("draft %1").arg(i), noonUTC);
    }
    const std::optional<ComposerDraftStore::Saved> loaded = store.load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->text, QStringLiteral("draft 20"));
    // The time of saving is the file's own modification time in UTC, not a value stored in the
    // JSON.
    EXPECT_EQ(loaded->savedAt, QFileInfo(store.url()).lastModified().toUTC());
    EXPECT_TRUE(store.exists());

    store.remove();
    // No flush in between: the removal has to show in the very next call.
    EXPECT_FALSE(store.exists());
    EXPECT_EQ(store.load(), std::nullopt);
}

TEST_F(ComposerDraftStoreTest, ASaveQueuedBeforeTheStoreGoesStillLands)
{
    auto shortLived = std::make_unique<ComposerDraftStore>(library.path());
    // The path is taken now, because the store is gone when the file is read.
    const QString url = shortLived->url();
    shortLived->save(QStringLiteral("last words"), std::nullopt);
    // Nothing has waited for the save yet, so the destructor has to finish it.
    shortLived.reset();
    EXPECT_EQ(contents(url), R"({"text":"last words"})");
}

TEST_F(ComposerDraftStoreTest, TheLegacyTextIsReadUntilTheFirstSaveReplacesIt)
{
    // The older format is bare text: the whole file, line break included, is the draft, and there
    // is no date to load.
    put(store.legacyURL(), "older draft\nsecond line");
    EXPECT_TRUE(store.exists());
    const std::optional<ComposerDraftStore::Saved> legacy = store.load();
    ASSERT_TRUE(legacy.has_value());
    EXPECT_EQ(legacy->text, QStringLiteral("older draft\nsecond line"));
    EXPECT_EQ(legacy->date, std::nullopt);
    EXPECT_EQ(legacy->savedAt, QFileInfo(store.legacyURL()).lastModified().toUTC());

    // The first save both writes the JSON file and deletes the legacy one.
    store.save(QStringLiteral("newer"), std::nullopt);
    store.flush();
    EXPECT_TRUE(QFileInfo::exists(store.url()));
    EXPECT_FALSE(QFileInfo::exists(store.legacyURL()));

    // With both files present, remove() has to delete both; a legacy file left behind would keep
    // exists() true and bring old text back.
    put(store.legacyURL(), "stray");
    store.remove();
    EXPECT_FALSE(QFileInfo::exists(store.url()));
    EXPECT_FALSE(QFileInfo::exists(store.legacyURL()));
    EXPECT_FALSE(store.exists());
}

TEST_F(ComposerDraftStoreTest, AnUndecodableDraftLoadsAsNoneWithoutFallingBackToTheLegacyText)
{
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"not JSON", "{\"text\":"},
        {"not an object", R"(["Hi"])"},
        {"no text", R"({"date":"2025-03-14T12:00:00Z"})"},
        {"text not a string", R"({"text":42})"},
        {"date with a fraction", R"({"date":"2025-03-14T12:00:00.5Z","text":"Hi"})"},
        {"date with an offset", R"({"date":"2025-03-14T12:00:00+07:00","text":"Hi"})"},
        {"date without a zone", R"({"date":"2025-03-14T12:00:00","text":"Hi"})"},
        {"date out of range", R"({"date":"2025-13-14T12:00:00Z","text":"Hi"})"},
        {"date not a string", R"({"date":1741953600,"text":"Hi"})"},
        {"trailing garbage", R"({"text":"Hi"}x)"},
    };
    // The legacy file stays in place for all the rows, so a load of nullopt shows that a JSON file
    // that is present but unreadable still takes precedence over it.
    put(store.legacyURL(), "legacy text");
    for (const auto& c : cases) {
        put(store.url(), c.file);
        EXPECT_EQ(store.load(), std::nullopt) << c.name;
        EXPECT_EQ(contents(store.url()), c.file) << c.name << ": the bad file is left alone";
    }

    // What the reader does take beside the written form.
    put(store.url(), R"({"date":null,"extra":[1],"text":"Hi"})");
    // A null date counts as no date and an unknown key is ignored, while a date of another wrong
    // type refuses the whole draft, as in the rows above.
    const std::optional<ComposerDraftStore::Saved> loaded = store.load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->text, QStringLiteral("Hi"));
    EXPECT_EQ(loaded->date, std::nullopt);
}

TEST_F(ComposerDraftStoreTest, ALegacyFileThatIsNotUTF8LoadsAsNone)
{
    // The byte E9 opens a multi-byte sequence in UTF-8 and the space after it cannot continue one,
    // so decoding fails. exists() looks only for the file, which is why it is true while load()
    // gives nothing.
    put(store.legacyURL(), QByteArray("caf\xe9 au lait"));
    EXPECT_TRUE(store.exists());
    EXPECT_EQ(store.load(), std::nullopt);
}

TEST(ComposerDraftStoreFailureTest, AFailedSaveIsLoggedOnceAndKeepsThePreviousDraft)
{
    QTemporaryDir library;
    // Encoded with the same text and date as the first save, so the disk has room for exactly that
    // file.
    const QByteArray first = ComposerDraftStore::encode(QStringLiteral("kept"), noonUTC);
    // Room for the first draft's bytes only: the next write fills the disk.
    ComposerDraftStore store(library.path(), std::make_shared<FillingDisk>(first.size()));
    test::LogRecorder log;
    store.save(QStringLiteral("kept"), noonUTC);
    // The first draft has to be on disk before the failing save is queued, so that there is
    // something for the failure to leave intact.
    store.flush();
    store.save(QStringLiteral("lost to a full disk"), noonUTC);
    // The load also waits for the failing save, so its log line is written before the log is read.
    const std::optional<ComposerDraftStore::Saved> loaded = store.load();

    const QStringList failures = log.linesStartingWith(QStringLiteral("draft save failed: "));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_FALSE(failures.first().contains(QStringLiteral("lost to a full disk")))
        << "no entry text in the log";
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->text, QStringLiteral("kept"));
    EXPECT_EQ(loaded->date, noonUTC);
}

} // namespace jg
