/*
 * Runs two separate journal libraries, A and B, against one shared sync target and checks that
 * entries, media, removals and deletions made in one reach the other. The order of the sync()
 * calls carries each scenario: a change travels when its own library syncs first and the other one
 * after it. Reports are compared with expected counts, and the stored contents of the libraries
 * and the target with each other. The parameterized tests run against a target in memory and
 * against a folder. Another test uses one library and a folder to check that nanosecond file times
 * cause no second fetch.
 */
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/EntryStoreFixtures.h"
#include "support/SyncPeers.h"
#include "support/SyncTestBed.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>

namespace jg {

using namespace EntryStoreFixtures;
using test::MediaFile;
using test::SyncPeers;

namespace {

const QString twoLibrariesEntryID = QStringLiteral("2025-03-14_081530_k3m9x");

// The last two fields stay empty and zero, so comparing a run with this value also fails when the
// run reports something there. Counts are per entry, not per file: an entry with a recording and
// two photos is one upload.
SyncReport twoLibrariesCounted(qsizetype uploaded, qsizetype downloaded, qsizetype conflicts = 0,
                               qsizetype deleted = 0)
{
    return SyncReport{uploaded, downloaded, conflicts, deleted, {}, 0};
}

// The index of the first call that is `call`, or -1.
qsizetype indexOf(const QStringList& calls, const QString& call)
{
    // Compares whole recorded texts, so a call with a longer path that merely contains `call` is
    // not a match.
    return calls.indexOf(call);
}

// Files of the library that are not entries: they never leave the machine.
void putPrivateFiles(const EntryStore& library)
{
    // The names are spread over several folders, hidden and plain, so a sync that walked the
    // library's root instead of its entries would leave extra keys on the target.
    for (const char* name :
         {".cache/account.json", ".cache/device-id", ".cache/log/journal.log",
          "recovery/2025-03-14_081530.recording.json", "drafts/composer.json", "imports/index.json"}) {
        writeFile(library.rootURL() + u'/' + QString::fromLatin1(name), "private");
    }
}

// Holds no state of its own: each test builds its SyncPeers from the parameter, so nothing carries
// over from one target to the next.
class SyncEngineTwoLibrariesTest : public ::testing::TestWithParam<SyncPeers::Target> {};

} // namespace

TEST_P(SyncEngineTwoLibrariesTest, EntryWithMediaTravelsBothWaysAndRemovalsAndDeletionsFollow)
{
    SyncPeers peers(GetParam());
    putPrivateFiles(*peers.a);
    putPrivateFiles(*peers.b);
    const QByteArray voice(40'000, 'v');
    test::putEntry(*peers.a, twoLibrariesEntryID, "Made in A", peers.tick(), voice,
                   {MediaFile{"photo-1.jpg", "first photo"}, MediaFile{"photo-2.png", "second photo"}});

    // Made in A, arrives whole in B.
    EXPECT_EQ(peers.sync(peers.a), twoLibrariesCounted(1, 0));
    EXPECT_EQ(peers.sync(peers.b), twoLibrariesCounted(0, 1));
    EXPECT_EQ(SyncPeers::contents(*peers.b), SyncPeers::contents(*peers.a));
    EXPECT_EQ(peers.targetContents(), SyncPeers::contents(*peers.a));
    // Equality alone would also hold if both sides described the same gap, so B's description is
    // searched for one.
    EXPECT_EQ(SyncPeers::contents(*peers.b).value(twoLibrariesEntryID).count("missing"), 0);

    // An edit in B comes back to A.
    peers.b->update(twoLibrariesEntryID, peers.tick(),
                    [](Entry& entry) { entry.transcript.raw = "Edited in B"; });
    // B has to sync before A here; the other way round A would find nothing new to download.
    EXPECT_EQ(peers.sync(peers.b), twoLibrariesCounted(1, 0));
    EXPECT_EQ(peers.sync(peers.a), twoLibrariesCounted(0, 1));
    EXPECT_EQ(peers.a->load(twoLibrariesEntryID).transcript.raw, "Edited in B");
    EXPECT_EQ(SyncPeers::contents(*peers.a), SyncPeers::contents(*peers.b));

    // A photo removed in A leaves the target after the new entry.json, and B.
    peers.a->removeAttachment(twoLibrariesEntryID, "photo-1.jpg", peers.tick());
    // Forgets the uploads of the first run. Otherwise indexOf() would find those and the order
    // check below would look at the wrong calls.
    peers.recorder->clear();
    EXPECT_EQ(peers.sync(peers.a), twoLibrariesCounted(1, 0));
    const QStringList calls = peers.recorder->calls(twoLibrariesEntryID);
    const qsizetype markdown = indexOf(calls, "upload entry.md");
    const qsizetype json = indexOf(calls, "upload entry.json");
    const qsizetype removal = indexOf(calls, "remove attachments/photo-1.jpg");
    // A call that was not made has index -1 and breaks the chain, so this checks presence as well
    // as order. With entry.json written before the removal, a library reading the target in
    // between does not meet an entry.json that names a photo already gone.
    EXPECT_TRUE(markdown >= 0 && markdown < json && json < removal) << qPrintable(calls.join(", "));
    EXPECT_FALSE(
        peers.targetKeys().contains(SyncEngine::remoteKey(twoLibrariesEntryID, "attachments/photo-1.jpg")));
    EXPECT_EQ(peers.sync(peers.b), twoLibrariesCounted(0, 1));
    EXPECT_FALSE(QFile::exists(peers.b->attachmentURL(twoLibrariesEntryID, "photo-1.jpg")));
    EXPECT_EQ(SyncPeers::contents(*peers.b), SyncPeers::contents(*peers.a));
    EXPECT_EQ(peers.targetContents(), SyncPeers::contents(*peers.a));

    // A deletes while B edits: the deletion wins everywhere, and B keeps its
    // edit in a conflict copy with the audio and the photo.
    peers.a->markDeleted(twoLibrariesEntryID, peers.tick());
    // B has not synced since A's deletion, so it edits an entry that is still live in its own
    // library. That is what makes the conflict.
    peers.b->update(twoLibrariesEntryID, peers.tick(),
                    [](Entry& entry) { entry.transcript.raw = "B's last words"; });
    // The deletion is counted in the fourth number and not as an upload, although a new entry.json
    // is written for it.
    EXPECT_EQ(peers.sync(peers.a), twoLibrariesCounted(0, 0, 0, 1));
    const Entry published = JSONCoding::decode<Entry>(
        *peers.targetBytes(SyncEngine::remoteKey(twoLibrariesEntryID, "entry.json")));
    // What stays on the target is a marker: the deletion flag is set, and title, transcript, tags,
    // audio and attachments are blank.
    EXPECT_TRUE(published.deleted);
    EXPECT_EQ(published.title, "");
    EXPECT_EQ(published.transcript.raw, "");
    EXPECT_TRUE(published.tags.isEmpty());
    EXPECT_FALSE(published.audio);
    EXPECT_TRUE(published.attachments.isEmpty());
    EXPECT_EQ(peers.sync(peers.b), twoLibrariesCounted(0, 0, 1, 1));
    EXPECT_TRUE(peers.b->load(twoLibrariesEntryID).deleted);
    const QStringList copies = peers.b->conflictCopies(twoLibrariesEntryID);
    // Stops the test on an empty list, since constFirst() below needs an element.
    ASSERT_EQ(copies.size(), 1);
    const Entry kept = JSONCoding::decode<Entry>(readFile(copies.constFirst()));
    EXPECT_EQ(kept.transcript.raw, "B's last words");
    const QString media = EntryStore::conflictCopyMediaFolder(copies.constFirst());
    EXPECT_EQ(readFile(media + "/audio.m4a"), voice);
    // Only the second photo is looked for, because photo-1.jpg had left both libraries before the
    // deletion.
    EXPECT_EQ(readFile(media + "/attachments/photo-2.png"), "second photo");

    // In step: nothing more to do on either side, and nothing but entry
    // objects ever reached the target.
    peers.recorder->clear();
    EXPECT_EQ(peers.sync(peers.a), SyncReport());
    EXPECT_EQ(peers.sync(peers.b), SyncReport());
    // A report of zeros could still hide a rewrite of the same bytes, so the recorded writes are
    // checked too.
    EXPECT_TRUE(peers.recorder->writes().isEmpty()) << qPrintable(peers.recorder->writes().join(", "));
    EXPECT_EQ(SyncPeers::contents(*peers.a), SyncPeers::contents(*peers.b));
    EXPECT_EQ(peers.targetContents(), SyncPeers::contents(*peers.a));
    // Comparing the full list also rules out leftovers: the recording, the photo and the private
    // files must all be absent.
    EXPECT_EQ(peers.targetKeys(), (QStringList{SyncEngine::remoteKey(twoLibrariesEntryID, "entry.json"),
                                               SyncEngine::remoteKey(twoLibrariesEntryID, "entry.md")}));
}

TEST_P(SyncEngineTwoLibrariesTest, TargetHoldsOnlyEntryObjectsAndRecordingsOfAnyNameTravelOnce)
{
    SyncPeers peers(GetParam());
    putPrivateFiles(*peers.a);
    test::putEntry(*peers.a, twoLibrariesEntryID, "A memo", peers.tick(), QByteArray("memo bytes"), {},
                   "memo.m4a");
    test::putEntry(*peers.a, "2025-03-15_090000_abc", "Plain", peers.tick());

    EXPECT_EQ(peers.sync(peers.a), twoLibrariesCounted(2, 0));
    // The recording is on the target under its own name, and found there.
    peers.recorder->clear();
    // If the engine looked for the recording under a fixed name, it would miss memo.m4a and upload
    // it again here.
    EXPECT_EQ(peers.sync(peers.a), SyncReport());
    EXPECT_TRUE(peers.recorder->writes().isEmpty()) << qPrintable(peers.recorder->writes().join(", "));
    EXPECT_EQ(peers.sync(peers.b), twoLibrariesCounted(0, 2));
    EXPECT_EQ(readFile(peers.b->audioURL(twoLibrariesEntryID, "memo.m4a")), "memo bytes");

    // Accepts for example entries/2025/2025-03-14_081530_k3m9x/memo.m4a. The anchors at both ends
    // reject private files and anything nested deeper.
    static const QRegularExpression entryObject(
        R"(^entries/\d{4}/\d{4}-\d{2}-\d{2}_\d{6}_[a-z0-9]+/(entry\.json|entry\.md|memo\.m4a)$)");
    for (const QString& key : peers.targetKeys()) {
        EXPECT_TRUE(entryObject.match(key).hasMatch()) << qPrintable(key);
    }

    // Deleted, the recording leaves the target whatever its name.
    peers.a->markDeleted(twoLibrariesEntryID, peers.tick());
    EXPECT_EQ(peers.sync(peers.a), twoLibrariesCounted(0, 0, 0, 1));
    EXPECT_FALSE(peers.targetKeys().contains(SyncEngine::remoteKey(twoLibrariesEntryID, "memo.m4a")));
    EXPECT_EQ(peers.sync(peers.b), twoLibrariesCounted(0, 0, 0, 1));
    EXPECT_FALSE(QFile::exists(peers.b->audioURL(twoLibrariesEntryID, "memo.m4a")));
}

INSTANTIATE_TEST_SUITE_P(Targets, SyncEngineTwoLibrariesTest,
                         ::testing::Values(SyncPeers::Target::memory, SyncPeers::Target::folder),
                         [](const auto& target) {
                             // The text becomes part of the test's name, which GoogleTest requires
                             // to be unique within the suite and free of punctuation.
                             return target.param == SyncPeers::Target::memory ? "InMemory" : "Folder";
                         });

namespace {

// Real file calls, except that every file written gets a modification time
// with a nanosecond part, as a file system may give it; the rename that
// puts it in place keeps it.
class NanosecondTimes : public FileSystemCalls {
public:
    ssize_t write(int fd, const void* buffer, size_t size) const override
    {
        // The time is set after the write because writing itself moves the modification time.
        // UTIME_OMIT leaves the access time alone. Cut to milliseconds the fraction is .999, while
        // rounding would give the next full second, so two places converting differently would
        // disagree.
        const ssize_t written = FileSystemCalls::write(fd, buffer, size);
        const timespec times[2] = {{0, UTIME_OMIT}, {1'741'940'130, 999'999'999}};
        ::futimens(fd, times);
        return written;
    }
};

} // namespace

TEST(SyncEngineFolderTargetTest, ModificationTimesFinerThanAMillisecondStillDescribeTheListing)
{
    test::SyncTestBed bed;
    QTemporaryDir folder;
    const NanosecondTimes calls;
    const auto target = std::make_shared<FolderSyncProvider>(folder.path(), calls);
    test::putEntry(*bed.store, twoLibrariesEntryID, "Kept", march14(9));
    // A new engine for each use keeps nothing in memory from the last one, so loadState() below
    // shows what was really saved.
    const auto engine = [&] {
        return std::make_unique<SyncEngine>(bed.store, target, std::nullopt, QStringLiteral("folder"));
    };

    EXPECT_EQ(engine()->sync(), twoLibrariesCounted(1, 0));
    struct stat info {};
    ASSERT_EQ(
        ::stat(QFile::encodeName(target->fileURL(SyncEngine::remoteKey(twoLibrariesEntryID, "entry.json")))
                   .constData(),
               &info),
        0);
    // Confirms that the fine-grained time survived the rename; without it the checks below would
    // prove nothing.
    EXPECT_EQ(info.st_mtim.tv_nsec, 999'999'999);
    const SyncedRecord record = engine()->loadState().entries.value(twoLibrariesEntryID);
    const RemoteObject listed =
        target->listRemote(SyncEngine::remoteKey(twoLibrariesEntryID, "entry.json"), {}).constFirst();
    EXPECT_TRUE(record.describesRemote(listed));

    // The next run fetches nothing: not even the entry.json it wrote.
    const auto recorder = std::make_shared<test::RecordingSyncProvider>(target);
    // Works on the same store and folder as before, now through a recorder, so one listing and no
    // download must be enough to see that nothing changed.
    SyncEngine again(bed.store, recorder, std::nullopt, QStringLiteral("folder"));
    EXPECT_EQ(again.sync(), SyncReport());
    EXPECT_EQ(recorder->calls(), QStringList{"list entries/"});
}

} // namespace jg
