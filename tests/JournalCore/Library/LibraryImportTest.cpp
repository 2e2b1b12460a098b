/*
 * Exercises the audio import against a real store in a temporary folder, covering a normal import
 * by move and by copy, a missing source, and a checksum that fails. Each test builds its own store
 * under the fixture's folder and compares the returned entry with what lies on disk. The clock and
 * the digest function are passed in, so times can be compared exactly and failures raised at a
 * chosen moment.
 */
#include "JournalCore/Library/LibraryImport.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "support/EntryStoreFixtures.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QTemporaryDir>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

const QByteArray memoBytes = "AAC bytes of a short memo";

class LibraryImportTest : public ::testing::Test {
protected:
    QString libraryFolder() const { return m_folder.path() + "/Journal"; }

    // Writes the file anew on each call, so a loop can import again after an earlier pass has
    // moved the source away.
    QString recording(const QString& name = "memo.m4a")
    {
        return writeFile(m_folder.path() + "/recorder/" + name, memoBytes);
    }

    QTemporaryDir m_folder;
};

QString digestOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

TEST_F(LibraryImportTest, StoresTheAudioWithItsChecksumAsRevisionTwo)
{
    EntryStore store(libraryFolder());
    const QDateTime createdAt = march14(7, 45, 12);
    // Differs from the creation time, so swapping the two would show; the 250 ms would expose a
    // time cut to whole seconds.
    const QDateTime importedAt = march14(8, 0, 0, 250);

    for (const bool move : {true, false}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const QString source = recording();

        const Entry entry =
            LibraryImport::importAudio(store, source, createdAt, 31.5, move, QStringLiteral("mac"),
                                       {.now = [&] { return importedAt; }, .sha256 = {}});

        EXPECT_EQ(QFileInfo::exists(source), !move);
        EXPECT_EQ(readFile(store.entryFolderURL(entry.id) + "/audio.m4a"), memoBytes);
        // The import saves revision 1 and storing the checksum makes it 2; the last test, where no
        // checksum gets stored, stays at 1.
        EXPECT_EQ(entry.revision, 2);
        EXPECT_EQ(entry.createdAt, createdAt);
        EXPECT_EQ(entry.updatedAt, importedAt);
        EXPECT_EQ(entry.source, EntrySource::voice);
        EXPECT_EQ(entry.client, QStringLiteral("mac"));
        EXPECT_EQ(entry.duration, 31.5);
        EXPECT_EQ(entry.title, QString());
        EXPECT_EQ(entry.pipeline.stage, PipelineStage::recorded);
        ASSERT_TRUE(entry.audio.has_value());
        EXPECT_EQ(entry.audio->fileName, QStringLiteral("audio.m4a"));
        EXPECT_EQ(entry.audio->byteSize, memoBytes.size());
        EXPECT_EQ(entry.audio->sha256, digestOf(memoBytes));
        // What was returned is what is stored.
        store.reload();
        EXPECT_EQ(store.load(entry.id), entry);
    }
}

TEST_F(LibraryImportTest, AMissingSourceThrowsAndLeavesTheLibraryUnchanged)
{
    EntryStore store(libraryFolder());
    const QString missing = m_folder.path() + "/recorder/gone.m4a";

    // Caught by hand because both the kind and the text are checked; the text gives the file's
    // name without its folder.
    try {
        LibraryImport::importAudio(store, missing, march14(7), 3, true, std::nullopt);
        FAIL() << "expected the store's error";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
        EXPECT_EQ(error.text().toStdString(), "Audio file not found: gone.m4a");
    }
    // Looks at the folder on disk as well as the store's list, since a half-made entry folder
    // might not appear in the list.
    EXPECT_TRUE(namesIn(store.entriesURL()).isEmpty());
    EXPECT_TRUE(store.listAll(true).isEmpty());
}

TEST_F(LibraryImportTest, AChecksumThatCannotBeComputedOrStoredLeavesTheEntryWithoutOne)
{
    // The checksum is a convenience; the import itself must not be lost to it.
    FaultyFileSystemCalls faultyCalls;
    EntryStore store(libraryFolder(), {.fileSystem = &faultyCalls, .processorCount = 0, .makeEntryID = {}});

    const auto unreadable = [](const QString& path) -> QString {
        throw JournalError::storage("Could not read " + QFileInfo(path).fileName() + ": Input/output error");
    };
    // The digest works, but the disk refuses the write that would store it.
    const auto refuseTheNextSave = [&](const QString& path) {
        faultyCalls.failRename([](const QString&, const QString& to) { return to.endsWith("/entry.json"); },
                               EIO, 1);
        return digestOf(readFile(path));
    };

    struct Case {
        const char* name;
        std::function<QString(const QString&)> sha256;
    };
    for (const Case& failure :
         {Case{"digest unreadable", unreadable}, Case{"update fails", refuseTheNextSave}}) {
        SCOPED_TRACE(failure.name);
        const Entry entry = LibraryImport::importAudio(store, recording(), march14(7), 4, true, std::nullopt,
                                                       {.now = {}, .sha256 = failure.sha256});

        EXPECT_EQ(entry.revision, 1);
        ASSERT_TRUE(entry.audio.has_value());
        EXPECT_EQ(entry.audio->sha256, std::nullopt);
        EXPECT_EQ(readFile(store.entryFolderURL(entry.id) + "/audio.m4a"), memoBytes);
        // Reads the stored record too, so a returned entry that disagreed with the disk after the
        // refused write would show.
        EXPECT_EQ(store.load(entry.id).revision, 1);
    }
}

} // namespace jg
