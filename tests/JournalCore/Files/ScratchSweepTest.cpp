/*
 * Checks which leftovers in the scratch folder a sweep removes and which it leaves. The main test
 * walks through the kinds that ScratchSweep declares, writes stale and live items for the way each
 * is owned, and collects the expected count and the names that have to remain. Ownership shows in
 * a lock file beside the item, in an owner's name within the item's name, or, where there is
 * neither, in the age of the file. The locks of live owners have to stay held until the sweep has
 * run, so the fixture keeps their descriptors open until TearDown.
 */
#include "JournalCore/Files/ScratchSweep.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/LockedScratchFolder.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Files/ScratchLock.h"
#include "support/EntryStoreFixtures.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <unistd.h>
#include <vector>

namespace jg {
namespace {

using EntryStoreFixtures::namesIn;
using EntryStoreFixtures::writeFile;

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The hidden names an item has while an atomic write puts it in place: the
// durable write's and a sync target placement's.
QStringList temporaryFormsOf(const QString& name)
{
    // Just the file name of the result is used, so nothing has to exist at /scratch.
    return {QFileInfo(DurableFile::temporaryURL(QStringLiteral("/scratch/") + name)).fileName(),
            ScratchSweep::placementTemporaryPrefix + newUuid() + u'-' + name};
}

void setModified(const QString& path, const QDateTime& when)
{
    // ReadWrite keeps the content, where WriteOnly would cut the file to nothing. The time has to
    // be set after the file was written, as a write renews it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

class ScratchSweepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        PrivateScratch::setFolderOverride(scratch());
    }
    void TearDown() override
    {
        // Closing a descriptor gives up its lock, so this waits until the test body with its
        // sweeps is done.
        for (const int descriptor : heldLocks) {
            ::close(descriptor);
        }
        PrivateScratch::setFolderOverride(QString());
    }

    QString scratch() const { return root.filePath(QStringLiteral("scratch")); }
    QString item(const QString& name) const { return scratch() + u'/' + name; }

    // An owner that another process runs: its lock file is held.
    QString liveOwnerElsewhere()
    {
        const QString owner = newUuid();
        // The lock file is created inside this folder, which may not exist yet when no scratch
        // file was made before.
        QDir().mkpath(item(PrivateScratch::ownersFolderName));
        const int descriptor = ScratchLock::create(PrivateScratch::ownerLockURL(scratch(), owner));
        EXPECT_GE(descriptor, 0);
        // Were the descriptor closed here, the lock would be released and the owner would look
        // dead to the sweep.
        heldLocks.push_back(descriptor);
        return owner;
    }
    // An owner that was killed: its lock file is there and nobody holds it.
    QString deadOwner()
    {
        const QString owner = newUuid();
        writeFile(PrivateScratch::ownerLockURL(scratch(), owner), "");
        return owner;
    }

    QTemporaryDir root;
    std::vector<int> heldLocks;
};

// Each kind is met in its own name and in the hidden names of a write that
// was cut off before its rename: all go with their owner, and stay while it
// lives.
TEST_F(ScratchSweepTest, EveryKindGoesOnceItsOwnerIsGoneAndStaysWhileItsOwnerLives)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString killed = deadOwner();
    const QString vanished = newUuid(); // an owner whose lock file went too
    const QString elsewhere = liveOwnerElsewhere();
    // The second and third names have the shape of a cut-off write, but the name within them
    // belongs to no kind. A sweep that went by the hidden shape alone would remove them.
    QStringList kept{QStringLiteral("not-ours.tmp"), QStringLiteral(".not-ours.") + newUuid() + ".tmp",
                     ScratchSweep::placementTemporaryPrefix + newUuid() + "-not-ours"};
    for (const QString& name : kept) {
        writeFile(item(name), "someone else's");
    }
    // The folders are kept until the end of the test so that their locks are still held while the
    // sweep runs.
    std::vector<LockedScratchFolder> liveFolders;
    int expectedRemoved = 0;

