// The weekly reflections of a library on disk: the folder made by the first
// save, ids checked before anything is written, revisions, what the listing
// leaves out, backup recovery, and files another tool may have left that
// must never cost the other weeks or the only copy of a week.
#include "JournalCore/Reflections/ReflectionStore.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Reflections/ReflectionMarkdown.h"
#include "support/ThrownError.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace jg {

namespace {

QDateTime storedAt(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// The dates are those of 2026-W52 whatever id is given. Tests save other ids with them, so saving
// does not require the dates to match the id.
Reflection storedWeek(const QString& id, const QString& text = QStringLiteral("A quiet week."))
{
    return Reflection(id, QStringLiteral("2026-12-21"), QStringLiteral("2026-12-27"),
                      storedAt("2026-12-28T08:00:00.000Z"), std::nullopt, 1, QStringLiteral("mac"),
                      QStringLiteral("en"), QStringLiteral("deepseek"), {QStringLiteral("E1")}, text,
                      {QStringLiteral("rest")}, std::nullopt, std::nullopt);
}

class ReflectionStoreTest : public ::testing::Test {
protected:
    QString folder() const { return QDir(library.path()).filePath(QStringLiteral("reflections")); }
    QString file(const QString& name) const { return QDir(folder()).filePath(name); }
    // Writes bytes past the store, as another tool would. The assertion ends just this helper, not
    // the test that called it.
    void put(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(folder());
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // A file that is missing or can't be opened reads as empty, so comparing with expected content
    // also checks that the file exists.
    QByteArray contents(const QString& name) const
    {
        QFile in(file(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Lists nothing when the quarantine folder has not been made yet.
    QStringList quarantined() const { return QDir(file(QStringLiteral(".corrupt"))).entryList(QDir::Files); }
    static QStringList idsOf(const QList<Reflection>& records)
    {
        QStringList ids;
        for (const Reflection& record : records) {
            ids.append(record.id);
        }
        return ids;
    }

    // Must stay above the store: members are initialised in the order of their declaration, and
    // the store takes its path from here.
    QTemporaryDir library;
    ReflectionStore store{library.path()};
};

} // namespace

TEST_F(ReflectionStoreTest, AnEmptyLibraryHasNoneAndTheFirstSaveMakesTheFolderAndBothFiles)
{
    EXPECT_TRUE(store.all().isEmpty());
    EXPECT_TRUE(store.ids().isEmpty());
    EXPECT_EQ(store.load(QStringLiteral("2026-W52")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folder())) << "reading touches nothing";

    const Reflection reflection = storedWeek(QStringLiteral("2026-W52"));
    store.save(reflection);
    EXPECT_EQ(store.jsonURL(QStringLiteral("2026-W52")), file(QStringLiteral("2026-W52.json")));
    EXPECT_EQ(store.load(QStringLiteral("2026-W52")), reflection);
    EXPECT_EQ(QString::fromUtf8(contents(QStringLiteral("2026-W52.md"))),
              ReflectionMarkdown::render(reflection));
    EXPECT_EQ(store.ids(), QSet<QString>{QStringLiteral("2026-W52")});
}

TEST_F(ReflectionStoreTest, OnlyWellFormedIdsAreWritten)
{
    // The four ids are a week with one digit, week 00, an empty id and one that would climb out of
    // the reflections folder, since the id becomes part of the file name.
    for (const QString& id :
         {QStringLiteral("2026-W5"), QStringLiteral("2026-W00"), QString(), QStringLiteral("../2026-W52")}) {
        const JournalError error = test::thrownError([&] { store.save(storedWeek(id)); });
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Storage problem: Invalid reflection id: ") + id);
        test::thrownError([&] { store.saveGenerated(storedWeek(id), storedAt("2027-01-04T08:00:00.000Z")); });
    }
    // Not even the folder exists, so both ways of saving check the id before they touch the disk.
    EXPECT_FALSE(QFileInfo::exists(folder()));
    // Well-formed, though that week does not exist.
    store.save(storedWeek(QStringLiteral("2025-W53")));
    EXPECT_TRUE(store.load(QStringLiteral("2025-W53")).has_value());
}

TEST_F(ReflectionStoreTest, GeneratedTwiceGivesTheSecondRevisionWithTheFirstCreationTime)
{
    const QDateTime first = storedAt("2027-01-04T08:00:00.000Z");
    const QDateTime second = storedAt("2027-01-05T09:30:00.000Z");
    // The record comes in with revision 1 and its own creation time, but the time passed as the
    // second argument replaces the latter.
    const Reflection one =
        store.saveGenerated(storedWeek(QStringLiteral("2026-W53"), QStringLiteral("First.")), first);
    const Reflection two =
        store.saveGenerated(storedWeek(QStringLiteral("2026-W53"), QStringLiteral("Second.")), second);
    EXPECT_EQ(one.revision, 1);
    EXPECT_EQ(one.createdAt, first);
    // The revision is counted up from the stored record, because the one handed in says 1 again.
    // The creation time is likewise carried over from disk, and the new moment goes to updatedAt.
    EXPECT_EQ(two.revision, 2);
    EXPECT_EQ(two.createdAt, first);
    EXPECT_EQ(two.updatedAt, second);
    EXPECT_EQ(store.load(QStringLiteral("2026-W53")), two);
    EXPECT_TRUE(contents(QStringLiteral("2026-W53.md")).contains("Second."));
}

TEST_F(ReflectionStoreTest, TheListingKeepsOnlyWellFormedJsonNamesNewestWeekFirst)
{
    for (const char* id : {"2026-W52", "2027-W01", "2026-W53"}) {
        store.save(storedWeek(QString::fromLatin1(id)));
    }
    // The content is a valid record, so a file left out below can be left out for its name alone.
    const QByteArray valid = JSONCoding::encode(storedWeek(QStringLiteral("2026-W50")));
    for (const char* name :
         {"2026-W50.json.bak", "notes.json", "2026-W5.json", "2026-W50.JSON", "2026-W50.md"}) {
        put(QString::fromLatin1(name), valid);
    }
    // Uses the name DurableFile itself gives a temporary file, so a leftover from an interrupted
    // write is covered too. The folder is stripped because put adds it again.
    put(QFileInfo(DurableFile::temporaryURL(file(QStringLiteral("2026-W49.json")))).fileName(), valid);
    // Holds another week's record.
    put(QStringLiteral("2026-W48.json"), JSONCoding::encode(storedWeek(QStringLiteral("2026-W47"))));

    EXPECT_EQ(idsOf(store.all()), (QStringList{"2027-W01", "2026-W53", "2026-W52"}));
    // The ids come from the file names, so 2026-W48 is among them, while all() and load() open the
    // file, find the id 2026-W47 inside and leave it out.
    EXPECT_EQ(store.ids(), (QSet<QString>{"2027-W01", "2026-W53", "2026-W52", "2026-W48"}));
    EXPECT_EQ(store.load(QStringLiteral("2026-W48")), std::nullopt);
}

TEST_F(ReflectionStoreTest, ABrokenFileStaysUnlessItsBackupRecoversIt)
{
    const QByteArray whole = JSONCoding::encode(storedWeek(QStringLiteral("2026-W52")));
    // Half of the JSON can't be parsed, and no backup exists yet. Reading must then leave the
    // bytes where they are, as they may be all that is left of the week.
    put(QStringLiteral("2026-W52.json"), whole.left(whole.size() / 2));
    EXPECT_TRUE(store.all().isEmpty());
    EXPECT_EQ(contents(QStringLiteral("2026-W52.json")), whole.left(whole.size() / 2));
    EXPECT_TRUE(quarantined().isEmpty());

    put(QStringLiteral("2026-W52.json.bak"), whole);
    // With a readable backup, load returns its record, puts its bytes back in the main file and
    // moves the broken file to quarantine.
    EXPECT_EQ(store.load(QStringLiteral("2026-W52")), storedWeek(QStringLiteral("2026-W52")));
    EXPECT_EQ(contents(QStringLiteral("2026-W52.json")), whole);
    EXPECT_EQ(quarantined().size(), 1);
}

TEST_F(ReflectionStoreTest, FilesFromElsewhereCostOnlyTheirOwnWeek)
{
    store.save(storedWeek(QStringLiteral("2026-W40")));
    // Left without its closing brace, so the next line can add entry ids of the wrong type,
    // numbers in place of strings.
    const QByteArray head = R"({"id":"2026-W41","weekStart":"2026-10-05","weekEnd":"2026-10-11",)"
                            R"("createdAt":"2026-10-12T08:00:00Z")";
    put(QStringLiteral("2026-W41.json"), head + R"(,"entryIDs":[1,2]})");
    // Brackets nested 5000 deep go past the depth Qt's JSON parser accepts.
    put(QStringLiteral("2026-W42.json"), QByteArray(5000, '[') + QByteArray(5000, ']'));
    // In a raw string the escapes reach the file as typed, and the JSON decoder turns them into a
    // null character and a line break.
    put(QStringLiteral("2026-W43.json"), R"({"id":"2026-W43","weekStart":"2026-10-19\u0000\n","weekEnd":"x",)"
                                         R"("createdAt":"2026-10-26T08:00:00Z"})");
    // The text alone is maxFileBytes long, so with the other keys the file exceeds the limit.
    put(QStringLiteral("2026-W44.json"),
        R"({"id":"2026-W44","weekStart":"a","weekEnd":"b","createdAt":"2026-11-02T08:00:00Z","text":")" +
            QByteArray(ReflectionStore::maxFileBytes, 'x') + R"("})");
    EXPECT_EQ(idsOf(store.all()), QStringList{QStringLiteral("2026-W40")});
    // All five files have well-formed names, so their ids are listed although four of them can't
    // be loaded.
    EXPECT_EQ(store.ids().size(), 5);
}

// A week whose file no longer reads used to be written over with a first
// revision, losing the only copy of its earlier reflection.
TEST_F(ReflectionStoreTest, GeneratingOverAnUnreadableFileKeepsItInQuarantineFirst)
{
    // Breaks off in the middle of a string, and there is no backup beside it, so recovery can't
    // help.
    const QByteArray broken = "{\"id\": \"2026-W52\", \"text\": \"the only copy";
    put(QStringLiteral("2026-W52.json"), broken);
    const QDateTime now = storedAt("2027-01-04T08:00:00.000Z");
    const Reflection stored = store.saveGenerated(storedWeek(QStringLiteral("2026-W52")), now);
    // With nothing readable to count from, the week starts again at revision 1 and with a new
    // creation time.
    EXPECT_EQ(stored.revision, 1);
    EXPECT_EQ(stored.createdAt, now);
    EXPECT_EQ(store.load(QStringLiteral("2026-W52")), stored);
    ASSERT_EQ(quarantined().size(), 1);
    QFile kept(QDir(file(QStringLiteral(".corrupt"))).filePath(quarantined().first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
}

// Differs from broken content: there the bytes were read and could be set aside, while here it is
// unknown what the file holds, so nothing may replace or move it.
TEST_F(ReflectionStoreTest, AFileThatCannotBeReadNowFailsTheSaveAndStaysAsItIs)
{
    // A read error that is not a missing file (a folder in the file's place
    // reads as EISDIR, also for root, which permissions would not stop).
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("2026-W52.json"))));
    const JournalError error = test::thrownError([&] {
        store.saveGenerated(storedWeek(QStringLiteral("2026-W52")), storedAt("2027-01-04T08:00:00.000Z"));
    });
    EXPECT_EQ(error.kind(), JournalError::Kind::storage);
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("2026-W52.json"))).isDir());
    EXPECT_TRUE(quarantined().isEmpty());
    // The Markdown file is missing too, so the failure comes before either file is written and the
    // pair can't drift apart.
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("2026-W52.md"))));
    EXPECT_EQ(store.load(QStringLiteral("2026-W52")), std::nullopt) << "reading never throws";
}

} // namespace jg
