/*
 * Checks how `VoiceMemosIndex` is stored as a JSON file below a library root, using a temporary
 * library for each test. Saved indexes are read back and compared both as values and as bytes, so
 * the layout of the file is fixed too. A file that does not exist or cannot be decoded must read
 * as a fresh index, and the undecodable one is also moved to `imports/.corrupt`. A failed save
 * must keep the former file.
 */
#include "JournalCore/Import/VoiceMemosIndex.h"

#include "support/FillingDisk.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace jg {

namespace {

// A whole second in UTC, since dates with a fraction or an offset are refused on reading and could
// not make the round trip.
const QDateTime firstLook = QDateTime::fromString(QStringLiteral("2024-05-01T08:16:02Z"), Qt::ISODate);

class VoiceMemosIndexTest : public ::testing::Test {
protected:
    QString root() const { return m_library.path(); }
    QString path() const { return VoiceMemosIndex::url(root()); }

    // `QFile::open` creates no folders, so `imports` is made first; these tests may write before
    // any `save` has run. The file is closed when the helper returns, so its bytes are on disk for
    // the following read.
    void writeFile(const QByteArray& bytes) const
    {
        QDir(root()).mkpath(QStringLiteral("imports"));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Hidden files are listed too, so a quarantined file whose name begins with a dot would still
    // count. If the folder does not exist the list is empty.
    QStringList quarantined() const
    {
        return QDir(root() + QStringLiteral("/imports/.corrupt")).entryList(QDir::Files | QDir::Hidden);
    }

    // Holds both kinds of item: one recording without an entry id and one with it, seen a minute
    // later at 08:17:02.
    static VoiceMemosIndex sample()
    {
        VoiceMemosIndex index;
        index.baselinedFolders = {QStringLiteral("/home/u/Recordings")};
        index.files.insert(VoiceMemosIndex::key(QStringLiteral("Morning.m4a"), 512),
                           {std::nullopt, firstLook});
        index.files.insert(VoiceMemosIndex::key(QStringLiteral("Walk.m4a"), 2048),
                           {QStringLiteral("2024-05-01_081602_abc"), firstLook.addSecs(60)});
        return index;
    }

    QTemporaryDir m_library;
};

TEST_F(VoiceMemosIndexTest, TheKeyIsTheNameABarAndThePlainSize)
{
    EXPECT_EQ(VoiceMemosIndex::key(QStringLiteral("Morning.m4a"), 512), QStringLiteral("Morning.m4a|512"));
}

TEST_F(VoiceMemosIndexTest, WithoutAFileTheIndexIsFreshAndNothingIsWritten)
{
    EXPECT_EQ(VoiceMemosIndex::read(root()), VoiceMemosIndex{});
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(VoiceMemosIndexTest, ASavedIndexReadsBackSortedIndentedAndByteIdenticalOnASecondWrite)
{
    ASSERT_TRUE(sample().save(root()));
    const QByteArray first = fileBytes();
    EXPECT_EQ(VoiceMemosIndex::read(root()), sample());
    // What is saved here was read from the file, so equal bytes show that neither reading nor
    // writing loses or reorders anything.
    ASSERT_TRUE(VoiceMemosIndex::read(root()).save(root()));

    EXPECT_EQ(fileBytes(), first);
    const QString text = QString::fromUtf8(first);
    // Keys come in alphabetical order at both levels: `baselinedFolders`, `files`, `version`
    // outside and `at`, `entryID` within an item.
    EXPECT_LT(text.indexOf(QStringLiteral("\"baselinedFolders\"")),
              text.indexOf(QStringLiteral("\"files\"")));
    EXPECT_LT(text.indexOf(QStringLiteral("\"files\"")), text.indexOf(QStringLiteral("\"version\"")));
    EXPECT_LT(text.indexOf(QStringLiteral("\"at\"")), text.indexOf(QStringLiteral("\"entryID\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n    \"version\": 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"at\": \"2024-05-01T08:16:02Z\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"/home/u/Recordings\"")));
    // The recording left alone has no entry id at all.
    EXPECT_EQ(text.count(QStringLiteral("\"entryID\"")), 1);
    // The second save replaced an existing file, and even that must leave no backup beside it.
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".bak")));
}