    for (const ScratchSweep::Kind& kind : ScratchSweep::kinds) {
        SCOPED_TRACE(kind.prefix.data());
        const QString prefix = kind.prefix;
        switch (kind.ownership) {
        case ScratchSweep::Ownership::lockBeside: {
            // Killed with its lock file, killed after removing its lock file,
            // and a lock file whose folder already went.
            const QString withLock = prefix + newUuid();
            writeFile(item(withLock + "/copy.jpg"), "photo");
            writeFile(item(withLock + ".lock"), "");
            writeFile(item(prefix + newUuid() + "/copy.jpg"), "photo");
            writeFile(item(prefix + newUuid() + ".lock"), "");
            // Four names make three removals, because a folder and the lock file beside it count
            // as one. The two hidden forms of withLock below count separately, which brings a kind
            // of this ownership to five.
            expectedRemoved += 3;
            for (const QString& hidden : temporaryFormsOf(withLock)) {
                writeFile(item(hidden), "partial");
                ++expectedRemoved;
            }
            liveFolders.push_back(LockedScratchFolder::create(kind.prefix));
            const QString live = QFileInfo(liveFolders.back().path()).fileName();
            writeFile(item(live + "/copy.jpg"), "photo");
            kept << live << live + ".lock";
            for (const QString& hidden : temporaryFormsOf(live)) {
                writeFile(item(hidden), "partial");
                kept << hidden;
            }
            break;
        }
        case ScratchSweep::Ownership::ownerMark: {
            // Of a killed owner, of an owner without a lock file, and one
            // made before names carried their owner.
            for (const QString& name : {prefix + killed + u'_' + newUuid(),
                                        prefix + vanished + u'_' + newUuid(), prefix + newUuid()}) {
                // Three names with two hidden forms apiece come to nine removals for a kind of
                // this ownership.
                writeFile(item(name), "download");
                ++expectedRemoved;
                for (const QString& hidden : temporaryFormsOf(name)) {
                    writeFile(item(hidden), "partial");
                    ++expectedRemoved;
                }
            }
            // This file is made by the real code and so carries the owner of the running process,
            // which is alive; the name beside it belongs to a live owner outside it.
            const QString mine =
                QFileInfo(PrivateScratch::createFile(prefix, QStringLiteral(".part"))).fileName();
            const QString theirs = prefix + elsewhere + u'_' + newUuid();
            writeFile(item(theirs), "download");
            kept << mine << theirs;
            for (const QString& hidden : temporaryFormsOf(mine) + temporaryFormsOf(theirs)) {
                writeFile(item(hidden), "partial");
                kept << hidden;
            }
            break;
        }
        case ScratchSweep::Ownership::unmarked: {
            const QString name = prefix + newUuid();
            for (const QString& old : QStringList{name} + temporaryFormsOf(name)) {
                writeFile(item(old), "body");
                // Without an owner the age decides. These files are a minute past the allowed
                // lifetime, and the young ones below are a minute short of it, so the limit is
                // tested from both sides.
                setModified(item(old), now.addSecs(-ScratchSweep::unmarkedLifetimeSeconds - 60));
                ++expectedRemoved;
            }
            const QString other = prefix + newUuid();
            for (const QString& young : QStringList{other} + temporaryFormsOf(other)) {
                writeFile(item(young), "body");
                setModified(item(young), now.addSecs(-ScratchSweep::unmarkedLifetimeSeconds + 60));
                kept << young;
            }
            break;
        }
        }
    }
    kept << PrivateScratch::ownersFolderName;
    // The lists are compared in order, and the names were gathered kind by kind.
    kept.sort();

    // The sweep gets the same moment that the file times were counted back from, so a slow test
    // run cannot push a young file over the limit.
    EXPECT_EQ(ScratchSweep::sweepStale(now), expectedRemoved);

    EXPECT_EQ(namesIn(scratch()), kept);
    // The killed owner's lock file went with its items; the live ones stay.
    const QStringList owners = namesIn(item(PrivateScratch::ownersFolderName));
    EXPECT_FALSE(owners.contains(killed + ".lock"));
    EXPECT_TRUE(owners.contains(elsewhere + ".lock"));
    // Besides the owner made by liveOwnerElsewhere there is the one of this process, which
    // createFile needed for its own files.
    EXPECT_EQ(owners.size(), 2) << owners.join(u' ').toStdString();
}

TEST_F(ScratchSweepTest, ASweepWithNothingLeftOverRemovesAndLogsNothing)
{
    // A folder of a lockBeside kind with no lock file next to it counts as abandoned at once.
    const QString name = QStringLiteral("JournalGlimmAttach-") + newUuid();
    writeFile(item(name + "/converted.jpg"), "photo");
    deadOwner();
    LockedScratchFolder live = LockedScratchFolder::create(QLatin1String("JournalGlimmImport-"));
    PrivateScratch::createFile(QStringLiteral("update-"), QStringLiteral(".package"));

    test::LogRecorder firstLog;
    // The abandoned folder is the one removal; the lock file of the dead owner is cleared away
    // without being counted, as in the test above.
    EXPECT_EQ(ScratchSweep::sweepStale(), 1);
    EXPECT_EQ(firstLog.linesStartingWith(QStringLiteral("scratch: ")),
              QStringList{QStringLiteral("scratch: removed what earlier runs left: 1")});
    const QStringList afterFirst = namesIn(scratch());

    // A recorder made after the first sweep holds the lines of the second alone, and there must be
    // none, not even one that reports 0.
    test::LogRecorder secondLog;
    EXPECT_EQ(ScratchSweep::sweepStale(), 0);
    EXPECT_EQ(secondLog.lines(), QStringList());
    EXPECT_EQ(namesIn(scratch()), afterFirst);
}

TEST_F(ScratchSweepTest, NoScratchFolderMeansNothingToSweep)
{
    // With a file in its place the scratch folder cannot be prepared, and the sweep has to answer
    // 0 instead of throwing.
    writeFile(root.filePath(QStringLiteral("blocked")), "a file where the folder would be");
    PrivateScratch::setFolderOverride(root.filePath(QStringLiteral("blocked")));
    EXPECT_EQ(ScratchSweep::sweepStale(), 0);
}

} // namespace
} // namespace jg
