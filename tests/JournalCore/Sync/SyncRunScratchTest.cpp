/*
 * Checks the life of a run's scratch folder: it appears on first use together with a lock file
 * beside it and disappears with its owner. Leftovers of ended runs are planted by hand, and a
 * sweep must clear them without touching a run that is still alive or files with other names. A
 * sync run is expected to do that sweep itself.
 */
#include "JournalCore/Sync/SyncRunScratch.h"

#include "support/EntryStoreFixtures.h"
#include "support/FileModes.h"
#include "support/SyncTestBed.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

QString leftoverName()
{
    // The prefix and an uppercase UUID shape the name like a run's own folder, so the sweep
    // considers it.
    return SyncRunScratch::prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

TEST(SyncRunScratchTest, CreatesNothingUntilUsedAndRemovesEverythingAtTheEnd)
{
    test::SyncTestBed bed;
    QString runFolder;
    {
        // The inner scope ends the scratch object's life, so the check after it sees what the
        // destructor left.
        SyncRunScratch scratch;
        EXPECT_TRUE(bed.runScratchNames().isEmpty());
        const QString entry = scratch.entryFolder("2025-03-14_081530_abc");
        runFolder = scratch.folder();
        EXPECT_EQ(QFileInfo(entry).path(), runFolder);
        // Only the owner may enter, since copies of private entries lie inside.
        EXPECT_EQ(fileModeOf(runFolder), 0700u);
        EXPECT_EQ(bed.runScratchNames(),
                  (QStringList{QFileInfo(runFolder).fileName(), QFileInfo(runFolder).fileName() + ".lock"}));
        writeFile(entry + "/audio.m4a", "audio");
        scratch.removeEntryFolder("2025-03-14_081530_abc");
        EXPECT_FALSE(QFileInfo::exists(entry));
        // An entry id becomes a folder name, so one that would climb out of the run's folder is
        // refused.
        EXPECT_THROW(scratch.entryFolder("../escape"), JournalError);
    }
    EXPECT_TRUE(bed.runScratchNames().isEmpty());
}

TEST(SyncRunScratchTest, SweepRemovesWhatKilledRunsLeftAndSparesLiveRuns)
{
    test::SyncTestBed bed;
    QDir().mkpath(bed.scratchFolder());
    // A run killed after it made its folder: its lock file is there but no
    // process holds it any more.
    const QString killed = bed.scratchFolder() + u'/' + leftoverName();
    writeFile(killed + "/2025-03-14_081530_abc/entry.json", "private words");
    writeFile(killed + ".lock", "");
    // A folder whose lock file is gone (its run could not remove all of it).
    const QString orphan = bed.scratchFolder() + u'/' + leftoverName();
    writeFile(orphan + "/2025-03-14_081530_abc/audio.m4a", "audio");
    // A lock file whose folder is already gone.
    const QString lockOnly = bed.scratchFolder() + u'/' + leftoverName() + ".lock";
    writeFile(lockOnly, "");
    // Someone else's scratch file.
    writeFile(bed.scratchFolder() + "/upload-body.tmp", "body");

    SyncRunScratch live;
    // Using the scratch creates its folder and lock file; construction alone would leave the sweep
    // nothing to spare.
    live.entryFolder("2025-03-14_081530_abc");

    // A folder and its lock count once: the killed run, the orphan folder and the lone lock file
    // make three.
    EXPECT_EQ(SyncRunScratch::sweepStale(), 3);
    EXPECT_EQ(namesIn(bed.scratchFolder()),
              (QStringList{QFileInfo(live.folder()).fileName(), QFileInfo(live.folder()).fileName() + ".lock",
                           "upload-body.tmp"}));
}

TEST(SyncRunScratchTest, EveryRunSweepsStaleFoldersFirst)
{
    test::SyncTestBed bed;
    const QString killed = bed.scratchFolder() + u'/' + leftoverName();
    writeFile(killed + "/2025-03-14_081530_abc/entry.json", "private words");
    bed.engine()->sync();
    // Empty only if both the planted folder and the run's own scratch are gone.
    EXPECT_TRUE(bed.runScratchNames().isEmpty());
}

} // namespace
} // namespace jg