TEST_F(VoiceMemosIndexTest, TwoFoldersWithTheSameNameAndSizeShareOneItem)
{
    // The key holds no folder, so a recording of the same name and size in the second folder maps
    // to the same item. The count therefore stays at 2.
    VoiceMemosIndex index = sample();
    index.baselinedFolders.append(QStringLiteral("/media/other/Recordings"));
    ASSERT_TRUE(index.save(root()));
    EXPECT_TRUE(VoiceMemosIndex::read(root()).files.contains(QStringLiteral("Morning.m4a|512")));
    EXPECT_EQ(VoiceMemosIndex::read(root()).files.size(), 2);
}

// A file that is there but does not decode reads as fresh, and is moved aside
// with one line rather than overwritten by the next write.
TEST_F(VoiceMemosIndexTest, AnUndecodableFileReadsFreshAndIsQuarantined)
{
    // Has the same shape as the damaged files below, so those are refused for their one defect and
    // not for lacking an entry id.
    const QByteArray good =
        R"({"version": 1, "baselinedFolders": ["/r"], "files": {"a.m4a|1": {"at": "2024-05-01T08:16:02Z"}}})";
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The last case names the same instant as `firstLook`, 10:16:02 at two hours ahead, but is
    // refused because of how it is written.
    const QList<Case> cases = {
        {"not JSON", "{"},
        {"no version", R"({"baselinedFolders": [], "files": {}})"},
        {"folders of the wrong type", R"({"version": 1, "baselinedFolders": "/r", "files": {}})"},
        {"an item without at", R"({"version": 1, "baselinedFolders": [], "files": {"a.m4a|1": {}}})"},
        {"a fractional date",
         R"({"version": 1, "baselinedFolders": [], "files": {"a.m4a|1": {"at": "2024-05-01T08:16:02.5Z"}}})"},
        {"an offset date",
         R"({"version": 1, "baselinedFolders": [], "files": {"a.m4a|1": {"at": "2024-05-01T10:16:02+02:00"}}})"},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.what);
        // Emptied for each case, so that exactly one quarantined file can be expected every time.
        // The log recorder is new for each case for the same reason.
        QDir(root() + QStringLiteral("/imports/.corrupt")).removeRecursively();
        writeFile(bad.bytes);
        test::LogRecorder log;

        EXPECT_EQ(VoiceMemosIndex::read(root()), VoiceMemosIndex{});

        EXPECT_FALSE(QFile::exists(path()));
        EXPECT_EQ(quarantined().size(), 1);
        // Only the beginning of the line is compared, because the reason follows the colon and
        // depends on the damage.
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("journal-this: voice-memos.json could not be read and "
                                                       "was moved to imports/.corrupt: "))
                      .size(),
                  1);
    }
    writeFile(good);
    EXPECT_EQ(VoiceMemosIndex::read(root()).files.value(QStringLiteral("a.m4a|1")).at, firstLook);
}

TEST_F(VoiceMemosIndexTest, AFailedWriteLeavesTheFormerFileAndIsLogged)
{
    ASSERT_TRUE(sample().save(root()));
    const QByteArray former = fileBytes();
    // The changed index differs from the saved one, so a write that got through would show in the
    // bytes of the file.
    VoiceMemosIndex changed = sample();
    changed.baselinedFolders.append(QStringLiteral("/elsewhere"));
    const FillingDisk fullDisk(0);
    test::LogRecorder log;

    EXPECT_FALSE(changed.save(root(), fullDisk));

    EXPECT_EQ(fileBytes(), former);
    const QStringList lines = log.linesStartingWith(QStringLiteral("journal-this: could not write "));
    // This has to stop the test on failure, since `first()` below must not be called on an empty
    // list.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("journal-this: could not write voice-memos.json: ")));
}

} // namespace

} // namespace jg
